#!/usr/bin/env bash
# How close gen-plan's times come to gen's: for each grid, gen-plan's
# forecast, then gen timed on the same test (the other four trivial), side
# by side, and whether the forecast lies within a factor of 2 of the time
# taken. The grids take 1 s to 40 s each here, about three minutes in all.
# Usage: bench/plan.sh [build directory, default build]
set -euo pipefail
dir=${1:-build}
for program in gen gen-plan; do
  [ -x "$dir/$program" ] || { echo "bench/plan.sh: $dir/$program is not built" >&2; exit 1; }
done
build=$(cd "$dir" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Widths 2 to 1,000; targets in the middle of their rows and at their ends,
# on odd and even rows; starts at (1, 1) and elsewhere.
grids=("2 0 1 1 1 40" "3 0 1 1 3 25" "3 0 1 1 1 29" "5 0 2 3 3 22" "5 0 1 1 5 21" "7 0 6 1 6 22"
  "10 0 1 1 9 14" "20 0 1 1 10 14" "20 0 7 1 20 13" "50 0 1 1 25 10" "100 0 1 1 50 8"
  "1000 0 400 1 500 7")
trivial="1 0 1 1 1 1"

# gen-plan's "about ..." in seconds.
seconds() {
  awk '{
    sub(/.*about /, ""); total = 0
    for (i = 1; i < NF; i += 2) {
      unit = $(i + 1); v = $i
      total += v * (unit == "ms" ? 0.001 : unit == "s" ? 1 : unit == "min" ? 60 : unit == "h" ? 3600 : 86400)
    }
    print total
  }'
}

printf '%-24s %16s %16s %12s %7s\n' "n m a b c d" paths foreseen taken ratio
failed=0
for grid in "${grids[@]}"; do
  printf '%s\n' "$grid" "$trivial" "$trivial" "$trivial" "$trivial" >input.txt
  line=$("$build/gen-plan" <input.txt)
  line=${line%%$'\n'*}
  paths=${line#*: *: }
  paths=${paths%% paths*}
  foreseen=$(echo "$line" | seconds)
  start=$(date +%s%N)
  "$build/gen" <input.txt
  taken=$(awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", ns / 1e9 }')
  ratio=$(awk -v f="$foreseen" -v t="$taken" 'BEGIN { printf "%.2f", f / t }')
  within=$(awk -v r="$ratio" 'BEGIN { print (r >= 0.5 && r <= 2) ? "" : "  (not within a factor of 2)" }')
  [ -z "$within" ] || failed=1
  printf '%-24s %16s %14s s %10s s %7s%s\n' "$grid" "$paths" "$foreseen" "$taken" "$ratio" "$within"
done
exit "$failed"
