#!/usr/bin/env bash
# A release installed into a folder that already holds one of its names, in
# a real X server, with the RAR and the ACE demo installer: before anything
# is written the window asks once how many files would be replaced. No
# (or Enter) leaves the folder as it was and the window open, Start! asks again, and
# Yes installs the release over the user's file. Then a second run taken by
# the keyboard, Enter held on the end box, asks too, and Enter answers No.
# Usage: replace_question.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/drive.sh"

demo=$build/demo
[ -d "$demo/content" ] || fail "no demo release in $demo (the build makes it with the installer)"
start_private_session

# Every line of box $1 as the OCR reads it, spaces removed.
box_words() {
  import -window "$1" "$work/box.png"
  convert "$work/box.png" -resize 300% -colorspace gray "$work/box-large.png"
  tesseract "$work/box-large.png" - 2>/dev/null | tr -d '[:space:]'
}

# The question for folder $1 shows, naming ${3:-1} files; it is answered
# with key $2.
answer_question() {
  local box words count=${3:-1}
  box=$(wait_for_own_window Confirm)
  words=$(box_words "$box")
  [[ "$words" == *"${count}file"*"in"*"wouldbereplaced"*"README.txt"* ]] || fail "the question reads '$words'"
  press_keys "$box" "$2"
  for _ in $(seq 100); do xdotool search --onlyvisible --pid "$pid" 2>/dev/null | grep -qx "$box" || return 0; sleep 0.05; done
  fail "the question did not close"
}

# The folder holds the user's README.txt and nothing else, as it was.
expect_untouched() {
  [ "$(ls -A "$1")" = README.txt ] || fail "No wrote into $1: $(ls -A "$1")"
  [ "$(cat "$1/README.txt")" = "the user's own notes" ] || fail "No replaced $1/README.txt"
}

# install_over INSTALLER KIND: the question twice, No then Yes; KIND ace
# also answers the ACE library's own question about the file.
install_over() {
  local target="$work/Home $2"
  mkdir -p "$target"
  echo "the user's own notes" >"$target/README.txt"
  "$1" 2>"$work/stderr" &
  pid=$!
  install=""
  find_main_window
  open_installation "$target"
  start_run
  answer_question "$target" Escape
  expect_untouched "$target"
  xdotool search --onlyvisible --pid "$pid" | grep -qx "$install" || fail "No closed the installation window"
  start_run
  answer_question "$target" alt+y                # Yes, by its own key: Enter is No
  if [ "$2" = ace ]; then
    answer_box Confirm "overwrite existing file README.txt"
    answer_box Information "Done extracting!"
  else
    answer_box "Maltrev's Installer" "End of archive, All Done !"
  fi
  diff -r "$demo/content" "$target" >"$work/diff" || fail "Yes did not install the release: $(head -n 5 "$work/diff")"
  cancel_installation
  exit_through_credits
  echo "$2 install over a file of the user's: ok"
}

# The keyboard path of a second run, as a user takes it with the home
# folder as target: Start! by key, Enter held on the end box (its repeats
# reach the installation window once the box has closed), a file of the
# user's put there, then Start! by key and by click: each run asks first,
# Enter answers No, and the user's file stays.
second_run_by_keys() {
  export HOME="$work/home-keys"
  mkdir -p "$HOME"
  "$build/installer" 2>"$work/stderr" &
  pid=$!
  install=""
  find_main_window
  press_keys "$main" Tab Return                        # Install
  local chooser question box
  chooser=$(wait_for_role "$pid" frmChooseDir)
  press_keys "$chooser" Tab Return                     # Select, on the home folder
  question=$(wait_for_own_window Confirm)              # the home folder itself
  press_keys "$question" Return                        # Yes
  install=$(wait_for_role "$pid" frmInstall)
  press_keys "$install" Tab Return                     # Start!
  box=$(wait_for_own_window "Maltrev's Installer")
  xdotool windowactivate --sync "$box" keydown Return
  sleep 1.5                                            # the key repeats
  xdotool keyup Return
  wait_until_gone "$box" "$pid" "Enter on the end box"
  diff -r "$demo/content" "$HOME" >/dev/null || fail "the first run did not install the release"
  # Nothing started meanwhile: no question, no box.
  sleep 1
  [ -z "$(own_window Confirm)$(own_window "Maltrev's Installer")" ] || fail "a run started from the held Enter: $(own_window Confirm) $(own_window "Maltrev's Installer") $(xwininfo -root -tree | grep -E "^ +0x[0-9a-f]+ \"" | head)"
  echo "the user's own notes" >"$HOME/README.txt"
  press_keys "$install" Return                         # Start! again, by key
  answer_question "$HOME" Return 5                     # Enter is No
  [ "$(cat "$HOME/README.txt")" = "the user's own notes" ] || fail "Start! by key replaced the user's file"
  start_run                                            # and by click
  answer_question "$HOME" Return 5
  [ "$(cat "$HOME/README.txt")" = "the user's own notes" ] || fail "Start! by click replaced the user's file"
  window_shows "$install" "$pid" || fail "No closed the installation window"
  cancel_installation
  exit_through_credits
  echo "a second run by keys over a file of the user's: ok"
}

[ -n "${ONLY_KEYS:-}" ] || install_over "$build/installer" rar
[ -n "${ONLY_KEYS:-}" ] || install_over "$build/installer-ace" ace
second_run_by_keys
