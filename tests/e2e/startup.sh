#!/usr/bin/env bash
# Starts the real installer in a real X server: the six support files and
# the demo release must be in a private support folder when the window
# shows, and gone (folder kept)
# after the window is closed. A damaged installer must say so and write
# nothing.
set -euo pipefail
installer=$1
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session

"$installer" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
find_support_folder
expect_title "$wid" "Maltrev's Installer"
expected="Demo Release.part1.rar|Demo Release.part2.rar|Demo Release.part3.rar|Demo Release.part4.rar"
expected+="|Demo Release.part5.rar|Demo Release.part6.rar|Freaky1.xm|MainBack.JPG|UNACEV2.DLL|UnRAR.dll|bass.dll"
expected+="|installer.ini|release.nfo"
actual=$(ls "$support" | LC_ALL=C sort | paste -sd '|')
[ "$actual" = "$expected" ] || fail "support folder holds '$actual'"
[ "$(stat -c %a "$support")" = 700 ] || fail "support folder mode is $(stat -c %a "$support")"
close_with_alt_f4 "$wid" "$pid"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "installer ended with $rc"
[ ! -e "$support" ] || fail "the installer's own folder still holds: $(ls -A "$support")"
[ -d "$support_base" ] && [ -z "$(ls -A "$support_base")" ] || fail "$support_base is not left empty"
echo "startup and shutdown: ok"

# A support file that cannot be written (its folder's file system full: a
# tmpfs of one page, in a mount namespace of the installer's own) ends the
# start with a sentence naming it, after the windows' error box; nothing
# stays. Needs root for the mount.
if [ "$(id -u)" = 0 ]; then
  unshare --mount --propagation private \
    sh -c 'mount -t tmpfs -o size=4k,mode=700 tmpfs "$1" && exec "$2"' sh "$support_base" "$installer" \
    2>"$work/stderr" &
  pid=$!
  wid=$(wait_for_window "Maltrev's Installer")
  xdotool windowactivate --sync "$wid" key --clearmodifiers Return
  rc=0; wait_for_exit "$pid" || rc=$?
  [ "$rc" != 0 ] || fail "the installer went on without its files"
  grep -q '"bass.dll"' "$work/stderr" || fail "no sentence naming the file: $(cat "$work/stderr")"
  [ -z "$(ls -A "$support_base")" ] || fail "a failed start left: $(ls -AR "$support_base")"
  echo "support file write failure: ok"
fi

# A skin that cannot be loaded (installer.ini names no picture): after the
# error the main window shows unskinned at its design size, and Exit (after
# the credits) ends the installer as usual.
printf '[Genaral]\r\nDisks=1\r\n' >"$work/installer.ini"
"$(dirname "$installer")/installer-files" replace "$installer" "$work/installer.ini" -o "$work/skinless"
"$work/skinless" &
pid=$!
box=$(wait_for_window "Maltrev's Installer")
xdotool windowactivate --sync "$box" key --clearmodifiers Return
wid=$(wait_for_window "Maltrev's Installer")
eval "$(xdotool getwindowgeometry --shell "$wid")"
[ "$WIDTH" = 353 ] && [ "$HEIGHT" = 251 ] || fail "unskinned window is ${WIDTH}x$HEIGHT"
xdotool mousemove --sync $((X + 265)) $((Y + 170)) click 1   # Exit
close_credits "$(wait_for_window_besides "$wid" "$pid")"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "unskinned installer ended with $rc"
[ -z "$(ls -A "$support_base")" ] || fail "left behind: $(ls -AR "$support_base")"
echo "unskinned after a skin error: ok"

# A byte flipped in a stored file: the block's CRC, read while the files
# are written, refuses the start before anything is used, and what was
# written is removed again.
size=$(stat -c %s "$installer")
cp "$installer" "$work/flipped"
printf '\x5a' | dd of="$work/flipped" bs=1 seek=$((size - 200)) conv=notrunc status=none
"$work/flipped" 2>"$work/stderr" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
xdotool windowactivate --sync "$wid" key --clearmodifiers Return
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" != 0 ] || fail "an installer with a flipped byte ended with 0"
grep -q "fails its checksum" "$work/stderr" || fail "no damage message: $(cat "$work/stderr")"
[ -z "$(ls -A "$support_base" 2>/dev/null)" ] || fail "a damaged start left: $(ls -AR "$support_base")"
echo "flipped byte: ok"

# A block one byte short fails its check before anything is written.
rmdir "$support_base"
size=$(stat -c %s "$installer")
{ head -c $((size - 21)) "$installer"; tail -c 20 "$installer"; } >"$work/damaged"
chmod +x "$work/damaged"
"$work/damaged" 2>"$work/stderr" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
xdotool windowactivate --sync "$wid" key --clearmodifiers Return
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" != 0 ] || fail "damaged installer ended with 0"
grep -q "is damaged" "$work/stderr" || fail "no damage message: $(cat "$work/stderr")"
[ ! -e "$support_base" ] || fail "damaged installer wrote $support_base"
echo "damaged installer: ok"
