#!/usr/bin/env bash
# The main window on a screen of twice the usual density: the desktop says
# 192 dpi (Xft.dpi, as a desktop set to a scale of 2 does), so Qt draws
# every window at twice its size. The window is twice the picture's size, the picture is
# enlarged smoothly, no key colour (nor anything near it) shows inside the
# outline, and each button answers a click at the middle of where it is
# seen. Leaves the screenshot in the build folder.
set -euo pipefail
installer=$1
shot=$2
here=$(dirname "$0")
. "$here/xsession.sh"

command -v xrdb >/dev/null || { echo "skipped: xrdb is not installed"; exit 77; }
export XVFB_SCREEN=1600x1200x24
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_USE_PHYSICAL_DPI
start_private_session
# Qt 6 reads the density from the Xft.dpi resource; the X server's own
# (Xvfb -dpi) it ignores. The window manager holds the server open, so the
# resource stays.
echo "Xft.dpi: 192" | xrdb -nocpp -merge

"$installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
eval "$(xdotool getwindowgeometry --shell "$main")"
[ "$WIDTH" = 640 ] && [ "$HEIGHT" = 480 ] || fail "window is ${WIDTH}x$HEIGHT, not twice the 320x240 picture"

# The picture is there once the middle of the window is no longer the
# black screen behind it.
for _ in $(seq 100); do
  import -window root -crop "640x480+$X+$Y" +repage "$shot"
  [ "$(convert "$shot" -format '%[pixel:p{320,240}]' info:)" != "srgb(0,0,0)" ] && break
  sleep 0.1
done
# No key colour inside the outline, not even blended into its edge: a
# quarter of the colour range around magenta covers any tint of it.
tinted=$(key_coloured_pixels "$shot" 25)
[ "$tinted" = 0 ] || fail "$tinted pixels at or near the key colour are visible"
corner=$(convert "$shot" -format '%[pixel:p{0,0}]' info:)
case "$corner" in *"0,0,0"*|black) ;; *) fail "top-left corner shows $corner" ;; esac
# Smooth, not each picture pixel a 2x2 block: in the space picture (no
# text, which is drawn at the screen's density anyway) the blocks of a
# plain enlargement are uniform, a smooth one's are not.
blocky=$(convert "$shot" -crop 360x360+20+20 +repage \( +clone -sample 50% -sample 200% \) \
  -compose difference -composite -threshold 1% -format '%[fx:mean]' info:)
awk -v d="$blocky" 'BEGIN { exit !(d > 0.03) }' || fail "the picture is drawn in blocks (only $blocky differs)"

# Clicks at the middle of each button as seen: Install (the folder chooser,
# left again through its own Cancel), NFO (the viewer), Exit (the credits).
click2() { xdotool mousemove --sync $((X + 2 * $1)) $((Y + 2 * $2)) click 1; }
click2 265 51
chooser=$(wait_for_window_besides "$main" "$pid")
eval "$(xdotool getwindowgeometry --shell "$chooser" | sed 's/^/C/')"
# The chooser wears the same skin, at the same scale.
[ "$CWIDTH" = 640 ] && [ "$CHEIGHT" = 480 ] || fail "the folder chooser is ${CWIDTH}x$CHEIGHT"
import -window root -crop "640x480+$CX+$CY" +repage "$work/chooser.png"
tinted=$(key_coloured_pixels "$work/chooser.png" 25)
[ "$tinted" = 0 ] || fail "$tinted pixels at or near the key colour are visible in the folder chooser"
xdotool mousemove --sync $((CX + 2 * 253)) $((CY + 2 * 154)) click 1
for _ in $(seq 100); do [ "$(visible_windows)" = 1 ] && break; sleep 0.1; done
[ "$(visible_windows)" = 1 ] || fail "Cancel of the folder chooser did not close it"

click2 265 110
viewer=$(wait_for_window_besides "$main" "$pid")
xdotool windowclose "$viewer" 2>/dev/null || xdotool windowunmap "$viewer"
for _ in $(seq 100); do [ "$(visible_windows)" = 1 ] && break; sleep 0.1; done

click2 265 170
credits=$(wait_for_window_besides "$main" "$pid")
eval "$(xdotool getwindowgeometry --shell "$credits" | sed 's/^/K/')"
[ "$KWIDTH" = 792 ] && [ "$KHEIGHT" = 584 ] || fail "the credits are ${KWIDTH}x$KHEIGHT"
xdotool mousemove --window "$credits" --sync $((2 * 45)) $((2 * 274)) click 1
code=0
wait_for_exit "$pid" || code=$?
[ "$code" = 0 ] || fail "the installer ended with code $code"
echo "hidpi: ok"
