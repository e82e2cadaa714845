#!/usr/bin/env bash
# The main window as a screen reader meets it: over AT-SPI (the desktop's
# accessibility bus, asked with gdbus) in a real X server, its three bitmap
# buttons are push buttons named Install, NFO and Exit, and the press
# action of NFO opens the NFO viewer.
set -euo pipefail
installer=$1
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"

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
name_of() { atspi "$1" "$2" -m org.freedesktop.DBus.Properties.Get org.a11y.atspi.Accessible Name | sed -n "s/^(<'\(.*\)'>,)$/\1/p"; }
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

# The press action is a click: NFO opens the viewer.
nfo=$(grep $'\tpush button\tNFO$' "$work/tree" | cut -f1)
atspi "$app" "$nfo" -m org.a11y.atspi.Action.DoAction 0 >/dev/null || fail "NFO has no press action"
wait_for_window_besides "$main" "$pid" >/dev/null
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "accessibility over AT-SPI: ok"
