#!/usr/bin/env bash
# How close gen-plan's times come to gen's: for each grid, gen-plan's
# forecast, then gen timed on the same test (the other four trivial), side
# by side, and whether the forecast lies within a factor of 2 of the time
# taken. Then the same with half of the cores busy copying memory
# (bench/load.sh): five runs of gen-plan on five tests, the spread of each
# test's five forecasts (largest over least, at most 1.3), and gen's time on
# each test right after against the middle forecast (within 1.5). Each gen
# run takes 40 s at most here, about six minutes in all.
# Usage: bench/plan.sh [build directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh" bench/plan.sh "${1:-build}"

# Widths 2 to 1,000 and rows 2^31 long; targets in the middle of their rows
# and at their ends, on odd and even rows; starts at (1, 1) and elsewhere,
# below row 0 too; bands 3 or 4 cells wide hundreds of rows deep, where each
# path crosses every row; one path down 10^7 and 10^8 rows (1.6 GB).
grids=("2 0 1 1 1 40" "3 0 1 1 3 25" "3 0 1 1 2 27" "4 0 2 1 1 23" "5 0 2 3 3 22"
  "5 0 1 1 5 21" "7 0 6 1 6 22" "10 0 1 1 9 14" "13 0 6 2 9 19" "13 0 6 2 13 17"
  "20 0 1 1 10 14" "20 0 7 1 20 13" "40 0 20 -3 30 11" "50 0 1 1 25 10" "100 0 1 1 50 8"
  "1000 0 400 1 500 7" "1000 0 1 1 999 4" "2147483647 0 1 1 2147483646 2"
  "100000 0 1 1 70000 3" "300 0 1 -300 154 0" "400 0 1 -400 204 0" "60 0 1 -40 24 -5"
  "10000000 0 1 -10000000 5000000 -1" "100000000 0 1 -100000000 50000000 -1")

printf '%-38s %18s %12s %12s %7s\n' "n m a b c d" paths foreseen taken ratio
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
  printf '%-38s %18s %10s s %10s s %7s%s\n' "$grid" "$paths" "$foreseen" "$taken" "$ratio" "$within"
done

# Under load: five tests of 10^9 to 10^10 paths, each a few seconds.
loaded=("3 0 1 1 2 24" "5 0 2 3 3 22" "13 0 6 2 9 19" "20 0 7 1 20 13" "100 0 1 1 50 8")
busy=$(($(nproc) / 2))
echo
echo "With $busy processes copying 50 MB buffers (bench/load.sh):"
"$here/load.sh" 600 "$busy" &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null; rm -rf "$scratch"' EXIT
sleep 2
printf '%s\n' "${loaded[@]}" >input.txt
for run in 1 2 3 4 5; do "$build/gen-plan" <input.txt >"plan.$run"; done
printf '%-24s %-44s %7s %10s %7s\n' "n m a b c d" "five forecasts (s)" spread taken ratio
for i in 0 1 2 3 4; do
  grid=${loaded[$i]}
  forecasts=()
  for run in 1 2 3 4 5; do
    forecasts+=("$(seconds_of "$(sed -n "$((i + 1))p" "plan.$run")")")
  done
  sorted=$(printf '%s\n' "${forecasts[@]}" | sort -g | tr '\n' ' ')
  spread=$(awk -v s="$sorted" 'BEGIN { split(s, v, " "); printf "%.2f", v[5] / v[1] }')
  middle=$(awk -v s="$sorted" 'BEGIN { split(s, v, " "); print v[3] }')
  test_input "$grid"
  taken=$(time_gen)
  ratio=$(awk -v f="$middle" -v t="$taken" 'BEGIN { printf "%.2f", f / t }')
  note=$(awk -v s="$spread" -v r="$ratio" 'BEGIN {
    if (s > 1.3) printf "  (spread over 1.3)"; if (r < 1 / 1.5 || r > 1.5) printf "  (not within 1.5)" }')
  [ -z "$note" ] || failed=1
  printf '%-24s %-44s %7s %8s s %7s%s\n' "$grid" "$sorted" "$spread" "$taken" "$ratio" "$note"
done
exit "$failed"
