#!/usr/bin/env bash
# A release larger than the runtime folder (a small tmpfs, as a desktop's
# runtime folder often is): the support files go to the next temporary
# folder with room, and the installer starts and ends as usual. Needs root
# for the mount; runs in a mount namespace of its own.
set -euo pipefail
installer=$1
tool=$2
here=$(dirname "$0")
. "$here/xsession.sh"

[ "$(id -u)" = 0 ] || { echo "needs root to mount a small tmpfs"; exit 77; }
[ -n "${IN_MOUNT_NAMESPACE:-}" ] ||
  exec env IN_MOUNT_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"
start_private_session
mount -t tmpfs -o size=2m,mode=700 tmpfs "$XDG_RUNTIME_DIR"
export TMPDIR="$work/tmp"
mkdir -m 700 "$TMPDIR"

head -c 3M /dev/urandom >"$work/release.rar"
"$tool" add "$installer" "$work/release.rar" -o "$work/installer"

"$work/installer" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
support_base="$TMPDIR/Installer"
find_support_folder
cmp "$support/release.rar" "$work/release.rar" || fail "the release was not written whole"
[ -z "$(ls -A "$XDG_RUNTIME_DIR")" ] || fail "the small runtime folder was used: $(ls -A "$XDG_RUNTIME_DIR")"
close_with_alt_f4 "$wid" "$pid"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "installer ended with $rc"
[ -z "$(ls -A "$support_base")" ] || fail "left behind: $(ls -A "$support_base")"
umount "$XDG_RUNTIME_DIR"
echo "small runtime folder: ok"
