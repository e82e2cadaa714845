#!/usr/bin/env bash
# The installer wherever it is started, each check inside chroot in a
# Debian root it was not built in (see debian_root.sh):
#   a headless bookworm root (no X11, Wayland, GL, fontconfig or glib):
#     --help, --version, --list, --check, and unattended RAR and ACE
#     installs byte for byte as on the build machine (diff -r); a start with
#     windows says in one sentence that there is no desktop and names
#     --unattended --target FOLDER;
#   XFCE as Debian installs it without recommends (task-xfce-desktop),
#   bookworm and trixie: the same windowless checks, the main window
#   (320x240, no error box) on a private Xvfb of this machine with the
#   music playing into SDL's disk driver, and a Wayland start on a headless
#   weston.
# The roots are made once and kept in the user's cache folder; each run
# sees them through a private layer at BUILD/portability/NAME.
# Needs root (chroot, mounts); runs in a mount namespace of its own.
#   portability.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/debian_root.sh"

[ "$(id -u)" = 0 ] || { echo "skipped: needs root for chroot"; exit 77; }
command -v debootstrap >/dev/null || { echo "skipped: debootstrap is not installed"; exit 77; }
[ -n "${IN_MOUNT_NAMESPACE:-}" ] ||
  exec env IN_MOUNT_NAMESPACE=1 unshare --mount --propagation private bash "$0" "$@"

installer=$build/installer
ace_installer=$build/installer-ace
work=$(mktemp -d)
weston_pid=""
trap 'kill "${app_pid:-}" "$weston_pid" 2>/dev/null || true; stop_x_session; rm -rf "$work"' EXIT

# --- the build machine's results, to compare with
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
mkdir "$work/host-rar" "$work/host-ace"
"$installer" --unattended --target "$work/host-rar" 2>"$work/stderr" || fail "RAR on the build machine: $(cat "$work/stderr")"
"$ace_installer" --unattended --target "$work/host-ace" 2>"$work/stderr" ||
  fail "ACE on the build machine: $(cat "$work/stderr")"
[ -n "$(ls -A "$work/host-rar")" ] && [ -n "$(ls -A "$work/host-ace")" ] || fail "nothing installed on the build machine"
host_list=$("$installer" --list)

start_x_session openbox

# The music written into SDL's disk driver's file $1 grows past $2 bytes
# and is not silence (its first moments may be).
music_plays() {
  local file=$1
  for _ in $(seq 150); do
    if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" -gt "$2" ] &&
       [ "$(tr -d '\0' <"$file" | head -c 1 | wc -c)" = 1 ]; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# check_gui RUN_FOLDER DESCRIPTION MUSIC_FILE COMMAND...: the main window shows at
# 320x240 with no box before it, the music plays, Alt+F4 ends the installer
# with 0 and leaves no file behind.
check_gui() {
  local run=$1 what=$2 music=$3
  shift 3
  "$@" 2>"$work/stderr" &
  app_pid=$!
  local wid
  wid=$(wait_for_window "Maltrev's Installer") || fail "$what: no window: $(cat "$work/stderr")"
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  [ "$WIDTH" = 320 ] && [ "$HEIGHT" = 240 ] || fail "$what: the first window is ${WIDTH}x$HEIGHT (an error box?): $(cat "$work/stderr")"
  [ "$(xdotool search --onlyvisible --name "Maltrev's Installer" | wc -l)" = 1 ] || fail "$what: more than one window"
  music_plays "$music" 0 || fail "$what: no music in $music: $(cat "$work/stderr")"
  local before
  before=$(stat -c %s "$music")
  music_plays "$music" "$before" || fail "$what: the music stopped"
  close_with_alt_f4 "$wid" "$app_pid"
  local rc=0
  wait_for_exit "$app_pid" || rc=$?
  app_pid=""
  [ "$rc" = 0 ] || fail "$what: ended with $rc: $(cat "$work/stderr")"
  [ -z "$(find "$run" -type f)" ] || fail "$what: left behind: $(find "$run" -type f | head)"
  echo "$what: window, music and exit: ok"
}

# A screenshot of the Wayland desktop $1 (socket in $2) shows a 320x240
# window on the background.
wayland_window_shows() {
  local area=""
  for _ in $(seq 150); do
    rm -f "$work"/wayland-screenshot*.png
    if (cd "$work" && XDG_RUNTIME_DIR=$2 WAYLAND_DISPLAY=$1 weston-screenshooter >/dev/null 2>&1); then
      area=$(convert "$work"/wayland-screenshot*.png -fill black -opaque '#336699' -fill white +opaque black \
        -format '%@' info: 2>/dev/null || true)
      case "$area" in 320x240+*) return 0 ;; esac
    fi
    kill -0 "$app_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Mounts a private layer over the kept root of SUITE and KIND at
# BUILD/portability/NAME, with the installers in /tmp/t; sets root and
# in_root (the command prefix that runs inside it, with nothing of this
# machine's environment).
enter_root() {
  local suite=$1 kind=$2 name=$1-$2 kept started=$SECONDS
  root=$build/portability/$name
  kept=$(make_root "$suite" "$kind") || fail "no $kind $suite root"
  # What the checks change lands in a layer of this run's own: the kept
  # root stays as every clone found it.
  mkdir -p "$root" "$work/$name-changes" "$work/$name-overlay"
  mount -t overlay overlay -o "lowerdir=$kept,upperdir=$work/$name-changes,workdir=$work/$name-overlay" "$root"
  echo "$kind $suite root ready after $((SECONDS - started)) s"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mkdir -p "$root/tmp/t"
  cp "$installer" "$ace_installer" "$root/tmp/t/"
  mkdir -m 700 "$root/tmp/run"
  in_root=(chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/run)
  ! "${in_root[@]}" sh -c 'ls /usr/lib/*/libQt6Core.so.6' >/dev/null 2>&1 || fail "$name: the root has Qt"
}

leave_root() {
  umount -R "$root/dev" "$root/proc"
  # weston's own clients (keyboard, shell) end a moment after weston and hold
  # files in the root's /tmp until then.
  local _
  for _ in $(seq 100); do umount "$root/tmp" 2>/dev/null && break; sleep 0.1; done
  mountpoint -q "$root/tmp" && umount "$root/tmp"
  umount "$root" 2>/dev/null || umount -l "$root"
}

# What needs no window: --help, --version, --list, --check, and the
# unattended installs compared with the build machine's.
check_windowless() {
  local name=$1 kind program
  "${in_root[@]}" /tmp/t/installer --help >"$work/out" 2>"$work/stderr" || fail "$name --help: $(cat "$work/stderr")"
  grep -q "Usage" "$work/out" || fail "$name --help printed: $(cat "$work/out")"
  "${in_root[@]}" /tmp/t/installer --version >"$work/out" 2>"$work/stderr" ||
    fail "$name --version: $(cat "$work/stderr")"
  [ "$(cat "$work/out")" = "$("$installer" --version)" ] || fail "$name --version printed: $(cat "$work/out")"
  "${in_root[@]}" /tmp/t/installer --list >"$work/out" 2>"$work/stderr" || fail "$name --list: $(cat "$work/stderr")"
  [ "$(cat "$work/out")" = "$host_list" ] || fail "$name --list printed: $(cat "$work/out")"
  "${in_root[@]}" /tmp/t/installer --check >"$work/out" 2>"$work/stderr" || fail "$name --check: $(cat "$work/stderr")"
  echo "$name --help, --version, --list, --check: ok"
  for kind in rar ace; do
    program=/tmp/t/installer
    [ $kind = rar ] || program=/tmp/t/installer-ace
    mkdir "$root/tmp/$kind"
    "${in_root[@]}" "$program" --unattended --target "/tmp/$kind" 2>"$work/stderr" ||
      fail "$name unattended $kind: $(cat "$work/stderr")"
    diff -r "$work/host-$kind" "$root/tmp/$kind" || fail "$name unattended $kind differs from the build machine"
    [ -z "$(find "$root/tmp/run" -type f)" ] || fail "$name unattended $kind left files behind"
    echo "$name unattended $kind, byte for byte: ok"
  done
}

# A root with no desktop: no library of one is there, the windowless modes
# work, and a start with windows says there is no desktop in one sentence
# naming the windowless install.
check_headless() {
  local suite=$1 name=$1-headless rc=0
  enter_root "$suite" headless
  for library in libX11.so.6 libxcb.so.1 libwayland-client.so.0 libGL.so.1 libEGL.so.1 libfontconfig.so.1 \
                 libfreetype.so.6 libglib-2.0.so.0 libdbus-1.so.3; do
    [ -z "$(find "$root/usr/lib" "$root/lib" -name "$library" 2>/dev/null | head -n 1)" ] ||
      fail "$name: the root has $library"
  done
  check_windowless "$name"
  "${in_root[@]}" /tmp/t/installer >"$work/out" 2>"$work/stderr" || rc=$?
  [ "$rc" = 1 ] || fail "$name without a desktop: exit code $rc"
  grep -q -- '--unattended --target FOLDER' "$work/stderr" || fail "$name without a desktop: $(cat "$work/stderr")"
  [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$name without a desktop: more than one sentence: $(cat "$work/stderr")"
  [ -z "$(find "$root/tmp/run" -type f)" ] || fail "$name without a desktop: left files behind"
  echo "$name without a desktop, said so: ok"
  leave_root
}

# A desktop as Debian installs it: the windowless modes, the main window on
# X11, and a start on Wayland.
check_desktop() {
  local suite=$1 kind=$2 name=$1-$2
  enter_root "$suite" "$kind"
  check_windowless "$name"
  check_gui "$root/tmp/run" "$name X11" "$root/tmp/music.raw" \
    "${in_root[@]}" DISPLAY="$DISPLAY" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/tmp/music.raw /tmp/t/installer

  if command -v weston >/dev/null && command -v weston-screenshooter >/dev/null; then
    mkdir -m 700 "$root/tmp/wl"
    printf '[shell]\nbackground-color=0xff336699\npanel-position=none\n' >"$work/weston.ini"
    XDG_RUNTIME_DIR=$root/tmp/wl weston --backend=headless-backend.so --use-pixman --debug --idle-time=0 \
      --width=800 --height=600 --socket=desktop --config="$work/weston.ini" --log="$work/weston.log" &
    weston_pid=$!
    for _ in $(seq 100); do [ -S "$root/tmp/wl/desktop" ] && break; sleep 0.1; done
    "${in_root[@]}" XDG_RUNTIME_DIR=/tmp/wl WAYLAND_DISPLAY=desktop QT_QPA_PLATFORM=wayland SDL_AUDIODRIVER=dummy \
      /tmp/t/installer 2>"$work/stderr" &
    app_pid=$!
    wayland_window_shows desktop "$root/tmp/wl" || fail "$name Wayland: no 320x240 window: $(cat "$work/stderr")"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=""
    [ -z "$(find "$root/tmp/wl" -type f)" ] || fail "$name Wayland: left behind: $(find "$root/tmp/wl" -type f)"
    echo "$name Wayland: ok"
  fi
  leave_root
}

check_headless bookworm
check_desktop bookworm xfce
check_desktop trixie xfce

echo "portability: ok"
