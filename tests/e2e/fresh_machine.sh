#!/usr/bin/env bash
# A contributor's fresh machine: a minimal Debian bookworm root (debootstrap
# --variant=minbase with sudo, nothing else: no locale, no compiler), a
# normal user who may use sudo, a copy of this clone in that user's home,
# and the README's two commands as they stand: ./run.sh (its window shown
# in an X server of ours, then closed) and ./test.sh. A step the commands
# do not take themselves (a package deps.sh does not install, a tool
# outside a normal user's PATH, a locale taken for granted) fails here.
#   fresh_machine.sh SOURCE_DIR WORK_DIR
# WORK_DIR takes the root's changes (the packages, the builds: some GB) and
# is emptied at the end.
#
# Cost: the root is made once per user (kept with the portability roots),
# the packages apt downloads are kept in the user's cache, and the compiler
# cache and the builds of our static dependencies are the user's own, seen
# through a layer of this run's (read, never changed). Those builds are
# keyed by their recipe, so a cached one is what a fresh machine would
# build; what it does not show is a package their builds need and deps.sh
# lacks: FRESH_MACHINE_COLD=1 leaves both caches out and builds everything,
# as a first clone does.
#
# Needs root (chroot, mounts); runs in a mount namespace of its own.
set -euo pipefail
source_dir=$(cd "$1" && pwd)
work=$(realpath -m "$2")
# The logs of the two commands stay beside it (run.log, test.log, and
# build/Testing of the inner run).
logs=$work-logs
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/debian_root.sh"

# A whole ./test.sh and more: CI asks for it (.ci/run), a plain ctest does not.
[ -n "${FRESH_MACHINE:-}" ] || { echo "skipped: FRESH_MACHINE=1 runs it (.ci/run does)"; exit 77; }
# Inside the fresh machine this test would start itself again.
[ -z "${MALTREV_FRESH_MACHINE:-}" ] || { echo "skipped: this is the fresh machine"; exit 77; }
[ "$(id -u)" = 0 ] || { echo "skipped: needs root for chroot"; exit 77; }
command -v debootstrap >/dev/null || { echo "skipped: debootstrap is not installed"; exit 77; }
[ -n "${IN_MOUNT_NAMESPACE:-}" ] ||
  exec env IN_MOUNT_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"

user=contributor
uid=1000
suite=bookworm
started=$SECONDS
root=$work/root
rm -rf "$work" "$logs"
mkdir -p "$work"/{root,changes,overlay} "$logs"
trap 'kill "${app_pid:-}" 2>/dev/null || true; stop_x_session; umount -R "$root" 2>/dev/null || umount -lR "$root" 2>/dev/null || true; rm -rf "$work"' EXIT

kept=$(make_root "$suite" sudo) || fail "no minimal $suite root"
mount -t overlay overlay -o "lowerdir=$kept,upperdir=$work/changes,workdir=$work/overlay" "$root"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount --rbind /sys "$root/sys"
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "$suite root ready after $((SECONDS - started)) s"

# apt's downloads, kept for the next run.
cache=$(maltrev_cache) || fail "no cache folder"
mkdir -p "$cache/fresh-machine-apt/partial"
mount --bind "$cache/fresh-machine-apt" "$root/var/cache/apt/archives"
rm -f "$root/etc/apt/apt.conf.d/docker-clean"

# The contributor: a normal user, sudo without a password (nobody is there
# to type one), the user's own runtime folder as a desktop login gives it.
chroot "$root" useradd --create-home --uid "$uid" --shell /bin/bash "$user"
echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
chmod 0440 "$root/etc/sudoers.d/$user"
mkdir -p "$root/run/user/$uid"
chroot "$root" chown "$user:" "/run/user/$uid"
chmod 0700 "$root/run/user/$uid"
home=/home/$user

# The clone: what git tracks, and what it would track (the work in
# progress), as a contributor's checkout has it.
mkdir "$root$home/installer"
(cd "$source_dir" && git ls-files -z --cached --others --exclude-standard |
  tar -cf - --null --ignore-failed-read -T - 2>/dev/null) | tar -xf - -C "$root$home/installer"
chroot "$root" chown -R "$user:" "$home/installer"

# The caches, each through a layer of its own, owned by the contributor
# (only the metadata is copied up), at the folder the user's cache has on
# this machine: what was built there names that folder.
inner_cache_home=$home/.cache
if [ -z "${FRESH_MACHINE_COLD:-}" ]; then
  inner_cache_home=$(dirname "$cache")
  layer() {
    local lower=$1 at=$2 name
    name=$(basename "$at")
    mkdir -p "$work/$name-changes" "$work/$name-overlay" "$root$at"
    mount -t overlay overlay -o "lowerdir=$lower,upperdir=$work/$name-changes,workdir=$work/$name-overlay,metacopy=on" \
      "$root$at"
    chroot "$root" chown -R "$user:" "$at"
  }
  layer "$cache" "$cache"
  ccache_dir=$(ccache -k cache_dir 2>/dev/null || true)
  [ -d "$ccache_dir" ] && layer "$ccache_dir" "$inner_cache_home/ccache"
  # The folders above, passable for the contributor (in the root only).
  dir=$inner_cache_home
  while [ "$dir" != / ]; do chmod o+x "$root$dir"; dir=$(dirname "$dir"); done
  chroot "$root" chown "$user:" "$inner_cache_home"
fi

# What a login gives the contributor, and nothing of this machine's
# environment: no locale, the PATH of a normal user (no /sbin).
as_contributor() {
  chroot "$root" runuser -u "$user" -- env -i HOME="$home" USER="$user" LOGNAME="$user" SHELL=/bin/bash \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/games XDG_RUNTIME_DIR="/run/user/$uid" XDG_CACHE_HOME="$inner_cache_home" \
    ${DISPLAY:+DISPLAY="$DISPLAY"} ${CMAKE_BUILD_PARALLEL_LEVEL:+CMAKE_BUILD_PARALLEL_LEVEL="$CMAKE_BUILD_PARALLEL_LEVEL"} \
    MALTREV_FRESH_MACHINE=1 bash -c "cd ~/installer && $1"
}

# --- ./run.sh: installs, builds, and starts the installer, whose window
# shows in an X server of ours (its socket shared with the root).
start_x_session none
# (Made as a booted machine has it: every user's X server puts its socket
# there.)
mkdir -p -m 1777 "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
step=$SECONDS
as_contributor ./run.sh >"$logs/run.log" 2>&1 &
run_pid=$!
window=""
until window=$(xdotool search --onlyvisible --name . 2>/dev/null | head -n 1) && [ -n "$window" ]; do
  kill -0 "$run_pid" 2>/dev/null || { wait "$run_pid" || true; tail -n 40 "$logs/run.log"; fail "./run.sh ended without a window"; }
  sleep 1
done
app_pid=$(xdotool getwindowpid "$window")
# The installer run.sh started, from the root (the file it was started as).
started_as=$(tr '\0' '\n' <"/proc/$app_pid/cmdline" | head -n 1)
[ "$started_as" = build/installer ] && [[ $(readlink "/proc/$app_pid/exe") == "$root"/* ]] ||
  fail "the window is not the installer's that ./run.sh started: $started_as, $(readlink "/proc/$app_pid/exe")"
kill -TERM "$app_pid"
rc=0
wait "$run_pid" || rc=$?
[ "$rc" = $((128 + 15)) ] || { tail -n 40 "$logs/run.log"; fail "./run.sh ended with $rc after its window was closed"; }
echo "./run.sh on a fresh machine: its window shown after $((SECONDS - step)) s: ok"
stop_x_session
umount "$root/tmp/.X11-unix"
unset DISPLAY

# --- ./test.sh: every test (those needing root skip themselves).
step=$SECONDS
if ! as_contributor ./test.sh >"$logs/test.log" 2>&1; then
  cp -r "$root$home/installer/build/Testing" "$logs/" 2>/dev/null || true
  grep -E 'tests passed|\(Failed\)|FAIL' "$logs/test.log" | sort -u | tail -n 60
  tail -n 20 "$logs/test.log"
  fail "./test.sh failed on a fresh machine"
fi
grep -E 'tests passed' "$logs/test.log"
echo "./test.sh on a fresh machine: ok after $((SECONDS - step)) s"
echo "fresh machine: ok in $((SECONDS - started)) s${FRESH_MACHINE_COLD:+ (cold: no caches)}"
