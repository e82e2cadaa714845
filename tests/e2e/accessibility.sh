#!/usr/bin/env bash
# The installer's windows as a screen reader meets them: over AT-SPI (the
# desktop's accessibility bus, asked with gdbus) in a real X server, the
# main window's three bitmap buttons are push buttons named Install, NFO and
# Exit, and the press action of NFO opens the NFO viewer; then every window
# (main, NFO viewer, chooser, installation window, credits) is named by the
# application title, to the screen reader and in its title bar, and every
# control in it has a name the screen reader can say.
set -euo pipefail
installer=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/drive.sh"

start_private_session
# A session bus of our own, and the accessibility bus launched on it.
bus=$(dbus-daemon --session --fork --print-address=1 --print-pid=1 --nosyslog)
export DBUS_SESSION_BUS_ADDRESS=$(printf '%s\n' "$bus" | sed -n 1p)
bus_pid=$(printf '%s\n' "$bus" | sed -n 2p)
trap 'kill "$bus_pid" 2>/dev/null; stop_x_session; rm -rf "$work"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
address=""
for _ in $(seq 100); do
  address=$(gdbus call --session -d org.a11y.Bus -o /org/a11y/bus -m org.a11y.Bus.GetAddress 2>/dev/null |
    sed -n "s/^('\(.*\)',)$/\1/p") && [ -n "$address" ] && break
  sleep 0.1
done
[ -n "$address" ] || fail "the accessibility bus did not start"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

"$installer" 2>"$work/stderr" &
pid=$!
main=$(wait_for_window "^Maltrev's Installer\$")

atspi() { gdbus call --address "$address" -d "$1" -o "$2" "${@:3}" 2>/dev/null; }
# gdbus quotes a name holding an apostrophe in double quotes.
name_of() {
  atspi "$1" "$2" -m org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name |
    sed -n -e "s/^(<'\(.*\)'>,)$/\1/p" -e 's/^(<"\(.*\)">,)$/\1/p'
}
role_of() { atspi "$1" "$2" -m org.a11y.atspi.Accessible.GetRoleName | sed -n "s/^('\(.*\)',)$/\1/p"; }
children_of() { atspi "$1" "$2" -m org.a11y.atspi.Accessible.GetChildren | grep -o "/org/a11y/atspi/accessible/[^']*" || true; }

# Every object below $2 of application $1, as "path<TAB>role<TAB>name".
walk() {
  local app=$1 path=$2 depth=$3 child
  printf '%s\t%s\t%s\n' "$path" "$(role_of "$app" "$path")" "$(name_of "$app" "$path")"
  [ "$depth" -gt 0 ] || return 0
  for child in $(children_of "$app" "$path"); do walk "$app" "$child" $((depth - 1)); done
}

# The installer among the applications the registry knows.
app=""
for _ in $(seq 100); do
  for candidate in $(atspi org.a11y.atspi.Registry /org/a11y/atspi/accessible/root \
      -m org.a11y.atspi.Accessible.GetChildren | grep -o "':[0-9.]*'" | tr -d "'"); do
    [ "$(name_of "$candidate" /org/a11y/atspi/accessible/root)" = installer ] && app=$candidate
  done
  [ -n "$app" ] && break
  sleep 0.1
done
[ -n "$app" ] || fail "the installer did not appear on the accessibility bus"

for _ in $(seq 50); do
  walk "$app" /org/a11y/atspi/accessible/root 4 >"$work/tree"
  [ "$(grep -c $'\tpush button\t' "$work/tree")" -ge 3 ] && break
  sleep 0.1
done
for caption in Install NFO Exit; do
  grep -q $'\tpush button\t'"$caption"'$' "$work/tree" ||
    fail "no push button named $caption; the screen reader sees: $(cut -f2,3 "$work/tree" | tr '\t\n' ': ')"
done

title="Maltrev's Installer"
# Window $2 (what it is) of the installer, X window $1: titled with the
# application title, and on the bus a frame of that name holding a control
# of role $3, where every object has a name (a tree's items and a text's
# inner parts are theirs, not looked into).
check_window() {
  local wid=$1 what=$2 role=$3 frames unnamed
  expect_title "$wid" "$title"
  [ "$(xprop -id "$wid" WM_NAME | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p')" = "$title" ] ||
    fail "the $what's WM_NAME is not '$title': $(xprop -id "$wid" WM_NAME)"
  for _ in $(seq 50); do
    walk_named "$app" /org/a11y/atspi/accessible/root 0 >"$work/tree"
    grep -q $'\t'"$role"$'\t' "$work/tree" && break
    sleep 0.1
  done
  grep -q $'\t'"$role"$'\t' "$work/tree" || fail "the $what shows no $role; the screen reader sees: $(cut -f2,3 "$work/tree" | tr '\t\n' ': ')"
  frames=$(awk -F'\t' '$4 == 1' "$work/tree")
  [ -n "$frames" ] || fail "no window on the bus: $(cut -f2,3,4 "$work/tree" | tr "\t\n" ": ")"
  printf '%s\n' "$frames" | awk -F'\t' -v t="$title" '$3 != t' | grep -q . &&
    fail "a window is not named '$title' on the bus: $(printf '%s\n' "$frames" | cut -f2,3 | tr '\t\n' ': ')"
  unnamed=$(awk -F'\t' '$3 == "" && $2 != "filler" || $3 == "" && $4 > 1' "$work/tree")
  [ -z "$unnamed" ] || fail "the $what has controls without a name: $(printf '%s\n' "$unnamed" | cut -f2 | sort | uniq -c | tr '\n' ' ')"
  echo "$what: named" >&2
}

# As walk, with each object's depth; a tree's, a text's, a table's inner
# parts are left out, and so are objects that do not show.
walk_named() {
  local app=$1 path=$2 depth=$3 child role
  role=$(role_of "$app" "$path")
  printf '%s\t%s\t%s\t%s\n' "$path" "$role" "$(name_of "$app" "$path")" "$depth"
  case "$role" in tree|"tree table"|text|"scroll bar"|table) return 0 ;; esac
  [ "$depth" -lt 6 ] || return 0
  for child in $(children_of "$app" "$path"); do
    if showing "$app" "$child"; then walk_named "$app" "$child" $((depth + 1)); fi
  done
}
# Whether object $2 shows (the AT-SPI state SHOWING, bit 25).
showing() {
  local states
  states=$(atspi "$1" "$2" -m org.a11y.atspi.Accessible.GetState | sed -n 's/^(\[uint32 \([0-9]*\),.*/\1/p')
  [ -n "$states" ] && [ $(((states >> 25) & 1)) = 1 ]
}

check_window "$main" "main window" "push button"

# The press action is a click: NFO opens the viewer.
nfo=$(grep $'\tpush button\tNFO\t' "$work/tree" | cut -f1)
atspi "$app" "$nfo" -m org.a11y.atspi.Action.DoAction 0 >/dev/null || fail "NFO has no press action"
viewer=$(wait_for_window_besides "$main" "$pid")
check_window "$viewer" "NFO viewer" text
press_keys "$viewer" Escape
wait_until_gone "$viewer" "$pid" "Escape on the NFO viewer"

eval "$(xdotool getwindowgeometry --shell "$main")"
open_chooser
chooser=$(wait_for_role "$pid" frmChooseDir)
check_window "$chooser" "folder chooser" tree
grep -q $'\ttree\tFolders\t' "$work/tree" || fail "the folder tree is not named Folders"
create_and_select_folder "$work/target"
install=$(wait_for_role "$pid" frmInstall)
check_window "$install" "installation window" "progress bar"
grep -q $'\tlabel\tTarget folder: ' "$work/tree" || fail "the installation window does not name the target folder"
cancel_installation
click 240 180                                         # Exit
credits=$(wait_for_role "$pid" frmCredits)
check_window "$credits" "credits" "push button"
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "accessibility over AT-SPI: ok"
