#!/usr/bin/env bash
# The X server going away under the running installer (a session ending, a
# remote display dropping): Qt then ends the process itself. The installer
# must still remove its support files and end with code 1, not crash.
set -euo pipefail
installer=$1
here=$(dirname "$0")
. "$here/xsession.sh"

for wm in none openbox; do
  start_private_session "$wm"
  "$installer" 2>"$work/stderr" &
  pid=$!
  main=$(wait_for_window "Maltrev's Installer")
  find_support_folder
  kill "$XVFB_PID"
  rc=0
  wait_for_exit "$pid" || rc=$?
  [ "$rc" = 1 ] || fail "with $wm, the installer ended with $rc when the display went away: $(tail -n 3 "$work/stderr")"
  [ ! -e "$support" ] || fail "with $wm, the support folder was left behind: $(ls -A "$support")"
  stop_x_session
  trap - EXIT
  rm -rf "$work"
  echo "display lost with $wm: support files removed, exit code 1"
done
