#!/usr/bin/env bash
# What gen-plan --watch costs beside a run of gen, and how near its time left
# comes: the example's tests fitted to TIME each (15s by default), gen run on
# them with the watcher beside it, writing to a log, under /usr/bin/time -v;
# then its CPU time, peak memory and wall time, and for each progress line
# from a fifth to nine tenths of the way the time it said was left against
# what was left (the test's time, from its "answer written in" line, less
# the time so far): the ratio of the two, the share of lines within x1.6 or
# 0.5 s, and the lines themselves. On a quiet machine, as the figures are
# for one. Takes about five times TIME.
# Usage: bench/watch.sh [build directory, default build] [TIME]
set -euo pipefail
dir=${1:-build}
time=${2:-15s}
[ -x "$dir/gen-plan" ] || { echo "bench/watch.sh: $dir/gen-plan is not built" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench/watch.sh: /usr/bin/time is missing" >&2; exit 1; }
build=$(cd "$dir" && pwd)
example=$(cd "$(dirname "$0")/.." && pwd)/examples/tests-36-40.txt
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

"$build/gen-plan" --fit "$time" <"$example" >tests.txt 2>fit.txt
/usr/bin/time -v -o watch.time "$build/gen-plan" --watch >watch.log &
watcher=$!
# The watcher's forecasts are timed before it waits for gen.
until grep -q '^waiting' watch.log 2>/dev/null; do sleep 0.1; done
"$build/gen" <tests.txt
wait "$watcher" || true

cat watch.log
echo
grep -E 'User time|System time|Elapsed|Maximum resident' watch.time
awk '
  # Seconds of a time as gen-plan words it: "1 min 20 s", "300 ms", "2.5 s".
  function seconds(text,   n, i, v, w) {
    n = split(text, w, " "); v = 0
    for (i = 1; i < n; i += 2) {
      if (w[i + 1] == "ms") v += w[i] / 1000
      else if (w[i + 1] == "s") v += w[i]
      else if (w[i + 1] == "min") v += 60 * w[i]
      else if (w[i + 1] == "h") v += 3600 * w[i]
    }
    return v
  }
  /^test 3[6-9]: [0-9]+ %, / {
    split($0, part, ", ")
    t = $2; sub(":", "", t)
    pct = $3
    sofar = part[2]; sub(/ so far$/, "", sofar)
    left = part[3]; sub(/^about /, "", left); sub(/ left$/, "", left)
    k = ++lines[t]; at[t, k] = pct; done[t, k] = seconds(sofar); said[t, k] = seconds(left)
  }
  /^test 3[6-9]: answer written in / {
    t = $2; sub(":", "", t)
    took = $0; sub(/.*answer written in /, "", took); sub(/,.*/, "", took)
    total[t] = seconds(took)
  }
  END {
    for (t = 36; t <= 39; ++t)
      for (k = 1; k <= lines[t]; ++k) {
        if (at[t, k] < 20 || at[t, k] > 90) continue
        real = total[t] - done[t, k]
        ok = (said[t, k] <= 1.6 * real && real <= 1.6 * said[t, k]) || (said[t, k] - real < 0.5 && real - said[t, k] < 0.5)
        n++; good += ok
        printf "test %d at %d %%: said %.1f s left, %.1f s were; ratio %.2f%s\n", t, at[t, k], said[t, k], real, (real > 0 ? said[t, k] / real : 0), (ok ? "" : "  (off)")
      }
    printf "%d of %d lines within x1.6 or 0.5 s\n", good, n
  }' watch.log
