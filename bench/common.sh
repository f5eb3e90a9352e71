# What the bench scripts share, sourced by each: gen and gen-plan from a
# build folder, a scratch folder to run them in, a test's input with four
# trivial tests after it, gen-plan's line for it read back into figures, gen
# timed on it, figures set side by side, and a run of --fit on three drafts
# against a plain gen-plan right after.
# Usage: source "$(dirname "$0")/common.sh" SCRIPT-NAME [build directory]

script=$1
dir=${2:-build}
for program in gen gen-plan; do
  [ -x "$dir/$program" ] || { echo "$script: $dir/$program is not built" >&2; exit 1; }
done
build=$(cd "$dir" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

# input.txt: the test `n m a b c d`, then four of one path each.
test_input() {
  local trivial="1 0 1 1 1 1"
  printf '%s\n' "$1" "$trivial" "$trivial" "$trivial" "$trivial" >input.txt
}

# gen-plan's line for the first test of input.txt.
plan_line() {
  local lines
  lines=$("$build/gen-plan" <input.txt)
  echo "${lines%%$'\n'*}"
}

# The count in such a line as gen-plan writes it, with commas, and without
# them (-1 past 10^15).
paths_shown() {
  local p=${1#*: *: }
  echo "${p%% path*}"
}
paths_of() {
  local p
  p=$(paths_shown "$1")
  [[ $p == more* ]] && echo -1 || echo "${p//,/}"
}

# The time in such a line, in seconds: 0 under 1 ms, 1e99 past 10^15 paths;
# what follows it after a comma (a walk's memory) is not read.
seconds_of() {
  awk '{
    if ($0 ~ /under 1 ms/) { print 0; exit }
    if ($0 ~ /more than/ && $0 ~ /days/) { print 1e99; exit }
    sub(/.*about /, ""); sub(/,.*/, ""); total = 0
    for (i = 1; i < NF; i += 2) {
      unit = $(i + 1); v = $i
      total += v * (unit == "ms" ? 0.001 : unit == "s" ? 1 : unit == "min" ? 60 : unit == "h" ? 3600 : unit == "days" ? 86400 : 31557600)
    }
    print total
  }' <<<"$1"
}

# gen's whole run on input.txt, in seconds.
time_gen() {
  local start
  start=$(date +%s%N)
  "$build/gen" <input.txt
  awk -v ns=$(($(date +%s%N) - start)) 'BEGIN { printf "%.2f", ns / 1e9 }'
}

# Least and largest of the figures on standard input, as "0.91-1.12".
span() { sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }'; }
# The first figure over the second, to three places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }

# draft.txt: three drafts for --fit, and two tests of one path.
fit_drafts() {
  printf '%s\n' "600 0 1 1 0 0" "21 0 11 1 0 0" "1000000 0 1 -30000 0 0" "1 0 1 1 1 1" \
    "1 0 1 1 1 1" >draft.txt
}

# One run of gen-plan --fit 1s on draft.txt (after the words given, as
# /usr/bin/time and its options), then a plain gen-plan on what it wrote:
# fitted.txt, fit_lines.txt and plain_lines.txt, and for each draft the
# fitted forecast over the plain one's, appended to agree.txt.
fit_and_replan() {
  "$@" "$build/gen-plan" --fit 1s <draft.txt >fitted.txt 2>fit_lines.txt
  "$build/gen-plan" <fitted.txt >plain_lines.txt
  local i
  for i in 1 2 3; do
    ratio "$(seconds_of "$(sed -n "${i}p" fit_lines.txt)")" \
      "$(seconds_of "$(sed -n "${i}p" plain_lines.txt)")" >>agree.txt
  done
}
