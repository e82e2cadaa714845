# Sourced after xsession.sh by the scripts that drive a whole release
# through the installer (the demo suite, the end-to-end benchmark): the
# installer's windows, its boxes and what they say.

# The visible box of the installer (process $pid) titled exactly $1: none
# of its own windows, which all carry the application title (X names match
# either of a window's two titles); prints its id.
own_window() {
  xdotool search --onlyvisible --pid "$pid" --name "^$1\$" 2>/dev/null | drop_installer_windows | head -n 1
}
wait_for_own_window() {
  local id
  for _ in $(seq 1200); do
    id=$(own_window "$1")
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.05
  done
  fail "no window titled '$1' appeared"
}

# The sentence of message box $1, read off its screenshot: X gives no way to
# ask a window for its text, and Qt copies a box's text only on Windows.
# The first line the OCR finds is the message (the buttons come below it).
box_text() {
  import -window "$1" "$work/box.png"
  convert "$work/box.png" -resize 300% -colorspace gray "$work/box-large.png"
  tesseract "$work/box-large.png" - 2>/dev/null | sed '/^[[:space:]]*$/d' | head -n 1
}

# Waits for the box titled $1, fails unless it says exactly $2, saves it as
# $3 when given, and closes it with its default button.
answer_box() {
  local box text
  box=$(wait_for_own_window "$1")
  text=$(box_text "$box")
  # The OCR may read the gaps between words differently, and the box's icon
  # as a letter or two before them; the words count.
  local read=${text//[[:space:]]/} expected=${2//[[:space:]]/}
  [[ "$read" == *"$expected" ]] && [ $((${#read} - ${#expected})) -le 3 ] ||
    fail "the box '$1' says '$text', not '$2'"
  [ -z "${3:-}" ] || import -window "$box" "$3"
  press_keys "$box" Return
  for _ in $(seq 1200); do xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$box" || return 0; sleep 0.05; done
  fail "the box '$1' did not close"
}

# The main window's id in main and its place in X and Y, once it shows.
find_main_window() {
  main=$(wait_for_window "^Maltrev's Installer\$")
  eval "$(xdotool getwindowgeometry --shell "$main")"
}

# Install, then Create and Select folder $1 in the chooser; sets install to
# the installation window's id.
open_installation() {
  open_chooser
  create_and_select_folder "$1"
  install=$(wait_for_role "$pid" frmInstall)
}

# Presses a button of the installation window at ($1, $2) of it.
click_install() { xdotool mousemove --window "$install" --sync "$1" "$2" click 1; }
start_run() { click_install 61 171; }
cancel_installation() {
  click_install 261 171
  for _ in $(seq 1200); do xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$install" || return 0; sleep 0.05; done
  fail "Cancel did not close the installation window"
}

# Exit, then the credits' own Exit (with $1, the credits are saved there
# first); the installer must end with code 0. Exit is pressed away from
# where Cancel was, or the two presses would make a double click, whose
# second press is no click.
exit_through_credits() {
  local credits code=0
  click 240 180
  credits=$(wait_for_window_besides "$main" "$pid")
  [ -z "${1:-}" ] || import -window "$credits" "$1"
  close_credits "$credits"
  wait_for_exit "$pid" || code=$?
  [ "$code" = 0 ] || fail "the installer ended with code $code"
}
