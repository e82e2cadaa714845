#!/usr/bin/env bash
# The main window in a real X server: the picture shows through its shape
# with no key colour left, the scrolling line moves, a drag on the picture
# moves the window and a press on a button does not. Leaves a screenshot in
# the build folder.
set -euo pipefail
installer=$1
shot=$2
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session

"$installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
sleep 0.5
geometry() { eval "$(xdotool getwindowgeometry --shell "$main")"; echo "$X $Y $WIDTH $HEIGHT"; }
read -r X Y W H < <(geometry)
[ "$W" = 320 ] && [ "$H" = 240 ] || fail "window is ${W}x$H"

grab() { import -window root -crop "${3}x${4}+$((X + $1))+$((Y + $2))" +repage "$5"; }
grab 0 0 320 240 "$shot"
# Exact magenta anywhere in the window means the shape let the key through.
magenta=$(convert "$shot" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' -format '%[fx:round(mean*w*h)]' info:)
[ "$magenta" = 0 ] || fail "$magenta key-colour pixels are visible"
# The corners are cut away: the screen behind (black) shows there.
corner=$(convert "$shot" -format '%[pixel:p{0,0}]' info:)
case "$corner" in *"0,0,0"*|black) ;; *) fail "top-left corner shows $corner" ;; esac

# The scrolling line moves within five seconds.
grab 8 200 298 30 "$work/line1.png"
changed=0
for _ in $(seq 50); do
  sleep 0.1
  grab 8 200 298 30 "$work/line2.png"
  changed=$(compare -metric AE "$work/line1.png" "$work/line2.png" null: 2>&1 || true)
  [ "${changed%% *}" = 0 ] || break
done
[ "${changed%% *}" != 0 ] || fail "the scrolling line did not move"

# A press on a button and a move away: no drag (and no click on release).
xdotool mousemove --sync $((X + 265)) $((Y + 51)) mousedown 1
xdotool mousemove --sync $((X + 285)) $((Y + 91)) mousemove --sync $((X + 295)) $((Y + 111)) mouseup 1
# What must not happen has no event to wait for: the window is given the
# time a drag takes to show.
sleep 0.3
read -r X2 Y2 _ _ < <(geometry)
[ "$X2 $Y2" = "$X $Y" ] || fail "a press on a button moved the window to $X2,$Y2"
[ "$(xdotool search --onlyvisible --classname installer | wc -l)" = 1 ] || fail "the press opened a window"

# A drag on the picture moves the window.
xdotool mousemove --sync $((X + 60)) $((Y + 120)) mousedown 1
for step in 1 2 3 4 5 6; do xdotool mousemove --sync $((X + 60 + step * 10)) $((Y + 120 + step * 8)); done
xdotool mouseup 1
for _ in $(seq 50); do
  read -r X3 Y3 _ _ < <(geometry)
  [ "$X3 $Y3" = "$X $Y" ] || break
  sleep 0.1
done
[ "$X3 $Y3" != "$X $Y" ] || fail "a drag on the picture did not move the window"

close_with_alt_f4 "$main" "$pid"
wait_for_exit "$pid"
echo "main window: ok"
