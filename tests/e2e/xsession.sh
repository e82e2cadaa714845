# Sourced by the end-to-end tests: a private X server with a light window
# manager, and a private runtime folder for the installer's support files.

# start_x_session [openbox|none]: "none" runs the X server bare, as a
# kiosk or a session whose window manager died leaves it; windows then
# place and focus themselves.
start_x_session() {
  X_WM=${1:-openbox}
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # XVFB_SCREEN lets a test ask for a larger screen. -noreset: by default
  # the server resets when its last client leaves, and drops whatever client
  # is connecting meanwhile (the installer or the window manager starting
  # while a probe like xdotool disconnects, which a busy machine makes
  # likely); that client then aborts or reports an XIO error.
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1024x768x24}" -nolisten tcp -noreset 3>"$fifo" 2>/dev/null &
  XVFB_PID=$!
  local n
  read -r -t 20 n <"$fifo" || { echo "Xvfb did not start" >&2; return 1; }
  rm -f "$fifo"
  export DISPLAY=":$n"
  [ "$X_WM" = none ] && return 0
  start_openbox
}

# Starts openbox on $DISPLAY and returns once it manages windows; its pid
# is WM_PID.
start_openbox() {
  openbox >/dev/null 2>&1 &
  WM_PID=$!
  # The window manager is ready once it owns the screen's WM selection; on
  # a machine busy with builds that can take a while.
  for _ in $(seq 600); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    kill -0 "$WM_PID" 2>/dev/null || { echo "openbox ended while starting" >&2; return 1; }
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' || { echo "openbox did not start" >&2; return 1; }
  # Owning the screen is not yet managing windows: a window mapped while
  # openbox still starts can stay unmapped for good (seen on a busy
  # machine). It is ready once it shows a probe window; a probe it lost is
  # replaced by another.
  local deadline=$((SECONDS + 60)) probe id
  while [ "$SECONDS" -lt "$deadline" ]; do
    xmessage -name wm-probe probe 2>/dev/null &
    probe=$!
    for _ in $(seq 50); do
      id=$(xwininfo -root -tree 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) "wm-probe".*/\1/p' | head -n 1)
      [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && break
      id=""
      sleep 0.1
    done
    kill "$probe" 2>/dev/null || true
    wait "$probe" 2>/dev/null || true
    [ -n "$id" ] && return 0
  done
  echo "openbox showed no window within 60 s" >&2
  return 1
}

stop_x_session() {
  kill "${WM_PID:-}" "${XVFB_PID:-}" 2>/dev/null || true
  # Only these two are waited for: an installer that a failed test left
  # running must not hold the test until ctest's limit, without a word.
  wait ${WM_PID:-} ${XVFB_PID:-} 2>/dev/null || true
}

# Gives window $1 the keyboard and presses keys $2...: through the window
# manager when there is one (a bare server has no _NET_ACTIVE_WINDOW).
press_keys() {
  local id=$1
  shift
  if [ "${X_WM:-openbox}" = none ]; then
    xdotool windowraise "$id" windowfocus --sync "$id" key --clearmodifiers "$@"
  else
    xdotool windowactivate --sync "$id" key --clearmodifiers "$@"
  fi
}

# Waits for a visible window whose name matches $1; prints its id.
wait_for_window() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  echo "no window named '$1' appeared" >&2
  return 1
}

# Closes window $1 of process $2 as a user does, with alt+F4 (the window
# manager's key), and returns once the process has acted on it or ended.
# openbox acts on the key for the client it holds as focused; a press that
# reaches it before it has taken in the focus just given (a busy machine)
# closes nothing, while the installer sits idle in its event loop (seen:
# 1 start in 30). Such a press is made again, once, after saying so and
# what the process was doing, so a close the installer itself ignored
# still fails the wait that follows.
close_with_alt_f4() {
  local wid=$1 pid=$2
  xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || return 0
    xwininfo -id "$wid" 2>/dev/null | grep -q IsViewable || return 0
    sleep 0.1
  done
  echo "note: alt+F4 closed nothing within 10 s; pressed again. The process meanwhile:" >&2
  describe_stuck "$pid" >&2
  xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4
}

# Waits until process $1 has ended; returns its exit code.
wait_for_exit() {
  local pid=$1
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; return $?; }
    sleep 0.1
  done
  echo "process $pid did not end" >&2
  describe_stuck "$pid" >&2
  kill "$pid"
  return 124
}

# What a process that should have ended is doing: its windows, and each
# thread of it and of its children with where it waits (and a stack, where
# gdb is at hand), so that a rare hang can be told from a lost key press.
describe_stuck() {
  local p t
  echo "named windows on the screen:"
  xwininfo -root -tree 2>/dev/null | grep -E '^ +0x[0-9a-f]+ "[^"]+"' | head -n 20
  for p in "$1" $(pgrep -P "$1"); do
    echo "process $p ($(cat "/proc/$p/comm" 2>/dev/null)):"
    for t in /proc/"$p"/task/*; do
      echo "  $(cat "$t/comm" 2>/dev/null) $(awk '{print $3}' "$t/stat" 2>/dev/null) $(cat "$t/wchan" 2>/dev/null)"
    done
    command -v gdb >/dev/null &&
      timeout 30 gdb -p "$p" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(#|Thread)' | head -n 80
  done
}

fail() { echo "FAIL: $*" >&2; exit 1; }

# xdotool's --sync waits have no limit of their own: a window that is never
# activated, or a pointer already where it is sent, would hold a test until
# ctest's own timeout, without saying which step hung. Bound every call.
xdotool() {
  local rc=0
  timeout 30 xdotool "$@" || rc=$?
  [ "$rc" = 124 ] && echo "FAIL: 'xdotool $*' did not complete within 30 s" >&2
  return "$rc"
}

# How many pixels of picture $1 show the key colour (magenta), or a colour
# within $2 percent of it.
key_coloured_pixels() {
  convert "$1" -fuzz "${2:-0}%" -fill black +opaque '#FF00FF' -fill white -opaque '#FF00FF' \
    -format '%[fx:round(mean*w*h)]' info:
}

# Whether window $1 of process $2 is on the screen.
window_shows() { xdotool search --onlyvisible --pid "$2" 2>/dev/null | grep -qx "$1"; }

# Waits until window $1 of process $2 has left the screen; fails naming
# step $3 after a minute by the clock (each try takes longer on a busy
# machine, so tries are not counted).
wait_until_gone() {
  local deadline=$((SECONDS + 60))
  while window_shows "$1" "$2"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "$3: the window was still on the screen after 60 s"
    sleep 0.05
  done
}

# Waits for a visible window of process $2 other than window $1 (the NFO
# viewer and the credits have no caption); prints its id.
wait_for_window_besides() {
  local id
  for _ in $(seq 600); do
    id=$(xdotool search --onlyvisible --pid "$2" 2>/dev/null | grep -vx "$1" | head -n 1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  fail "no window besides $1 appeared"
}

# Presses the Exit button of the credits window $1.
close_credits() { xdotool mousemove --window "$1" --sync 45 274 click 1; }

# Clicks point ($1, $2) of the main window, which stands at (X, Y).
click() { xdotool mousemove --sync $((X + $1)) $((Y + $2)) click 1; }

visible_windows() { xdotool search --onlyvisible --classname installer 2>/dev/null | wc -l; }
wait_for_windows() {
  for _ in $(seq 600); do [ "$(visible_windows)" -ge "$1" ] && return 0; sleep 0.1; done
  fail "expected $1 windows"
}

# Install: the folder chooser opens over the main window.
open_chooser() {
  click 265 51
  wait_for_windows 2
}

# In the open folder chooser: Create makes folder $1, which becomes the
# tree's root, and Select takes it; the installation window opens.
create_and_select_folder() {
  local dialog
  click 253 94
  dialog=$(wait_for_window "Create Directory")
  press_keys "$dialog" ctrl+a
  xdotool type --delay 5 "$1"
  xdotool key --clearmodifiers Return
  for _ in $(seq 600); do [ -d "$1" ] && break; sleep 0.1; done
  [ -d "$1" ] || fail "Create did not make $1"
  # Select is pressed once the dialog has left the screen, not wherever
  # the dialog still stands.
  local deadline=$((SECONDS + 60))
  while xdotool search --onlyvisible --name "^Create Directory\$" 2>/dev/null | grep -qx "$dialog"; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the Create Directory dialog stayed on the screen for 60 s"
    sleep 0.05
  done
  click 253 34
  wait_for_windows 2
  sleep 0.3
}

# The installer's own windows all carry the application title; each tells
# itself apart by its X role, the window's name (frmMain, frmChooseDir,
# frmInstall, frmNFOViewer, frmCredits). Message boxes carry none.
window_role() { xprop -id "$1" WM_WINDOW_ROLE 2>/dev/null | sed -n 's/^WM_WINDOW_ROLE(STRING) = "\(.*\)"$/\1/p'; }

# Prints the window ids read from stdin that are none of the installer's
# own windows (message boxes, dialogs).
drop_installer_windows() {
  local id
  while read -r id; do
    case "$(window_role "$id")" in frm*) ;; *) echo "$id" ;; esac
  done
}

# The visible window of process $1 whose role is $2, once it shows (a
# minute by the clock); prints its id.
wait_for_role() {
  local id deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ]; do
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
      [ "$(window_role "$id")" = "$2" ] && { echo "$id"; return 0; }
    done
    sleep 0.05
  done
  fail "no window $2 appeared"
}

# The title the window manager shows for window $1 (UTF-8, as given).
window_title() { xprop -id "$1" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }

# The window that window $1 is transient for, as 0x..., or nothing.
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*window id # \(0x[0-9a-f]*\).*/\1/p'; }

# Fails unless window $1 is titled exactly $2.
expect_title() {
  local title
  title=$(window_title "$1")
  [ "$title" = "$2" ] || fail "window $1 is titled '$title', not '$2'"
}

# Sets work (a scratch folder), XDG_RUNTIME_DIR and support_base (the
# folder below which every running installer makes a folder of its own),
# starts the X session ($1: the window manager, see start_x_session), and
# cleans all of it up on exit. The music plays into SDL's dummy driver
# unless the caller chose another, so no sound card is needed.
start_private_session() {
  work=$(mktemp -d)
  trap 'kill $(jobs -p) 2>/dev/null || true; stop_x_session; rm -rf "$work"' EXIT
  # A step that fails without saying why (set -e ends the test) is named.
  trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR
  export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  support_base="$XDG_RUNTIME_DIR/Installer"
  start_x_session "$@"
}

# Waits for the one running installer's own support folder below
# support_base and sets support to it.
find_support_folder() {
  local found
  for _ in $(seq 600); do
    found=$(find "$support_base" -mindepth 1 -maxdepth 1 -type d 2>/dev/null)
    [ "$(printf '%s\n' "$found" | grep -c .)" = 1 ] && { support=$found; return 0; }
    sleep 0.1
  done
  fail "expected one support folder below $support_base, found: $found"
}
