#!/usr/bin/env bash
# SIGTERM, SIGINT and SIGHUP end the real installer cleanly wherever it is:
# during start-up with a box open, with the main window up, with the folder
# chooser open, and in the middle of an extraction. Each time the exit code
# is 128 + the signal's number and no file the installer wrote is left.
set -euo pipefail
installer=$1
rar4gen=$2
tool=$3
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session

# The support folder is wherever installer.ini was written.
support_folder() { find "$XDG_RUNTIME_DIR" -name installer.ini -type f -printf '%h\n' 2>/dev/null | head -n 1; }
wait_for_support_files() {
  for _ in $(seq 1200); do [ -n "$(support_folder)" ] && return 0; sleep 0.05; done
  fail "the support files did not appear"
}

# Process $1 got signal $2: it must end with 128 + its number, leaving no
# file that it wrote under the runtime folder (the release the test placed
# there is not its own).
expect_clean_end() {
  local pid=$1 sig=$2 rc=0
  wait_for_exit "$pid" || rc=$?
  [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: the installer ended with $rc"
  local left
  left=$(find "$XDG_RUNTIME_DIR" -type f ! -name 'Demo Release.part1.rar')
  [ -z "$left" ] || fail "SIG$sig: left behind: $left"
}

# During start-up the installation window's box about the ACE library is
# open; no window manager is needed for that.
for sig in TERM INT HUP; do
  QT_QPA_PLATFORM=offscreen "$installer" 2>/dev/null &
  pid=$!
  wait_for_support_files
  kill -s "$sig" "$pid"
  expect_clean_end "$pid" "$sig"
done
echo "signals during start-up: ok"

# While a large stored file is still being copied out at start: the copy
# stops between two of its pieces, and the installer ends with the signal's
# code, without a box about the file it could not finish.
truncate -s 512M "$work/large.bin"
"$tool" add "$installer" "$work/large.bin" -o "$work/large-installer"
for sig in TERM HUP; do
  QT_QPA_PLATFORM=offscreen "$work/large-installer" 2>/dev/null &
  pid=$!
  temp=""
  deadline=$((SECONDS + 60))
  until temp=$(compgen -G "$XDG_RUNTIME_DIR/Installer/*/.large.bin.*") || [ $SECONDS -gt $deadline ]; do :; done
  [ -n "$temp" ] || fail "the large stored file was never copied"
  kill -s "$sig" "$pid"
  expect_clean_end "$pid" "$sig"
done
rm "$work/large-installer" "$work/large.bin"
echo "signals while the support files are copied: ok"

start_installer() {
  # Away from where the clicks go: a move to where the pointer already is
  # never completes.
  xdotool mousemove 0 0
  "$installer" &
  pid=$!
  main=$(wait_for_window "Maltrev's Installer")
  eval "$(xdotool getwindowgeometry --shell "$main")"
}

start_installer
kill -s TERM "$pid"
expect_clean_end "$pid" TERM
echo "SIGTERM with the main window up: ok"

start_installer
open_chooser
kill -s INT "$pid"
expect_clean_end "$pid" INT
echo "SIGINT with the folder chooser open: ok"

# During an extraction: a small entry, a large one that takes a while to
# write, and a last one. The installer is frozen once the first is in place
# and while the last is not: the run is then known to be in progress.
target="$work/target"
mkdir "$work/release"
"$rar4gen" "$work/release/Demo Release" 'file:a.txt=first' gen:big.bin=256M:3 'file:z.txt=last' >/dev/null
start_installer
mv "$work/release/Demo Release.rar" "$(support_folder)/Demo Release.part1.rar"
open_chooser
create_and_select_folder "$target"
# The watcher spins rather than sleeps: the large entry takes a fraction of
# a second to write.
( deadline=$((SECONDS + 60)); until [ -e "$target/a.txt" ] || [ $SECONDS -gt $deadline ]; do :; done
  kill -s STOP "$pid" ) &
watcher=$!
click 61 171                         # Start!
wait "$watcher"
[ -e "$target/a.txt" ] || { kill -s CONT "$pid"; fail "the extraction did not start"; }
[ ! -e "$target/z.txt" ] || { kill -s CONT "$pid"; fail "the extraction ended before the signal could be sent"; }
kill -s HUP "$pid"
kill -s CONT "$pid"
expect_clean_end "$pid" HUP
[ ! -e "$target/z.txt" ] || fail "the run went on to the last entry after SIGHUP"
[ -z "$(find "$target" -name '.~*')" ] || fail "a half-written entry was left: $(ls -A "$target")"
echo "SIGHUP during an extraction: ok"
