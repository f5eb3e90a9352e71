#!/usr/bin/env bash
# Whether gen-plan --check ever opens what another process swaps in between
# its look at a name and its open: a racer exchanges .36.in with a link to a
# FIFO and .37.out with a link to a device (a second FIFO where this user
# cannot make one) without pause, while --check runs over and over; the
# kernel's inotify counts every open of the two. Prints the runs, those
# that found a name swapped, and the opens, which must be 0. About 12 s for
# 5,000 runs. The race is the test CheckRace.OpensNothingARacerSwapsIn, run
# longer; a gen-plan of another build can be raced instead.
# Usage: bench/check_race.sh [build directory, default build] [runs, default
# 5000] [gen-plan to race, default the build's]
set -euo pipefail
dir=${1:-build}
runs=${2:-5000}
[ -x "$dir/gen_test" ] || { echo "bench/check_race.sh: $dir/gen_test is not built" >&2; exit 1; }
program=${3:-}
[ -z "$program" ] || program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
GEN_CHECK_RACE_RUNS=$runs GEN_CHECK_RACE_PROGRAM=$program \
  "$dir/gen_test" --gtest_filter=CheckRace.OpensNothingARacerSwapsIn | grep -E ' runs, |FAILED|OK'
