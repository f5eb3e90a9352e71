#!/usr/bin/env bash
# What gen-plan --check costs on folders of tests that gen itself could never
# finish: rows 2^31 long a few rows deep and a few hundred (closed forms),
# bands 41 to 230 cells wide down 10^6 to 2^32 rows (matrix powers), 10^8
# rows on a grid 3 wide; and folders whose five tests each take the count's
# whole allowance, counted or not. Their answers come from a first check
# (this measures the cost, not the count, which tests/check_test.cpp
# proves); the second check is timed: the median of 11 runs in
# milliseconds, and its peak memory. Each should stay under 1 s and 16 MB.
# Takes a few tens of seconds.
# Usage: bench/check.sh [build directory, default build]
set -euo pipefail
dir=${1:-build}
[ -x "$dir/gen-plan" ] || { echo "bench/check.sh: $dir/gen-plan is not built" >&2; exit 1; }
build=$(cd "$dir" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# Writes the five tests' input files, as gen would, and an answer 0 each.
lay_out() {
  local t=36
  for grid in "$@"; do
    read -r n m a b c d <<<"$grid"
    printf '%s %s\n%s %s %s %s\n' "$n" "$m" "$a" "$b" "$c" "$d" >".$t.in"
    printf 0 >".$t.out"
    t=$((t + 1))
  done
}

# Each answer set to the count the check names ("where the count is X").
answer_all() {
  local line t count
  while IFS= read -r line; do
    [[ $line =~ ^test\ ([0-9]+):\ .*where\ the\ count\ is\ (-?[0-9]+)$ ]] || continue
    t=${BASH_REMATCH[1]}
    count=${BASH_REMATCH[2]}
    printf '%s' "$count" >".$t.out"
  done < <("$build/gen-plan" --check || true)
}

# The check's lines, then its median time over 11 runs and its peak memory.
measure() {
  local status=0
  "$build/gen-plan" --check || status=$?
  local times=()
  for _ in $(seq 11); do
    local start
    start=$(date +%s%N)
    "$build/gen-plan" --check >/dev/null || true
    times+=($((($(date +%s%N) - start) / 1000000)))
  done
  local median kilobytes
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 6p)
  kilobytes=$({ /usr/bin/time -f "%M" "$build/gen-plan" --check 2>&1 >/dev/null || true; } |
    tail -n 1)
  printf 'status %s; %s ms (median of 11), %.1f MB peak\n\n' "$status" "$median" \
    "$(awk -v kb="$kilobytes" 'BEGIN { print kb * 1024 / 1e6 }')"
}

echo "five hard tests, checked:"
lay_out "2147483648 0 1 1 2147483647 3" "2147483648 0 1 1 100000 4" \
  "100000000 0 1 -100000000 50000041 -1" "100000000 0 1 -50000000 5000004 40000000" \
  "4294967296 0 1 -2147483648 4 2147483647"
answer_all
measure

echo "rows 2^31 long 4 rows deep, bands 65 and 70 cells wide down 10^6 and 2 x 10^6 rows,"
echo "and one 200 wide down 2^32 rows:"
lay_out "1099511627776 0 1000 0 525287 3" "4294967296 0 1 1 1073741824 4" \
  "1099511627776 0 1 -1000000 500065 0" "4611686018427387904 0 1000000 1 65 2000009" \
  "4294967296 0 1 -2147483648 200 2147483647"
answer_all
measure

echo "closed forms: rows 2^31 long 600 rows deep, 400,000 cells of them laid out at the end,"
echo "and across row 0:"
lay_out "4294967296 0 1 1 400000 600" "4294967296 0 1 1 200000 700" \
  "4294967296 0 7 -3 700001 1" "2147483648 0 1 1 2147483647 2" "3 0 1 1 2 100000000"
answer_all
measure

echo "five bands 230 cells wide down 2^32 rows, each near the count's whole allowance:"
lay_out "4294967296 0 1 -2147483648 230 2147483647" "4294967296 0 2 -2147483648 231 2147483647" \
  "4294967296 0 3 -2147483648 232 2147483647" "4294967296 0 1 -2147483648 229 2147483647" \
  "4294967296 0 1 -2147483648 228 2147483647"
answer_all
measure

echo "five tests not checked, each after the count's whole allowance:"
lay_out "1000 0 1 1 500 100000000" "1001 0 1 1 500 100000000" "1002 0 1 1 500 100000000" \
  "1003 0 1 1 500 100000000" "1004 0 1 1 500 100000000"
answer_all
measure
