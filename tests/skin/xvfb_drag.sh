#!/bin/bash
# Usage: xvfb_drag.sh DEMO_PROGRAM
# Shows the skinned demo window in a private Xvfb, first alone and then
# under openbox, and drives it with xdotool: a drag on the picture and on
# the scrolling text moves the window (by the window manager's move, or by
# our own without one), a press on the button does not, a click on the
# button clicks, the key colour is cut out of the window, a picture too
# detailed for an X shape request still gives a visible window, a window
# without a picture shows as a plain rectangle, and one with a picture all
# of its key colour shows nothing.
# Exits 77 (skipped) when the X tools are missing.
set -u
DEMO=${1:?usage: $0 DEMO_PROGRAM}
for Tool in Xvfb xdotool openbox import; do
  command -v "$Tool" >/dev/null || { echo "skipped: $Tool is not installed"; exit 77; }
done

# The end-to-end tests' X helpers (start_openbox); this script's own fail,
# which counts failures and goes on, is defined after them.
. "$(dirname "$0")/../e2e/xsession.sh"

WORK=$(mktemp -d)
PIDS=()
cleanup() {
  for P in "${PIDS[@]}"; do kill "$P" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$WORK"
}
trap cleanup EXIT

FAILURES=0
fail() { echo "FAIL: $*"; FAILURES=$((FAILURES + 1)); }

# Polls Command until it succeeds or Seconds pass.
wait_for() {
  local Seconds=$1; shift
  local Deadline=$((SECONDS + Seconds))
  until "$@"; do
    [ $SECONDS -ge $Deadline ] && return 1
    sleep 0.05
  done
}

# Xvfb picks a free display and writes its number to the given descriptor;
# -noreset keeps it from resetting, and refusing connections for a moment,
# each time its last client leaves.
exec 3>"$WORK/display"
Xvfb -displayfd 3 -screen 0 800x600x24 -br -noreset -nolisten tcp >"$WORK/xvfb.log" 2>&1 &
PIDS+=($!)
exec 3>&-
wait_for 10 test -s "$WORK/display" || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$(cat "$WORK/display")"
export QT_QPA_PLATFORM=xcb

# Under a window manager the move starts once the pointer has gone the
# drag distance, and the manager counts from there: the window trails the
# pointer by up to that distance. Without one, our own move is exact.
SLACK=0
# True when the window stands at (X, Y), or short of it along the drag
# (DX, DY) by no more than SLACK on each axis (less than the drag itself).
moved_to() {
  local X=$1 Y=$2 DX=$3 DY=$4 AX AY
  read -r AX AY < <(window_pos)
  within "$AX" "$X" "$DX" && within "$AY" "$Y" "$DY"
}
within() {
  local Actual=$1 Wanted=$2 Direction=$3 Short
  if [ "$Direction" -ge 0 ]; then Short=$((Wanted - Actual)); else Short=$((Actual - Wanted)); fi
  [ "$Short" -ge 0 ] && [ "$Short" -le "$SLACK" ]
}

window_pos() { xdotool getwindowgeometry "$WIN" | sed -n 's/ *Position: \([0-9-]*\),\([0-9-]*\).*/\1 \2/p'; }
at_pos() { [ "$(window_pos)" = "$1 $2" ]; }
clicks() { grep -c '^click$' "$WORK/demo.out"; }
# The screen colour at X, Y as "r,g,b".
pixel() {
  import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*,[0-9]*,[0-9]*\)).*/\1/p'
}

start_demo() {
  : >"$WORK/demo.out"
  "$DEMO" "$@" >"$WORK/demo.out" 2>"$WORK/demo.err" &
  DEMO_PID=$!
  PIDS+=($DEMO_PID)
  WIN=""
  wait_for 30 sh -c "xdotool search --onlyvisible --name '^SkinDragDemo\$' >/dev/null 2>&1"
  WIN=$(xdotool search --onlyvisible --name '^SkinDragDemo$' 2>/dev/null | head -1)
  [ -n "$WIN" ] || { fail "the demo window did not appear within 30 s"; return 1; }
  wait_for 5 test -n "$(window_pos)"
  wait_for 10 grep -q '^painted$' "$WORK/demo.out" || fail "the demo window was not painted"
}

stop_demo() {
  kill "$DEMO_PID" 2>/dev/null
  wait "$DEMO_PID" 2>/dev/null
}

# Presses the left button at window point (X, Y), moves by (DX, DY) in
# steps and releases.
drag() {
  local X=$1 Y=$2 DX=$3 DY=$4
  read -r WX WY < <(window_pos)
  xdotool mousemove $((WX + X)) $((WY + Y)) mousedown 1
  for Step in 1 2 3 4; do
    xdotool mousemove $((WX + X + DX * Step / 4)) $((WY + Y + DY * Step / 4))
    sleep 0.02  # lets the window manager's move see each motion
  done
  xdotool mouseup 1
}

# Clicks the button and waits for the click to come out: everything sent
# before it has then been handled.
click_button_and_wait() {
  local Before
  Before=$(clicks)
  read -r WX WY < <(window_pos)
  xdotool mousemove $((WX + 200)) $((WY + 126)) click 1
  wait_for 5 test "$(clicks)" -gt "$Before"
}

run_checks() {
  local Mode=$1
  echo "== $Mode"
  start_demo || return
  read -r X0 Y0 < <(window_pos)

  # The key colour is cut out: the black root shows through.
  [ "$(pixel $((X0 + 5)) $((Y0 + 5)))" = "0,0,0" ] || fail "$Mode: the key colour is not cut out"
  [ "$(pixel $((X0 + 60)) $((Y0 + 60)))" = "0,160,0" ] || fail "$Mode: the picture is not shown"

  drag 60 60 40 30
  wait_for 5 moved_to $((X0 + 40)) $((Y0 + 30)) 40 30 || fail "$Mode: dragging the picture did not move the window ($(window_pos))"

  read -r X1 Y1 < <(window_pos)
  drag 60 195 -30 20
  wait_for 5 moved_to $((X1 - 30)) $((Y1 + 20)) -30 20 || fail "$Mode: dragging the scrolling text did not move the window ($(window_pos))"

  read -r X2 Y2 < <(window_pos)
  drag 200 126 50 50
  click_button_and_wait || fail "$Mode: clicking the button gave no click"
  at_pos "$X2" "$Y2" || fail "$Mode: pressing the button moved the window ($(window_pos))"
  [ "$(clicks)" = 1 ] || fail "$Mode: a press moved off the button clicked it"
  stop_demo

  start_demo --checkerboard || return
  read -r X0 Y0 < <(window_pos)
  [ "$(pixel $((X0 + 61)) $((Y0 + 60)))" = "0,160,0" ] ||
    fail "$Mode: a picture with too detailed a shape left no visible window"
  grep -q "more than the window system takes" "$WORK/demo.err" || fail "$Mode: no warning about the shape"
  stop_demo

  # No picture, as when the skin cannot be loaded: a plain rectangle of the
  # design size, with its button, which clicks.
  start_demo --empty || return
  read -r X0 Y0 < <(window_pos)
  [ "$(pixel $((X0 + 10)) $((Y0 + 10)))" = "240,240,240" ] ||
    fail "$Mode --empty: the window does not show as a plain rectangle"
  [ "$(pixel $((X0 + 430)) $((Y0 + 344)))" = "240,240,240" ] ||
    fail "$Mode --empty: the window does not keep its design size"
  [ "$(pixel $((X0 + 160)) $((Y0 + 105)))" = "0,0,200" ] || fail "$Mode --empty: the window does not show its button"
  click_button_and_wait || fail "$Mode --empty: clicking the button gave no click"
  stop_demo

  # A picture all of its key colour (an empty shape, which must not read as
  # "no shape"): nothing shows, not even the button, and the program runs on.
  : >"$WORK/demo.out"
  "$DEMO" --all-key >"$WORK/demo.out" 2>"$WORK/demo.err" &
  DEMO_PID=$!
  PIDS+=($DEMO_PID)
  wait_for 10 grep -q '^shown$' "$WORK/demo.out" || fail "$Mode --all-key: the window was not shown"
  wait_for 10 grep -q '^painted$' "$WORK/demo.out" || fail "$Mode --all-key: the window was not painted"
  [ "$(pixel 110 110)" = "0,0,0" ] || fail "$Mode --all-key: the window shows its picture"
  [ "$(pixel 300 226)" = "0,0,0" ] || fail "$Mode --all-key: the window shows its button"
  kill -0 "$DEMO_PID" 2>/dev/null || fail "$Mode --all-key: the program ended"
  stop_demo
}

run_checks "no window manager"

# openbox counts as started only once it has shown a window: one mapped
# while it still starts can stay unmapped for good (a busy machine), and
# the demo's would then never be found.
start_openbox || fail "openbox did not start"
PIDS+=("$WM_PID")
SLACK=12
run_checks "openbox"

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
fi
echo "all checks passed"
