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
# Starts a weston whose screen has $1 device pixels a point.
start_weston() {
  local scale=$1
  # --debug lets the screenshooter take the screen; pixman draws in memory.
  weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 --width=1024 --height=768 \
    --scale="$scale" --socket="desktop-$scale" --config="$work/weston.ini" --log="$work/weston.log" &
  weston_pid=$!
  for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/desktop-$scale" ] && break; sleep 0.1; done
  [ -S "$XDG_RUNTIME_DIR/desktop-$scale" ] || fail "weston did not start: $(cat "$work/weston.log")"
}

screen_shot() {
  rm -f "$work"/wayland-screenshot*.png
  (cd "$work" && WAYLAND_DISPLAY="desktop-$1" weston-screenshooter >/dev/null 2>&1) || return 1
  mv "$work"/wayland-screenshot*.png "$work/screen.png"
}

# At scale $1 the screen shows the window, $2 device pixels wide and $3
# high, shaped by its picture; leaves it in $4.
check_window() {
  local scale=$1 size="${2}x$3" window=$4 area="" magenta corner colour
  start_weston "$scale"
  WAYLAND_DISPLAY="desktop-$scale" "$installer" 2>"$work/stderr" &
  installer_pid=$!
  for _ in $(seq 100); do
    if screen_shot "$scale"; then
      area=$(convert "$work/screen.png" -fill black -opaque "$background" -fill white +opaque black \
        -format '%@' info: 2>/dev/null)
      case "$area" in "$size"+*) break ;; esac
    fi
    kill -0 "$installer_pid" 2>/dev/null || fail "the installer ended: $(cat "$work/stderr")"
    sleep 0.1
  done
  case "$area" in "$size"+*) ;; *) fail "scale $scale: no window of $size showed (area '$area')" ;; esac
  convert "$work/screen.png" -crop "$area" +repage "$window"
  # The key colour never shows, nor does an undrawn window (black, or the
  # window's background colour) where the outline cuts the corners away.
  magenta=$(convert "$window" -fuzz 25% -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -format '%[fx:round(mean*w*h)]' info:)
  [ "$magenta" = 0 ] || fail "scale $scale: $magenta pixels at or near the key colour are visible"
  for corner in 0,0 "$(($2 - 1)),0"; do
    colour=$(convert "$window" -format "%[hex:p{$corner}]" info:)
    [ "${colour:0:6}" = 336699 ] || fail "scale $scale: corner $corner shows $colour, not the desktop behind"
  done
  kill "$installer_pid" "$weston_pid"
  wait "$installer_pid" "$weston_pid" 2>/dev/null || true
  installer_pid="" weston_pid=""
}

export QT_QPA_PLATFORM=wayland
check_window 1 320 240 "$shot"
check_window 2 640 480 "$work/window-2x.png"

start_weston 1
export WAYLAND_DISPLAY=desktop-1
"$controls_tests" --gtest_filter='MyButton*' >"$work/tests.log" 2>&1 ||
  fail "the button tests failed on Wayland: $(grep -E 'FAILED|Failure' "$work/tests.log")"
"$skin_tests" --gtest_filter='SkinFormDrag.PressesReachTheRightWidgets' >"$work/tests.log" 2>&1 ||
  fail "presses on the skinned window went astray on Wayland: $(grep -E 'FAILED|Failure' "$work/tests.log")"
echo "wayland: ok"
