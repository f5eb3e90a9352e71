#!/usr/bin/env bash
# The overview table of the README's "How long a test takes": for grids 3 to
# 50 wide, from (1, 1) to position n / 2 of row d, the exact paths to row 20
# and the growth from row 19 to 20 and 20 to 21 (gen-plan's counts), the
# time per path gen-plan measured, and the last d whose forecast is within
# 1 s, 1 min, 1 h and 1 day. The 1 s and 1 min figures are then checked by
# running gen on that row: each run must end within its limit. About five
# minutes. Usage: bench/overview.sh [build directory, default build]
set -euo pipefail
source "$(dirname "$0")/common.sh" bench/overview.sh "${1:-build}"

# gen-plan's line for the test n 0 1 1 c d.
plan() {
  test_input "$1 0 1 1 $2 $3"
  plan_line
}

printf '%4s %8s %20s %18s %12s %5s %5s %5s %5s\n' n target "paths to row 20" "19->20, 20->21" "ns per path" 1s 1min 1h 1day
checks=()
for n in 3 5 10 20 50; do
  c=$((n / 2))
  p19=$(paths_of "$(plan $n $c 19)")
  p20=$(paths_of "$(plan $n $c 20)")
  p21=$(paths_of "$(plan $n $c 21)")
  growth=$(awk -v a="$p19" -v b="$p20" -v e="$p21" 'BEGIN {
    if (a <= 0 || b <= 0 || e <= 0) print ""; else printf "x%.2f, x%.2f", b / a, e / b }')
  lo="" hi=""
  declare -A last=()
  for d in $(seq 2 60); do
    line=$(plan $n $c "$d")
    s=$(seconds_of "$line")
    p=$(paths_of "$line")
    if [ "$p" -gt 1000000000 ] 2>/dev/null; then
      per=$(awk -v s="$s" -v p="$p" 'BEGIN { printf "%.2f", s * 1e9 / p }')
      [ -z "$lo" ] || awk -v a="$per" -v b="$lo" 'BEGIN { exit !(a < b) }' && lo=$per
      [ -z "$hi" ] || awk -v a="$per" -v b="$hi" 'BEGIN { exit !(a > b) }' && hi=$per
    fi
    for limit in 1 60 3600 86400; do
      awk -v s="$s" -v l="$limit" 'BEGIN { exit !(s <= l) }' && last[$limit]=$d
    done
  done
  per="$lo"
  [ "$lo" = "$hi" ] || per="$lo–$hi"
  shown=$p20
  [ "$p20" = -1 ] && shown="more than 10^15"
  printf '%4s %8s %20s %18s %12s %5s %5s %5s %5s\n' "$n" "($c, d)" "$shown" "$growth" "$per" \
    "${last[1]}" "${last[60]}" "${last[3600]}" "${last[86400]}"
  checks+=("$n $c ${last[1]} 1" "$n $c ${last[60]} 60")
  unset last
done

echo
echo "gen on the last rows within 1 s and 1 min:"
failed=0
for check in "${checks[@]}"; do
  read -r n c d limit <<<"$check"
  test_input "$n 0 1 1 $c $d"
  taken=$(time_gen)
  verdict=$(awk -v t="$taken" -v l="$limit" 'BEGIN { print t <= l ? "within" : "NOT within" }')
  [ "$verdict" = within ] || failed=1
  printf '  %-20s %8s s  %s %s s\n' "$n 0 1 1 $c $d" "$taken" "$verdict" "$limit"
done
exit "$failed"
