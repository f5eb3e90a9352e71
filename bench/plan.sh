#!/usr/bin/env bash
# How close gen-plan's times come to gen's: for each grid, gen-plan's
# forecast, then gen timed on the same test (the other four trivial), side
# by side, and whether the forecast lies within a factor of 2 of the time
# taken. The grids take 1 s to 40 s each here, about three minutes in all.
# Usage: bench/plan.sh [build directory, default build]
set -euo pipefail
source "$(dirname "$0")/common.sh" bench/plan.sh "${1:-build}"

# Widths 2 to 1,000; targets in the middle of their rows and at their ends,
# on odd and even rows; starts at (1, 1) and elsewhere.
grids=("2 0 1 1 1 40" "3 0 1 1 3 25" "3 0 1 1 1 29" "5 0 2 3 3 22" "5 0 1 1 5 21" "7 0 6 1 6 22"
  "10 0 1 1 9 14" "20 0 1 1 10 14" "20 0 7 1 20 13" "50 0 1 1 25 10" "100 0 1 1 50 8"
  "1000 0 400 1 500 7")

printf '%-24s %16s %16s %12s %7s\n' "n m a b c d" paths foreseen taken ratio
failed=0
for grid in "${grids[@]}"; do
  test_input "$grid"
  line=$(plan_line)
  paths=$(paths_shown "$line")
  foreseen=$(seconds_of "$line")
  taken=$(time_gen)
  ratio=$(awk -v f="$foreseen" -v t="$taken" 'BEGIN { printf "%.2f", f / t }')
  within=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.5 && r <= 2) ? "" : "  (not within a factor of 2)" }')
  [ -z "$within" ] || failed=1
  printf '%-24s %16s %14s s %10s s %7s%s\n' "$grid" "$paths" "$foreseen" "$taken" "$ratio" "$within"
done
exit "$failed"
