#!/usr/bin/env bash
# The main window on a Wayland desktop, drawn natively (no XWayland). A
# private weston with its headless back end, at scales 1 and 2, shows the
# window shaped by its picture, with no key colour and no black or
# background colour where the outline cuts the picture away. Then weston's
# X11 back end in a private X server gives a real pointer: a drag on the
# picture moves the window through the compositor, and NFO opens the
# viewer. Exits 77 (skipped) without weston or Qt's Wayland platform.
# Leaves the screenshot in the build folder.
set -euo pipefail
installer=$1
shot=$2
here=$(dirname "$0")
. "$here/xsession.sh"

command -v weston >/dev/null && command -v weston-screenshooter >/dev/null ||
  { echo "skipped: weston is not installed"; exit 77; }
ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
  { echo "skipped: Qt's Wayland platform (qt6-wayland) is not installed"; exit 77; }

work=$(mktemp -d)
# weston ends before the X server it draws into, or it reports the lost
# connection as an error.
trap 'kill "${installer_pid:-}" "${weston_pid:-}" 2>/dev/null || true; wait ${weston_pid:-} 2>/dev/null || true
  stop_x_session; rm -rf "$work"' EXIT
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
# Starts a weston whose screen has $1 device pixels a point, on the back end
# $2 (headless unless given).
start_weston() {
  local scale=$1 backend=${2:-headless}
  # --debug lets the screenshooter take the screen; pixman draws in memory.
  weston --backend="$backend-backend.so" --use-pixman --debug --idle-time=0 --width=1000 --height=700 \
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
  magenta=$(key_coloured_pixels "$window" 25)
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

# A pointer: weston's X11 back end in a private X server, its pointer
# driven there. The installer still talks Wayland only.
# No window manager: weston's window then shows as soon as weston maps it.
# (Under openbox on a busy machine it at times stayed unmapped for minutes,
# weston and openbox both running.)
start_x_session none
start_weston 1 x11
# (xdotool's search misses weston's window.) It is listed before it is
# mapped; it is used once it shows.
desktop=""
for _ in $(seq 600); do
  desktop=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Weston Compositor.*/\1/p' | head -n 1)
  [ -n "$desktop" ] && xwininfo -id "$desktop" | grep -q "Map State: IsViewable" && break
  sleep 0.1
done
[ -n "$desktop" ] && xwininfo -id "$desktop" | grep -q "Map State: IsViewable" ||
  fail "weston showed no window (its window: '$desktop' $(xwininfo -id "${desktop:-0}" 2>&1 | grep -m1 "Map State\|error");" \
    "weston $(kill -0 "$weston_pid" 2>/dev/null && echo running || echo ended)): $(tail -5 "$work/weston.log")"
# Where weston's output lies on the X screen (xdotool counts the window
# manager's frame in).
DX=$(xwininfo -id "$desktop" | sed -n 's/.*Absolute upper-left X: *//p')
DY=$(xwininfo -id "$desktop" | sed -n 's/.*Absolute upper-left Y: *//p')
DWIDTH=1000 DHEIGHT=700
WAYLAND_DISPLAY=desktop-1 env -u DISPLAY "$installer" 2>"$work/stderr" &
installer_pid=$!

# The size and place (WxH+X+Y) of what the desktop shows besides its
# background, with the pointer parked in the corner and its picture
# painted over. Nothing while X cannot give the desktop's picture yet (its
# window found before it is mapped): the callers try again.
desktop_area() {
  # Not --sync: a pointer already parked there would never be seen to move.
  # From outside weston's window: weston follows the pointer only from the
  # moment it enters, and the X pointer starts inside (the screen's centre),
  # so without an enter weston's pointer stays in the top-left corner.
  xdotool mousemove $((DX + DWIDTH + 10)) $((DY + DHEIGHT + 10))
  xdotool mousemove $((DX + DWIDTH - 5)) $((DY + DHEIGHT - 5))
  import -window "$desktop" png:- |
    convert - -fill "$background" -draw "rectangle $((DWIDTH - 40)),$((DHEIGHT - 40)) $DWIDTH,$DHEIGHT" \
      -fill black -opaque "$background" -fill white +opaque black -format '%@' info:
}

# Where the main window stands on the desktop, as X Y, once the desktop
# shows it alone.
window_place() {
  local area
  for _ in $(seq 100); do
    area=$(desktop_area) || area=""
    case "$area" in "$1"+*) echo "${area#*+}" | tr + ' '; return 0 ;; esac
    sleep 0.1
  done
  fail "the desktop shows $area, not a window of $1"
}
read -r WX WY < <(window_place 320x240)

# A drag on the picture (down and left, as weston puts the window top
# right): the compositor moves the window, which trails the pointer by no
# more than the drag distance.
xdotool mousemove --sync $((DX + WX + 60)) $((DY + WY + 120)) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove --sync $((DX + WX + 60 - step * 30)) $((DY + WY + 120 + step * 20)); done
# The installer asks the compositor to move the window when it sees the
# pointer move, which a busy machine delays; the compositor then moves it
# at the next motion, and a release before that would end the drag
# unmoved. So the button is held, and the pointer nudged by a pixel, until
# the window has left its place (the pointer's picture painted over).
PX=$((WX + 60 - 180)) PY=$((WY + 120 + 120))
deadline=$((SECONDS + 60)) nudge=0
left_its_place() {
  local area
  area=$(import -window "$desktop" png:- |
    convert - -fill "$background" -draw "rectangle $((PX - 40)),$((PY - 40)) $((PX + 41)),$((PY + 40))" \
      -fill black -opaque "$background" -fill white +opaque black -format '%@' info:)
  [ -n "$area" ] && [ "$area" != "320x240+$WX+$WY" ]
}
until left_its_place; do
  [ "$SECONDS" -lt "$deadline" ] || fail "the window did not follow the drag within 60 s"
  nudge=$((1 - nudge))
  xdotool mousemove --sync $((DX + PX + nudge)) $((DY + PY))
done
xdotool mouseup 1
read -r MX MY < <(window_place 320x240)
[ $((WX - MX)) -ge 160 ] && [ $((WX - MX)) -le 180 ] && [ $((MY - WY)) -ge 100 ] && [ $((MY - WY)) -le 120 ] ||
  fail "a drag by -180,120 moved the window from $WX,$WY to $MX,$MY"

# NFO opens the viewer (a larger window) over the main window.
xdotool mousemove --sync $((DX + MX + 265)) $((DY + MY + 110)) click 1
for _ in $(seq 100); do
  area=$(desktop_area) || area=""
  [ "${area%%+*}" != 320x240 ] && break
  sleep 0.1
done
[ "${area%%+*}" != 320x240 ] || fail "NFO opened no window"
echo "wayland: ok"
