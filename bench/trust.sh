#!/usr/bin/env bash
# How far gen-plan's forecasts can be trusted, five ways in one run, each as
# gen's time over the forecast: 30 runs of --fit (each forecast of the cell
# it chose against a plain gen-plan's of that cell right after, and gen on
# it), a crowded machine (twice as many busy processes as cores; gen runs
# three times a test, and the spread of its own times is printed beside),
# memory short (a walk of 4 GB of rows with page cache filling all but 2 GB
# of the free memory), half the cores copying memory (bench/load.sh: five
# runs of gen-plan, their spread, and gen) and, as root, a CPU quota of half
# a core. Each load lasts about a minute and is ended, and the cache file
# deleted, before the next; about nine minutes in all, and 19 GB of disk for
# the cache at most (less where less is free). Usage: bench/trust.sh [build
# directory, default build]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh" bench/trust.sh "${1:-build}"
load=()
stop_load() {
  [ ${#load[@]} -eq 0 ] || kill "${load[@]}" 2>/dev/null || true
  [ ${#load[@]} -eq 0 ] || wait "${load[@]}" 2>/dev/null || true
  load=()
}
trap 'stop_load; rm -rf "$scratch"; [ -z "${group:-}" ] || rmdir "$group" 2>/dev/null || true' EXIT
cores=$(nproc)

# gen alone on the test `n m a b c d` (four trivial tests after it), in s.
gen_on() {
  test_input "$1"
  time_gen
}
# The forecast of the first line of a file of gen-plan's lines, in s.
first_forecast() { seconds_of "$(head -n 1 "$1")"; }
# The largest figure on standard input over the least.
spread() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.3f\n", hi / lo }'; }

# 1. Thirty runs of --fit on three drafts; each chosen cell's forecast
# against plain gen-plan's right after, and gen's time on each cell (timed
# once a cell, as runs choose the same cells).
fit_drafts
: >agree.txt
: >fit_ratio.txt
: >usage.txt
declare -A taken
for _ in $(seq 1 30); do
  fit_and_replan /usr/bin/time -f "%U %S %M" -a -o usage.txt
  for i in 1 2 3; do
    cell=$(sed -n "${i}p" fitted.txt)
    [ -n "${taken[$cell]:-}" ] || taken[$cell]=$(gen_on "$cell")
    ratio "${taken[$cell]}" "$(seconds_of "$(sed -n "${i}p" fit_lines.txt)")" >>fit_ratio.txt
  done
done
cpu=$(awk '{ t = $1 + $2; if (t > m) m = t } END { printf "%.2f", m }' usage.txt)
kb=$(awk '{ if ($3 > m) m = $3 } END { print m }' usage.txt)

# Three tests of a few seconds each, for the loads.
tests=("13 0 6 2 9 19" "5 0 2 3 3 22" "100 0 1 1 50 8")
# Each test's forecast now, and gen's time on it right after, as ratios.
forecast_and_gen() {
  local grid
  for grid in "${tests[@]}"; do
    test_input "$grid"
    "$build/gen-plan" <input.txt >lines.txt
    ratio "$(time_gen)" "$(first_forecast lines.txt)"
  done
}

# 2. Quiet, for comparison.
quiet=$(forecast_and_gen | span)

# 3. Twice as many busy processes as cores: each test's forecast, and three
# runs of gen after it, as gen's own time then moves with where the
# scheduler puts it; their spread is as near as any forecast can come.
for ((i = 0; i < 2 * cores; ++i)); do
  timeout 200 awk 'BEGIN { while (1) {} }' &
  load+=($!)
done
sleep 1
: >crowded.txt
: >crowded_spread.txt
for grid in "${tests[@]}"; do
  test_input "$grid"
  "$build/gen-plan" <input.txt >lines.txt
  foreseen=$(first_forecast lines.txt)
  for _ in 1 2 3; do time_gen && echo; done | sort -g >three.txt
  while read -r taken; do ratio "$taken" "$foreseen"; done <three.txt >>crowded.txt
  spread <three.txt >>crowded_spread.txt
done
stop_load

# 4. Memory short: page cache over all but 2 GB of the free memory (at most
# what leaves 30 GB of the disk free), then one path over 250,000,000 rows.
free_kb=$(awk '/^MemFree:/ { print $2 }' /proc/meminfo)
disk_kb=$(df -k --output=avail . | tail -n 1)
cache_kb=$((free_kb - 2 * 1024 * 1024))
[ "$cache_kb" -le $((disk_kb - 30 * 1024 * 1024)) ] || cache_kb=$((disk_kb - 30 * 1024 * 1024))
deep="250000000 0 1 -250000000 125000001 0"
short="not run (too little disk)"
if [ "$cache_kb" -gt 0 ]; then
  head -c "$((cache_kb / 1024))M" /dev/zero >cache.bin
  sync
  test_input "$deep"
  "$build/gen-plan" <input.txt >lines.txt
  named=$(head -n 1 lines.txt | sed 's/.* about [^,]*, //')
  short="$(ratio "$(time_gen)" "$(first_forecast lines.txt)") ($((cache_kb / 1024 / 1024)) GB cached; the line: $named)"
  rm -f cache.bin
fi
test_input "$deep"
"$build/gen-plan" <input.txt >lines.txt
free_ratio=$(ratio "$(time_gen)" "$(first_forecast lines.txt)")

# 5. Half the cores copying memory: five forecasts of each test, their
# spread, and gen on each against the middle one.
"$here/load.sh" 120 "$((cores / 2))" &
load+=($!)
sleep 2
: >half.txt
: >spread.txt
for grid in "${tests[@]}"; do
  test_input "$grid"
  for _ in 1 2 3 4 5; do first_forecast <("$build/gen-plan" <input.txt); done | sort -g >five.txt
  spread <five.txt >>spread.txt
  ratio "$(time_gen)" "$(sed -n 3p five.txt)" >>half.txt
done
stop_load

# 6. Half a core by a CPU quota, as root where a CPU cgroup can be made (v2
# with the cpu controller on, or v1's cpu controller): each test's forecast
# and gen's time, both run in the group.
quota="not run (needs root and a CPU cgroup to make)"
if [ "$(id -u)" = 0 ]; then
  if grep -qw cpu /sys/fs/cgroup/cgroup.subtree_control 2>/dev/null; then
    group=/sys/fs/cgroup/gen-trust.$$
    mkdir "$group" && echo "50000 100000" >"$group/cpu.max" || group=""
  elif [ -f /sys/fs/cgroup/cpu/cpu.cfs_quota_us ]; then
    group=/sys/fs/cgroup/cpu/gen-trust.$$
    mkdir "$group" && echo 100000 >"$group/cpu.cfs_period_us" &&
      echo 50000 >"$group/cpu.cfs_quota_us" || group=""
  fi
  if [ -n "${group:-}" ]; then
    quota=$( (echo "$BASHPID" >"$group/cgroup.procs" && forecast_and_gen) | span)
    rmdir "$group"
  fi
fi

printf '%-44s %s\n' "case" "gen's time over the forecast"
printf '%-44s %s\n' "30 runs of --fit 1s, three drafts" "$(span <fit_ratio.txt)"
printf '%-44s %s\n' "quiet, three tests" "$quiet"
printf '%-44s %s\n' "$((2 * cores)) busy processes on $cores cores" "$(span <crowded.txt)"
printf '%-44s %s\n' "memory short" "$short"
printf '%-44s %s\n' "the same walk, the cache deleted" "$free_ratio"
printf '%-44s %s\n' "$((cores / 2)) of $cores cores copying memory" "$(span <half.txt)"
printf '%-44s %s\n' "a CPU quota of half a core" "$quota"
echo
echo "--fit's forecast over plain gen-plan's right after, 90 cells: $(span <agree.txt)," \
  "$(awk '$1 < 1 / 1.3 || $1 > 1.3' agree.txt | wc -l) of them past 1.3"
echo "five forecasts under half-busy cores, largest over least: $(span <spread.txt)"
echo "gen's own times, crowded, largest over least of three: $(span <crowded_spread.txt)"
echo "each --fit run: at most $cpu s of CPU and $((kb / 1024)) MB"
awk '{ if ($1 < 1 / 1.3 || $1 > 1.3) bad = 1 } END { exit bad }' agree.txt spread.txt
