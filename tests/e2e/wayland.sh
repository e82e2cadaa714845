#!/usr/bin/env bash
# The main window on a Wayland desktop, drawn natively (no XWayland): a
# private weston with its headless back end, whose screenshot shows the
# window shaped by its picture, with no key colour and no black where the
# outline cuts the picture away. The headless back end has no pointer, so
# the buttons and the window's surface are then pressed by Qt's test events
# in the button and window tests, run in real Wayland windows. Exits 77
# (skipped) without weston or Qt's Wayland platform. Leaves the screenshot
# in the build folder.
set -euo pipefail
installer=$1
shot=$2
controls_tests=$3
skin_tests=$4
here=$(dirname "$0")
. "$here/xsession.sh"

command -v weston >/dev/null && command -v weston-screenshooter >/dev/null ||
  { echo "skipped: weston is not installed"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "skipped: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }

work=$(mktemp -d)
trap 'kill "${installer_pid:-}" "${weston_pid:-}" 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset DISPLAY
background='#336699'
# A plain desktop without a panel, so everything on the screen that is not
# the background colour is the installer.
cat >"$work/weston.ini" <<INI
[shell]
background-color=0xff336699
panel-position=none
INI
# --debug lets the screenshooter take the screen; pixman draws in memory.
weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 --width=1024 --height=768 \
  --socket=installer-test --config="$work/weston.ini" --log="$work/weston.log" &
weston_pid=$!
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/installer-test" ] && break; sleep 0.1; done
[ -S "$XDG_RUNTIME_DIR/installer-test" ] || fail "weston did not start: $(cat "$work/weston.log")"
export WAYLAND_DISPLAY=installer-test QT_QPA_PLATFORM=wayland

"$installer" 2>"$work/stderr" &
installer_pid=$!

# Waits until the screen shows a window-sized area other than the
# background; leaves the screen in $shot and the area's size and place in
# $area (WxH+X+Y).
screen_shot() {
  rm -f "$work"/wayland-screenshot*.png
  (cd "$work" && weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$work"/wayland-screenshot*.png "$work/screen.png"
}
area=""
for _ in $(seq 100); do
  if screen_shot; then
    area=$(convert "$work/screen.png" -fill black -opaque "$background" -fill white +opaque black \
      -format '%@' info: 2>/dev/null)
    case "$area" in 320x240+*|3[01][0-9]x2[0-4][0-9]+*) break ;; esac
  fi
  kill -0 "$installer_pid" 2>/dev/null || fail "the installer ended: $(cat "$work/stderr")"
  sleep 0.1
done
case "$area" in 3[0-2][0-9]x2[0-4][0-9]+*) ;; *) fail "no window of the picture's size showed (area '$area')" ;; esac
# The window's own rectangle, from the area the picture's outline covers.
convert "$work/screen.png" -crop "$area" +repage "$shot"

# The key colour never shows, nor does the black of an undrawn window
# where the outline cuts the picture's corners away.
magenta=$(convert "$shot" -fuzz 25% -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
  -format '%[fx:round(mean*w*h)]' info:)
[ "$magenta" = 0 ] || fail "$magenta pixels at or near the key colour are visible"
for corner in 0,0 "$(($(identify -format %w "$shot") - 1)),0"; do
  colour=$(convert "$shot" -format "%[hex:p{$corner}]" info:)
  [ "$colour" = 336699 ] || [ "$colour" = 336699FF ] || fail "corner $corner shows $colour, not the desktop behind"
done
kill "$installer_pid"
wait "$installer_pid" 2>/dev/null || true
installer_pid=""

"$controls_tests" --gtest_filter='MyButton*' >"$work/tests.log" 2>&1 ||
  fail "the button tests failed on Wayland: $(grep -E 'FAILED|Failure' "$work/tests.log")"
"$skin_tests" --gtest_filter='SkinFormDrag.PressesReachTheRightWidgets' >"$work/tests.log" 2>&1 ||
  fail "presses on the skinned window went astray on Wayland: $(grep -E 'FAILED|Failure' "$work/tests.log")"
echo "wayland: ok"
