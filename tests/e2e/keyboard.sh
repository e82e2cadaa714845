#!/usr/bin/env bash
# A whole RAR installation without the mouse, in a real X server: only keys
# (Tab, Enter, Escape) through Install, the chooser (which starts on the
# home folder), Select, Start!, the closing message, Escape out of the
# installation window, then Exit and Escape out of the credits. Leaves a
# screenshot of the focus mark on Install in the build folder.
set -euo pipefail
installer=$1
rar4gen=$2
shot=$3
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session
export HOME="$work/home"
mkdir "$HOME"

mkdir "$work/release"
"$rar4gen" --volume-size 45K "$work/release/Demo Release" \
  dir:docs 'file:docs/readme.txt=Read me first' gen:data.bin=250000:7 >/dev/null

"$installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
find_support_folder
cp "$work/release/"* "$support/"
eval "$(xdotool getwindowgeometry --shell "$main")"

active() { xdotool getactivewindow 2>/dev/null || true; }
# Waits until window $1 has the keyboard.
wait_active() {
  for _ in $(seq 100); do [ "$(active)" = "$1" ] && return 0; sleep 0.1; done
  fail "window $1 did not get the keyboard (active: $(active))"
}
# Waits until a window of the installer other than $@ has the keyboard;
# prints its id.
wait_active_other() {
  local a
  for _ in $(seq 100); do
    a=$(active)
    if [ -n "$a" ] && ! printf '%s\n' "$@" | grep -qx "$a" && kill -0 "$pid" 2>/dev/null; then
      echo "$a"
      return 0
    fi
    sleep 0.1
  done
  fail "no other window got the keyboard (active: $(active))"
}
key() { xdotool key --clearmodifiers "$@"; }
install_button() { import -window root -crop "106x53+$((X + 212))+$((Y + 25))" +repage "$1"; }

wait_active "$main"
install_button "$work/before.png"
key Tab
# The mark is drawn on the next paint; wait for it rather than for a time.
for _ in $(seq 50); do
  install_button "$work/after.png"
  changed=$(compare -metric AE "$work/before.png" "$work/after.png" null: 2>&1 || true)
  [ "${changed%% *}" -gt 100 ] && break
  sleep 0.1
done
[ "${changed%% *}" -gt 100 ] || fail "no focus mark on Install after Tab ($changed pixels changed)"
import -window root -crop "320x240+$X+$Y" +repage "$shot"

key Return                             # Install
chooser=$(wait_active_other "$main")
key Tab Return                         # from the tree to Select, on the home folder
question=$(wait_active_other "$main" "$chooser")
expect_title "$question" Confirm       # the home folder itself: asked first
key Return                             # Yes
install=$(wait_active_other "$main" "$chooser" "$question")
expect_title "$install" "Maltrev's Installer"
[ "$(window_role "$install")" = frmInstall ] || fail "window $install is not the installation window"
expect_title "$chooser" "Maltrev's Installer"
key Tab Return                         # Start!
box=$(wait_active_other "$main" "$install")
expect_title "$box" "Maltrev's Installer"
key Return                             # the closing message
wait_active "$install"
key Escape                             # Cancel
wait_active "$main"
[ "$(visible_windows)" = 1 ] || fail "the installation window is still shown"

[ "$(cat "$HOME/docs/readme.txt")" = "Read me first" ] || fail "readme.txt differs"
"$rar4gen" "$work/expect" gen:data.bin=250000:7 >/dev/null
mkdir "$work/x" && (cd "$work/x" && bsdtar -xf "$work/expect.rar")
cmp "$HOME/data.bin" "$work/x/data.bin" || fail "data.bin differs"

key Tab Tab Return                     # from Install on to Exit
wait_active_other "$main" >/dev/null   # the credits
key Escape
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "installer ended with $rc"
echo "keyboard installation: ok"
