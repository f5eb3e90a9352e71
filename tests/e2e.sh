#!/usr/bin/env bash
# gen end to end from the shell, for the programs the C++ end-to-end tests
# cannot start: the installed gen, and gen.exe under Wine. Each case runs in
# a fresh temporary folder with standard input from a fixture, and checks
# every file byte for byte, the exit status, standard output and error.
# Usage: tests/e2e.sh install BUILD_DIR EXAMPLE
#        tests/e2e.sh windows GEN.exe EXAMPLE RUNNER...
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
  if [ -z "$err" ]; then
    [ ! -s "$dir/stderr" ] || fail "standard error: $(od -c "$dir/stderr")"
  else
    LC_ALL=C grep -Pqz "^$err\\z" "$dir/stderr" || fail "standard error: $(od -c "$dir/stderr")"
  fi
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

case $mode in
  install)
    build=$2 example=$3
    cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
    program=("$scratch/prefix/bin/gen")
    blocked=""
    example_files $'\n'
    run installed "$example" 0 ""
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
    for _ in $(seq 600); do
      grep -qs "6 1 6 40" "$dir/work/.36.in" && break
      sleep 0.1
    done
    before=$(cd "$dir/work" && ls -A | tr '\n' ' ')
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
    echo "usage: $0 install BUILD_DIR EXAMPLE | windows GEN.exe EXAMPLE RUNNER..." >&2
    exit 2
    ;;
esac
exit "$failed"
