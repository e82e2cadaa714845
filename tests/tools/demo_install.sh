#!/usr/bin/env bash
# The demo installer as a newcomer meets it, in a real X server: it carries
# its release (packed by installer-files pack), so Install, a new folder,
# Select and Start! install the demo content at once, file for file, and the
# NFO the release names is there to show.
set -euo pipefail
installer=$1
content=$2     # the tree that went into the archive
end_box=$3     # the closing box's caption
here=$(dirname "$0")
. "$here/../e2e/xsession.sh"

start_private_session
target="$work/Games/Demo Release"

"$installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
find_support_folder
[ -f "$support/release.nfo" ] || fail "the NFO is not in the support folder: $(ls "$support")"
eval "$(xdotool getwindowgeometry --shell "$main")"

open_chooser
create_and_select_folder "$target"
click 61 171                         # Start!
# The closing box is the only window with that caption that is none of
# the installer's own windows (which all carry the application title).
box=""
for _ in $(seq 300); do
  box=$(xdotool search --onlyvisible --name "$end_box" 2>/dev/null | drop_installer_windows | head -n 1 || true)
  [ -n "$box" ] && break
  sleep 0.1
done
[ -n "$box" ] || fail "no box captioned '$end_box' at the end of the run"
xdotool windowactivate --sync "$box" key --clearmodifiers Return

diff -r "$content" "$target" || fail "the installed release differs from the demo content"

click 261 171                        # Cancel closes the installation window
wait_for_windows 1 || true
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "installer ended with $rc"
[ -z "$(ls -A "$support_base")" ] || fail "left behind: $(ls -A "$support_base")"
echo "demo installation ($(basename "$installer")): ok"
