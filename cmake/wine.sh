#!/usr/bin/env bash
# Runs a Windows program under Wine, in a throwaway Wine prefix beside it
# (wine-prefix in the build folder): the emulator CTest puts in front of the
# cross-built programs. With --start, makes a build folder's prefix and
# starts its Wine server, to stay until --stop ends it: CTest's first and
# last test where the Windows programs run under Wine.
# Usage: cmake/wine.sh PROGRAM.exe [ARGS...]
#        cmake/wine.sh --start BUILD_DIR | --stop BUILD_DIR
set -euo pipefail
case $1 in
  --start | --stop) folder=$2 ;;
  *) folder=$(dirname "$1") ;;
esac
export WINEPREFIX=${WINEPREFIX:-$(cd "$folder" && pwd)/wine-prefix} WINEDEBUG=-all
wine=${GEN_WINE:-/usr/lib/wine/wine64}
server=$(dirname "$wine")/wineserver
if [ "$1" = --stop ]; then
  "$server" -k 2>/dev/null || true
  exit 0
fi
# Wine wants a private runtime folder and says so on standard error where
# there is none, as in a chroot or under CI: one of the prefix's own then.
if [ ! -d "${XDG_RUNTIME_DIR:-}" ]; then
  export XDG_RUNTIME_DIR=$WINEPREFIX.runtime
  # Tests that start together may make it at once: one of them does.
  mkdir -m 700 "$XDG_RUNTIME_DIR" 2>/dev/null || [ -d "$XDG_RUNTIME_DIR" ]
fi
# The first start makes the prefix and takes some seconds; tests that start
# together wait for it, and its chatter stays out of their output.
{
  flock 9
  [ -d "$WINEPREFIX" ] || "$wine" wineboot --init >/dev/null 2>&1 </dev/null
  if [ "$1" = --start ]; then
    # The server a program starts begins to shut down the moment the last
    # program ends (Debian starts it with -p0), and one that starts then,
    # as the next of tests run one after another does, is cut off with it:
    # "wine client error:0: recvmsg: Connection reset by peer". So the
    # server that stays is started once any left from the prefix's making
    # or from listing the tests has gone, and with it the system's own
    # programs (services.exe and those it starts), which the first program
    # starts and which stay as long as the server: here, so that they hold
    # neither this lock nor a test's output, which CTest waits for.
    "$server" -w
    "$server" -p 9>&- </dev/null >/dev/null 2>&1
    "$wine" wineboot 9>&- </dev/null >/dev/null 2>&1
  fi
} 9>"$WINEPREFIX.lock"
[ "$1" = --start ] || exec "$wine" "$@"
