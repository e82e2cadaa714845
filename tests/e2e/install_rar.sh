#!/usr/bin/env bash
# A whole RAR installation as a user does it, in a real X server: Install,
# create and select a folder in the chooser, Start! on a six-volume archive
# placed in the support folder, the closing message, then every file is
# compared byte for byte.
set -euo pipefail
installer=$1
rar4gen=$2
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session
target="$work/Games/Demo Release"

# The release: what installer.ini names, with a folder, an empty file and
# a file split across volumes.
mkdir "$work/release"
"$rar4gen" --volume-size 45K "$work/release/Demo Release" \
  dir:docs 'file:docs/readme.txt=Read me first' 'file:empty.txt=' gen:data.bin=250000:7 >"$work/volumes"
[ "$(wc -l <"$work/volumes")" = 6 ] || fail "expected 6 volumes, got $(wc -l <"$work/volumes")"

"$installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
find_support_folder
cp "$work/release/"* "$support/"
eval "$(xdotool getwindowgeometry --shell "$main")"

# The steps belong to the main window: one task-bar entry.
expect_step_of_main() {
  local id
  for id in $(xdotool search --onlyvisible --classname installer); do
    [ "$id" = "$main" ] && continue
    [ "$(transient_for "$id")" = "$(printf '0x%x' "$main")" ] || fail "window $id is not transient for the main window"
    [ -z "$2" ] || expect_title "$id" "$2"
    return 0
  done
  fail "no $1 window"
}

open_chooser
expect_step_of_main chooser "Maltrev's Installer"
create_and_select_folder "$target"
expect_step_of_main installation "Maltrev's Installer"
click 61 171                         # Start!
box=$(wait_for_window "Maltrev's Installer" >/dev/null; for _ in $(seq 100); do
  id=$(xdotool search --onlyvisible --name "Maltrev's Installer" | drop_installer_windows | head -n 1)
  [ -n "$id" ] && { echo "$id"; break; }; sleep 0.1; done)
[ -n "$box" ] || fail "no message box at the end of the run"
expect_title "$box" "Maltrev's Installer"
import -window root "$work/screen.png" 2>/dev/null || true
xdotool windowactivate --sync "$box" key --clearmodifiers Return

# Byte for byte against what the archive holds.
[ "$(cat "$target/docs/readme.txt")" = "Read me first" ] || fail "readme.txt differs"
[ -f "$target/empty.txt" ] && [ ! -s "$target/empty.txt" ] || fail "empty.txt missing or not empty"
"$rar4gen" "$work/expect" gen:data.bin=250000:7 >/dev/null
mkdir "$work/x" && (cd "$work/x" && bsdtar -xf "$work/expect.rar")
cmp "$target/data.bin" "$work/x/data.bin" || fail "data.bin differs"

click 261 171                        # Cancel closes the installation window
wait_for_windows 1 || true
close_with_alt_f4 "$main" "$pid"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "installer ended with $rc"
echo "RAR installation: ok"
