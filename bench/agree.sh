#!/usr/bin/env bash
# Whether --fit's forecasts agree from run to run while the machine's load
# comes and goes: 30 runs of --fit 1s on three drafts, each against a plain
# gen-plan's forecast of the cells it chose right after, with a build of
# this tree (half the cores, cleaned and started again as it ends) beside
# them all the while. About three minutes. Usage: bench/agree.sh [build
# directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh" bench/agree.sh "${1:-build}"
cores=$(nproc)
cmake -S "$here/.." -B load -DCMAKE_BUILD_TYPE=Release >/dev/null
# The build in a process group of its own, so that it ends with the script.
setsid bash -c 'while :; do
    cmake --build "$1" --target clean >/dev/null 2>&1
    cmake --build "$1" -j "$2" >/dev/null 2>&1
  done' builder load "$((cores / 2 > 0 ? cores / 2 : 1))" &
builder=$!
trap 'kill -- -"$builder" 2>/dev/null; wait; rm -rf "$scratch"' EXIT

fit_drafts
: >agree.txt
for _ in $(seq 1 30); do fit_and_replan; done
echo "--fit's forecast over plain gen-plan's right after, 90 cells, a build beside:" \
  "$(span <agree.txt), $(awk '$1 < 1 / 1.3 || $1 > 1.3' agree.txt | wc -l) past 1.3"
