#!/usr/bin/env bash
# Runs a Windows program under Wine, in a throwaway Wine prefix beside it
# (wine-prefix in the build folder): the emulator CTest puts in front of the
# cross-built programs.
# Usage: cmake/wine.sh PROGRAM.exe [ARGS...]
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-$(cd "$(dirname "$1")" && pwd)/wine-prefix} WINEDEBUG=-all
wine=${GEN_WINE:-/usr/lib/wine/wine64}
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
} 9>"$WINEPREFIX.lock"
exec "$wine" "$@"
