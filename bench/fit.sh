#!/usr/bin/env bash
# gen-plan --fit against gen: for grids 2 to 1,000 wide, starts away from
# (1, 1), and times from 5 s to 1 min, the test gen-plan fits to the time
# (the other four trivial), its forecast, and gen timed on what gen-plan
# wrote, with the time taken over the budget. It should lie within 0.5 to
# 1.2 where the grid holds a target whose forecast comes that close; where
# the forecast itself is under half the budget, the grid holds none, and
# the line says so. gen is stopped at three times the budget. About six
# minutes. Usage: bench/fit.sh [build directory, default build]
set -euo pipefail
source "$(dirname "$0")/common.sh" bench/fit.sh "${1:-build}"

# n m a b c d (the target to start from) and the budget.
grids=("2 0 2 1 0 0:5s" "3 0 2 3 0 0:10s" "5 0 3 2 0 0:20s" "13 19 6 2 13 19:1min"
  "20 0 7 1 0 0:30s" "100 0 30 2 0 0:15s" "1000 0 400 1 0 0:40s" "7 0 4 -3 0 0:10s"
  "500 0 1 -500 254 0:20s")

printf '%-20s %6s %-26s %18s %10s %10s %6s\n' "given" budget "fitted" paths foreseen taken ratio
failed=0
for entry in "${grids[@]}"; do
  grid=${entry%%:*} budget=${entry##*:}
  test_input "$grid"
  "$build/gen-plan" --fit "$budget,1ms,1ms,1ms,1ms" <input.txt >fitted.txt 2>figures.txt
  line=$(head -n 1 figures.txt)
  fitted=$(head -n 1 fitted.txt)
  paths=${line##*: }
  paths=${paths%% path*}
  foreseen=$(seconds_of "$line")
  case $budget in
    *ms) limit=$(awk -v v="${budget%ms}" 'BEGIN { print v / 1000 }') ;;
    *min) limit=$(awk -v v="${budget%min}" 'BEGIN { print v * 60 }') ;;
    *h) limit=$(awk -v v="${budget%h}" 'BEGIN { print v * 3600 }') ;;
    *s) limit=${budget%s} ;;
  esac
  cp fitted.txt input.txt
  start=$(date +%s%N)
  set +e
  timeout "$(awk -v l="$limit" 'BEGIN { print 3 * l }')" "$build/gen" <input.txt
  status=$?
  set -e
  taken=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
  ratio=$(awk -v t="$taken" -v l="$limit" 'BEGIN { printf "%.2f", t / l }')
  note=""
  if [ "$status" = 124 ]; then
    note="  (stopped at 3 times the budget)"
    failed=1
  elif awk -v f="$foreseen" -v l="$limit" 'BEGIN { exit !(f < l / 2) }'; then
    note="  (no target of this grid is foreseen within 0.5 of the budget)"
  elif awk -v r="$ratio" 'BEGIN { exit !(r < 0.5 || r > 1.2) }'; then
    note="  (not within 0.5 to 1.2)"
    failed=1
  fi
  printf '%-20s %6s %-26s %18s %8s s %8s s %6s%s\n' "$grid" "$budget" "$fitted" "$paths" \
    "$foreseen" "$taken" "$ratio" "$note"
done
exit "$failed"
