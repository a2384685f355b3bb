#!/bin/sh
# Runs a Windows program under Wine for the tests: quiet, in $WINEPREFIX,
# set up on first use so that a program that crashes exits with a failure
# status. (By default Wine starts its debugger on a crash, and the program
# then exits 0.)
#   WINEPREFIX=<prefix> [WINE=<wine>] wine-run.sh <program.exe> <arguments...>
set -eu
wine=${WINE:-wine}
export WINEDEBUG=-all
if [ ! -e "$WINEPREFIX/.kalvero-ready" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  # Tests start together; one of them sets the prefix up.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -e "$WINEPREFIX/.kalvero-ready" ]; then
    "$wine" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f \
      >/dev/null 2>&1
    touch "$WINEPREFIX/.kalvero-ready"
  fi
  exec 9>&-
fi
exec "$wine" "$@"
