#!/usr/bin/env bash
# The figures of the README's speed table: time of f beside the literal
# recursion (Google Benchmark), instructions per counted path (callgrind on
# gen, less a run on trivial input), and gen's time and peak memory on long
# rows and on target rows 2^31 - 1 away.
# Usage: bench/run.sh [build directory, default build]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

"$build/count_bench" --benchmark_counters_tabular=true

# gen counts the given test, then four tests of one path each.
trivial="1 0 1 1 1 1"
run_gen() { printf '%s\n' "$1" "$trivial" "$trivial" "$trivial" "$trivial"; }
instructions() {
  run_gen "$1" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/gen" 2>&1 |
    sed -n 's/.*Collected : //p'
}
base=$(instructions "$trivial")
echo
echo "instructions per counted path (callgrind, less a trivial run)"
for grid in "20 0 1 1 10 8" "10 0 1 1 5 10" "3 0 1 1 2 16" "3 0 1 1 2 20" "4 0 1 1 2 20" \
  "7 0 1 1 6 14"; do
  total=$(instructions "$grid")
  paths=$(cat .36.out)
  awk -v g="$grid" -v t="$total" -v b="$base" -v p="$paths" \
    'BEGIN { printf "  n m a b c d = %-16s %9d paths  %6.2f\n", g, p, (t - b) / p }'
done

echo
echo "time and peak memory of gen (the whole run): long rows, far target rows"
for grid in "10000000 0 1 1 9999999 2" "100000000 0 1 1 100000000 1" "7 0 9 -4 6 2147483647" \
  "5 0 1 -2147483648 1 2147483647" "6 0 0 0 1 2147483647" "4 7 3 -4294967301 2 2147483647"; do
  used=$(run_gen "$grid" | { /usr/bin/time -f "%e s, %M KB" "$build/gen" 2>&1 >/dev/null; } | tail -n 1)
  echo "  n m a b c d = $grid: $(cat .36.out) paths, $used"
done
