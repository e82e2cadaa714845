#!/usr/bin/env bash
# A whole ACE installation as a user does it, in a real X server: an
# installer whose installer.ini type is not "RAR" and whose design data
# carries the archive password; Install, create and select a folder, Start!
# on a solid volume set with an encrypted entry, the question about the
# encrypted entry, the closing box, then every file byte for byte.
set -euo pipefail
installer=$1
tool=$2
samples=$3
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session
target="$work/Games/Ace Release"
mkdir "$work/release"
"$samples" "$work/release"

# The release's installer: type ACE, the set's first volume, its password.
"$tool" extract "$installer" "$work" installer.ini
sed -i -e 's/^Type=RAR/Type=ACE/' -e 's/^FileName=.*/FileName=set.ace\r/' \
  -e "s/^Disks=.*/Disks=$(ls "$work/release/"set.* | wc -l)\r/" "$work/installer.ini"
printf 'open-ace-sesame-4711\n' >"$work/password"
"$tool" replace "$installer" "$work/installer.ini" -o "$work/step"
"$tool" set "$work/step" frmInstall ArchivePassword "$work/password" -o "$work/installer"

"$work/installer" &
pid=$!
main=$(wait_for_window "Maltrev's Installer")
find_support_folder
cp "$work/release/"set.* "$support/"
eval "$(xdotool getwindowgeometry --shell "$main")"

open_chooser
create_and_select_folder "$target"
click 61 171                         # Start!
question=$(wait_for_window "^Confirm$")
xdotool windowactivate --sync "$question" key --clearmodifiers Return   # Yes
done_box=$(wait_for_window "^Information$")
xdotool windowactivate --sync "$done_box" key --clearmodifiers Return

diff -r "$work/release/expected" "$target" || fail "installed files differ"
grep -qr "open-ace-sesame-4711" "$support" 2>/dev/null && fail "the password reached the support folder"

click 261 171                        # Cancel closes the installation window
wait_for_windows 1 || true
close_with_alt_f4 "$main" "$pid"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "installer ended with $rc"
echo "ACE installation: ok"
