#!/usr/bin/env bash
# The figures of the speed table in bench/README.md, one row a grid, in its
# order: the time of f beside the literal recursion in the same run (Google
# Benchmark), and instructions per counted path (callgrind on gen, less a run
# on trivial input); then gen's time and peak memory on long rows and far
# target rows. Usage: bench/run.sh [build directory, default build]
set -euo pipefail
dir=${1:-build}

# What it needs, named before anything runs.
missing=""
if [ ! -x "$dir/count_bench" ]; then
  missing+="
$dir/count_bench is not built. It needs Google Benchmark; install it and build again:
  sudo apt-get install libbenchmark-dev
  cmake -S . -B $dir && cmake --build $dir"
fi
command -v valgrind >/dev/null || missing+="
valgrind is missing: sudo apt-get install valgrind"
[ -x /usr/bin/time ] || missing+="
/usr/bin/time is missing: sudo apt-get install time"
if [ -n "$missing" ]; then
  echo "bench/run.sh: cannot run.$missing" >&2
  exit 1
fi

build=$(cd "$dir" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

echo "bench/run.sh takes about two minutes: the timings first, then"
echo "callgrind, then gen on long rows and far target rows."
echo
"$build/count_bench" --benchmark_format=csv >times.csv 2>context.txt
# Debian's libbenchmark is built without NDEBUG and says so. That is the
# library's own code; the timed loop and the counter are built as Release.
grep -v "Library was built as DEBUG" context.txt || true
echo "(Debian's Google Benchmark is built as DEBUG: that is its own code; the timed loop and the counter are Release.)"

# gen counts the given test, then four tests of one path each.
trivial="1 0 1 1 1 1"
run_gen() { printf '%s\n' "$1" "$trivial" "$trivial" "$trivial" "$trivial"; }
instructions() {
  run_gen "$1" | valgrind --tool=callgrind --callgrind-out-file=/dev/null "$build/gen" 2>&1 |
    sed -n 's/.*Collected : //p'
}
base=$(instructions "$trivial")
for grid in "20 1 1 10 8" "10 1 1 5 10" "3 1 1 2 16" "3 1 1 2 20" "4 1 1 2 20" "7 1 1 6 14"; do
  read -r gn ga gb gc gd <<<"$grid"
  total=$(instructions "$gn 0 $ga $gb $gc $gd")
  echo "$grid $total $(cat .36.out)"
done >instructions.txt

echo
awk -v base="$base" '
  function commas(v,   s) {
    s = sprintf("%.0f", v)
    while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]([,]|$)/, ",&", s)
    sub(/^-,/, "-", s)
    return s
  }
  # Three significant figures, in the unit that keeps the number from 1 to 1000.
  function figure(v) { return v >= 100 ? sprintf("%.0f", v) : v >= 10 ? sprintf("%.1f", v) : sprintf("%.2f", v) }
  function shown(ms) {
    if (ms < 0.001) return figure(ms * 1e6) " ns"
    if (ms < 1) return figure(ms * 1000) " µs"
    if (ms < 1000) return figure(ms) " ms"
    return figure(ms / 1000) " s"
  }
  # Right-aligned in w characters (left-aligned for a negative w); µ, × and
  # → take two bytes each.
  function pad(s, w,   t, extra) {
    t = s
    gsub(/µ|×|→/, "_", t)
    extra = length(s) - length(t)
    return sprintf("%" (w < 0 ? w - extra : w + extra) "s", s)
  }
  FILENAME == "instructions.txt" {
    split($0, w, " ")
    per[w[1] " " w[2] " " w[3] " " w[4] " " w[5]] = (w[6] - base) / (w[7] == 0 ? 1 : w[7])
    next
  }
  FNR == 1 { next }
  {
    gsub(/"/, "")
    split($1, name, "/")
    split($8, g, " ")
    key = g[1] " " g[2] " " g[3] " " g[4] " " g[5]
    if ($9 == "true") { print "FAILED " $1 ": " $10; failed = 1; next }
    if (name[2] ~ /^literal_/) { literal[key] = $3; next }
    order[++rows] = key; fast[key] = $3; paths[key] = g[6]
  }
  END {
    printf "%-38s %15s %9s %8s %10s %11s %11s\n", "grid (n, from, to)", "paths", "f", "ns/path",
           "literal", "speed-up", "instr/path"
    for (i = 1; i <= rows; ++i) {
      k = order[i]; split(k, g, " ")
      grid = sprintf("%s, (%s, %s) → (%s, %s)", g[1], g[2], g[3], g[4], g[5])
      # Per path only where the paths, not the set-up, make the time.
      ns = paths[k] >= 1000 ? sprintf("%.2f", fast[k] * 1e6 / paths[k]) : ""
      lit = k in literal ? shown(literal[k]) : ""
      up = k in literal && paths[k] >= 1000 ? sprintf("%.0f×", literal[k] / fast[k]) : ""
      ins = k in per ? sprintf("%.2f", per[k]) : ""
      printf "%s %s %s %8s %s %s %11s\n", pad(grid, -38), pad(commas(paths[k]), 15),
             pad(shown(fast[k]), 9), ns, pad(lit, 10), pad(up, 11), ins
    }
    exit failed
  }' FS=, instructions.txt times.csv

echo
echo "time and peak memory of gen (the whole run): long rows, far target rows"
for grid in "10000000 0 1 1 9999999 2" "100000000 0 1 1 100000000 1" "7 0 9 -4 6 2147483647" \
  "5 0 1 -2147483648 1 2147483647" "6 0 0 0 1 2147483647" "4 7 3 -4294967301 2 2147483647" \
  "1000 0 1 1 2000 2147483647" "3 0 2 1 3 2147483646"; do
  # /usr/bin/time counts seconds in steps of 10 ms: the time is taken apart.
  run_gen "$grid" >input.txt
  start=$(date +%s%N)
  "$build/gen" <input.txt
  ms=$((($(date +%s%N) - start) / 1000000))
  kilobytes=$({ /usr/bin/time -f "%M" "$build/gen" <input.txt 2>&1 >/dev/null; } | tail -n 1)
  answer=$(cat .36.out)
  [ "$answer" = 1 ] && noun=path || noun=paths
  printf '  n m a b c d = %s: %s %s, %s ms, %.1f MB\n' "$grid" "$answer" "$noun" "$ms" \
    "$(awk -v kb="$kilobytes" 'BEGIN { print kb * 1024 / 1e6 }')"
done
