#!/usr/bin/env bash
# start: makes the prefix and keeps one wineserver for the whole test run
# (each program would otherwise start and stop a server of its own);
# stop: ends that server once the run's Windows tests are done.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/wine-env.sh"
case $1 in
  start)
    "$here/wine-prefix.sh"
    # -p: stays until told to stop. The server and the services Wine
    # starts with the first program (winedevice.exe, which stay as long as
    # the server) are started here, away from any test's output: ctest
    # waits until every holder of a test's output has let go of it.
    setsid wineserver -p </dev/null >/dev/null 2>&1 &
    setsid wine wineboot.exe </dev/null >/dev/null 2>&1
    ;;
  stop) wineserver -k 2>/dev/null || true ;;
esac
