#!/usr/bin/env bash
# gen end to end from the shell, for the programs the C++ end-to-end tests
# cannot start: the installed gen, and gen.exe under Wine. Each case runs in
# a fresh temporary folder with standard input from a fixture, and checks
# every file byte for byte, the exit status, standard output and error.
# gen-plan runs the same way, with its standard output checked line by line
# (the time part of a line loosely, as times vary) and no file left.
# Usage: tests/e2e.sh install BUILD_DIR EXAMPLE
#        tests/e2e.sh windows GEN.exe EXAMPLE RUNNER...
#        tests/e2e.sh plan GEN-PLAN EXAMPLE [RUNNER...]
set -euo pipefail

mode=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0

fail() {
  echo "FAIL $case: $*"
  failed=1
  case_failed=1
}

# The ten files of the example, with the given line end in the input files.
declare -A want
example_files() {
  local e=$1
  want=([.36.in]="5 5${e}1 1 3 5${e}" [.36.out]=178 [.37.in]="4 5${e}1 1 1 5${e}" [.37.out]=10
    [.38.in]="5 6${e}2 2 1 6${e}" [.38.out]=8 [.39.in]="6 6${e}1 1 6 6${e}" [.39.out]=0
    [.40.in]="1 3${e}1 1 1 3${e}" [.40.out]=0)
}

# All five tests with the same parameter lines and answer, in CR LF files.
same_files() {
  want=()
  for t in 36 37 38 39 40; do
    want[.$t.in]="$1${crlf}$2${crlf}"
    want[.$t.out]=$3
  done
}

# check_err PATTERN FILE: the standard error a case left in FILE is empty
# where PATTERN is, else matches the Perl regular expression whole.
check_err() {
  if [ -z "$1" ]; then
    [ ! -s "$2" ] || fail "standard error: $(od -c "$2")"
  else
    LC_ALL=C grep -Pqz "^$1\\z" "$2" || fail "standard error: $(od -c "$2")"
  fi
}

# run NAME INPUT STATUS STDERR-PATTERN: runs the program on INPUT in a fresh
# folder (holding the folders named in $blocked) and checks what it left
# against $want; stderr must match the Perl regular expression whole.
run() {
  case=$1 case_failed=0
  local input=$2 status=$3 err=$4 dir=$scratch/$1 got name
  mkdir -p "$dir/work"
  for name in $blocked; do mkdir "$dir/work/$name"; done
  set +e
  (cd "$dir/work" && "${program[@]}" <"$input" >"$dir/stdout" 2>"$dir/stderr")
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "exit status $got, not $status"
  [ ! -s "$dir/stdout" ] || fail "wrote to standard output: $(head -c 200 "$dir/stdout")"
  check_err "$err" "$dir/stderr"
  for name in "${!want[@]}"; do
    if [ "${want[$name]}" = "<folder>" ]; then
      [ -d "$dir/work/$name" ] || fail "$name is no longer a folder"
    elif ! printf '%s' "${want[$name]}" | cmp -s - "$dir/work/$name"; then
      fail "$name holds $(od -c "$dir/work/$name" 2>&1 | head -5)"
    fi
  done
  local left
  left=$(cd "$dir/work" && ls -A | sort | tr '\n' ' ')
  [ "$left" = "$(printf '%s\n' "${!want[@]}" | sort | tr '\n' ' ')" ] || fail "left $left"
  [ "$case_failed" = 1 ] || echo "ok   $case"
}

# A figure as gen-plan writes it, as a pattern: whole ones with commas from
# 1,000 on, smaller ones with decimals ("0.012").
figure='(\d{1,3}(,\d{3})*|\d+\.\d+)'
# Any time gen-plan may write, as a pattern: a crowded machine stretches a
# forecast into any unit, and a bound past 10^15 paths into thousands of days.
any_time="(under 1 ms|about $figure (ms|s|min|h|days?|years?)|about \d+ min \d+ s|about \d+ h \d+ min|more than $figure days?)"

# The example's plan as a pattern, with the given line end (as a pattern:
# \n or \r\n): its counts byte for byte.
plan_of_example() {
  local e=$1
  printf '%s' "test 36: 5 5 1 1 3 5: 178 paths, $any_time$e"
  printf '%s' "test 37: 4 5 1 1 1 5: 10 paths, $any_time$e"
  printf '%s' "test 38: 5 6 2 2 1 6: 8 paths, $any_time$e"
  printf '%s' "test 39: 6 6 1 1 6 6: 0 paths, $any_time$e"
  printf '%s' "test 40: 1 3 1 1 1 3: 0 paths, $any_time$e"
  printf '%s' "all five tests: $any_time$e"
}

# plan NAME INPUT STATUS STDOUT-PATTERN STDERR-PATTERN: runs gen-plan on
# INPUT in a fresh folder, with the arguments in the array plan_args (none
# unless set) and standard output to $plan_out (a file of the case's own
# unless set); both patterns are Perl regular expressions for the whole
# stream. Nothing may be left in the folder.
plan() {
  case=$1 case_failed=0
  local input=$2 status=$3 out=$4 err=$5 dir=$scratch/$1 got left
  mkdir -p "$dir/work"
  set +e
  (cd "$dir/work" && "${program[@]}" ${plan_args[@]+"${plan_args[@]}"} <"$input" >"${plan_out:-$dir/stdout}" 2>"$dir/stderr")
  got=$?
  set -e
  [ "$got" = "$status" ] || fail "exit status $got, not $status"
  if [ -z "${plan_out:-}" ] && [ -z "$out" ]; then
    [ ! -s "$dir/stdout" ] || fail "standard output: $(cat "$dir/stdout")"
  elif [ -z "${plan_out:-}" ]; then
    LC_ALL=C grep -Pqz "^$out\\z" "$dir/stdout" || fail "standard output: $(cat "$dir/stdout")"
  fi
  check_err "$err" "$dir/stderr"
  left=$(cd "$dir/work" && ls -A)
  [ -z "$left" ] || fail "left $left"
  [ "$case_failed" = 1 ] || echo "ok   $case"
}

# gen-plan's cases, for program (and the line end pattern e): the example, a far
# target that does not fit in memory, input that ends early, and standard
# output a full device where there is one.
plan_cases() {
  local e=$1
  plan plan_example "$example" 0 "$(plan_of_example "$e")" ""
  : >"$scratch/empty.txt"
  plan plan_empty_input "$scratch/empty.txt" 1 \
    "(test \\d\\d: 0 0 0 0 0 0: 0 paths, under 1 ms$e){5}all five tests: under 1 ms$e" \
    "gen-plan: test 36: n: input ended$e"
  # On a machine with 64 GB or more the walk of 2^32 rows may fit.
  if [ "$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)" -lt $((64 << 20)) ]; then
    { echo "4294967296 0 1 -2147483648 2 2147483647"; tail -n +2 "$example"; } >"$scratch/far.txt"
    plan plan_walk_too_large "$scratch/far.txt" 0 \
    "test 36: 4294967296 0 1 -2147483648 2 2147483647: 1 path, not enough memory to walk 4,294,967,296 rows \\(69 GB needed, $figure (bytes|[kMGTPE]B) available\\)$e(test .*$e){4}all five tests: .*, without test 36, which gen will refuse$e" ""
  else
    echo "skip plan_walk_too_large: this machine has 64 GB or more"
  fi
  # --fit: the five tests on standard output, the figures on standard error;
  # a test past 10^15 paths makes the run's figure a bound; a time it cannot
  # read is named with the usage line.
  plan_args=(--fit 2ms,5ms,10ms,20ms,1ms)
  plan plan_fit "$example" 0 "(\\d+ \\d+ \\d+ \\d+ \\d+ \\d+$e){5}" \
    "(test \\d\\d: [-\\d ]+ -> [-\\d ]+: [\\d,]+ paths?, [^\\r\\n]*$e){5}all five tests: [^\\r\\n]*$e"
  plan_args=(--fit 5)
  plan plan_fit_no_unit "$example" 2 "" \
    "gen-plan: --fit: not a time: \"5\" \\(a number and a unit, more than 0: 500ms, 90s, 1\\.5min, 1h\\)${e}usage: gen-plan \\[--fit TIME \\| --fit TIME,TIME,TIME,TIME,TIME\\] < input\\.txt$e       gen-plan --check \\[FOLDER\\]$e       gen-plan --watch \\[FOLDER\\]$e"
  plan_args=()
  { echo "50 0 1 1 25 40"; tail -n +2 "$example"; } >"$scratch/past.txt"
  plan plan_past_10_15 "$scratch/past.txt" 0 \
    "test 36: 50 0 1 1 25 40: more than 10\\^15 paths, more than $figure days?$e(test .*$e){4}all five tests: more than $figure days?$e" ""
  if [ -w /dev/full ] && [ "$e" = '\n' ]; then
    plan_out=/dev/full plan plan_output_full "$example" 2 "" \
      "gen-plan: standard output: No space left on device$e"
  fi
}

case $mode in
  plan)
    example=$3
    program=("${@:4}" "$2")
    if [ "$#" -gt 3 ]; then plan_cases '\r\n'; else plan_cases '\n'; fi
    ;;
  install)
    build=$2 example=$3
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    program=("$scratch/prefix/bin/gen")
    blocked=""
    example_files $'\n'
    run installed "$example" 0 ""
    program=("$scratch/prefix/bin/gen-plan")
    plan installed_plan "$example" 0 "$(plan_of_example '\n')" ""
    ;;
  windows)
    gen=$2 example=$3
    program=("${@:4}" "$gen")
    crlf=$'\r\n'
    blocked=""

    example_files "$crlf"
    run example "$example" 0 ""
    sed 's/$/\r/' "$example" >"$scratch/example-crlf.txt"
    run example_saved_with_crlf "$scratch/example-crlf.txt" 0 ""

    : >"$scratch/empty.txt"
    same_files "0 0" "0 0 0 0" 0
    run empty_input "$scratch/empty.txt" 1 'gen: test 36: n: input ended\r\n'

    # A refused value is quoted; a byte order mark is named.
    printf '\xEF\xBB\xBF5 5 1 1 3 5\r\n' >"$scratch/bom.txt"
    run byte_order_mark "$scratch/bom.txt" 1 \
      'gen: test 36: n: not an integer: "\\xEF\\xBB\\xBF5" \(a UTF-8 byte order mark: save the file without it\)\r\n'
    printf '5 5.5 1 1 3 5\r\n' >"$scratch/fraction.txt"
    same_files "5 5" "0 0 0 0" 0
    run fraction "$scratch/fraction.txt" 1 'gen: test 36: m: not an integer: "5\.5"\r\n'

    # Started without a standard handle, as a Windows parent can start it.
    # The runtime keeps descriptors 0 to 2 for the standard handles, so no
    # file takes their place.
    without=("${@:4}" "$(dirname "$gen")/without_handle.exe")
    program=("${without[@]}" 0 gen.exe)
    same_files "0 0" "0 0 0 0" 0
    run without_input "$example" 1 'gen: standard input is closed\r\n'
    printf '5 x 1 1 3 5\r\n' >"$scratch/letter.txt"
    program=("${without[@]}" 2 gen.exe)
    same_files "5 0" "0 0 0 0" 0
    run without_error_output "$scratch/letter.txt" 1 ""
    program=("${@:4}" "$gen")

    example_files "$crlf"
    # The answer cannot be emptied, so its input file is not written either.
    want[.38.out]="<folder>"
    unset 'want[.38.in]'
    blocked=.38.out
    run folder_in_the_way "$example" 2 'gen: \.38\.out: not a regular file\r\n'
    blocked=""

    # One run per folder: while one gen.exe counts for ever in test 36, a
    # second started in that folder, by another path to it, touches nothing
    # and ends with status 2; the folder is free once the first has gone.
    case=one_run_per_folder case_failed=0
    dir=$scratch/$case
    mkdir -p "$dir/work"
    ln -s work "$dir/link"
    { echo "7 0 6 1 6 40"; tail -n +2 "$example"; } >"$dir/endless.txt"
    (cd "$dir/work" && exec "${program[@]}" <"$dir/endless.txt" >/dev/null 2>"$dir/first.err") &
    first=$!
    # Its answer file is made after its input file is whole: the folder is
    # as the count leaves it once both are there.
    for _ in $(seq 600); do
      grep -qs "6 1 6 40" "$dir/work/.36.in" && [ -e "$dir/work/.36.out" ] && break
      sleep 0.1
    done
    before=$(cd "$dir/work" && ls -A | tr '\n' ' ')
    # gen-plan --check beside it finds the folder's mutex by the name gen
    # gave it: a run still going, test 36 being counted.
    set +e
    (cd "$dir/work" && "${@:4}" "$(dirname "$gen")/gen-plan.exe" --check >"$dir/check.out" 2>&1)
    got=$?
    set -e
    [ "$got" = 1 ] || fail "gen-plan --check beside it: exit status $got, not 1"
    printf '%s\r\n' "test 36: .36.in 7 0 6 1 6 40, .36.out: being counted now" "test 37: not yet started" \
      "test 38: not yet started" "test 39: not yet started" "test 40: not yet started" \
      "gen is still writing: 0 of five tests right so far, 5 to come" | cmp -s - "$dir/check.out" ||
      fail "gen-plan --check beside it: $(od -c "$dir/check.out" | head -8)"
    set +e
    (cd "$dir/link" && "${program[@]}" <"$example" >"$dir/stdout" 2>"$dir/stderr")
    got=$?
    set -e
    kill -9 "$first" 2>/dev/null || true
    wait "$first" 2>/dev/null || true
    [ "$got" = 2 ] || fail "exit status $got, not 2"
    printf 'gen: another gen is writing in this folder\r\n' | cmp -s - "$dir/stderr" ||
      fail "standard error: $(od -c "$dir/stderr" | head -5)"
    [ "$(cd "$dir/work" && ls -A | tr '\n' ' ')" = "$before" ] || fail "the second run touched the folder"
    (cd "$dir/link" && "${program[@]}" <"$example" >/dev/null 2>&1) ||
      fail "a run after the first had gone: status $?"
    [ "$case_failed" = 1 ] || echo "ok   $case"

    # 2^32 rows do not fit in memory, as Windows reports it: the test is
    # named, its answer file stays empty, and the others are written. On a
    # machine with 64 GB or more the walk would be allocated and run for ever.
    if [ "$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)" -lt $((64 << 20)) ]; then
      example_files "$crlf"
      want[.36.in]="4294967296 0${crlf}1 -2147483648 2 2147483647${crlf}"
      want[.36.out]=""
      { echo "4294967296 0 1 -2147483648 2 2147483647"; tail -n +2 "$example"; } >"$scratch/far.txt"
      run walk_too_large "$scratch/far.txt" 2 'gen: test 36: not enough memory to walk 4294967296 rows\r\n'
    else
      echo "skip walk_too_large: this machine has 64 GB or more"
    fi
    ;;
  *)
    echo "usage: $0 install BUILD_DIR EXAMPLE | windows GEN.exe EXAMPLE RUNNER... |" \
      "plan GEN-PLAN EXAMPLE [RUNNER...]" >&2
    exit 2
    ;;
esac
exit "$failed"
