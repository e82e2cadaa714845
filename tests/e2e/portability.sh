#!/usr/bin/env bash
# The installer on desktops that have none of its libraries: minimal Debian
# bookworm and trixie roots (debootstrap --variant=minbase plus what every
# desktop has, see debian_root.sh), each checked inside chroot:
#   --help (the loader's own answer); unattended RAR and ACE installs, byte
#   for byte as on the build machine; the main window (320x240, no error
#   box) on a private Xvfb of this machine with the music playing into
#   SDL's disk driver; a Wayland start on a headless weston; a missing
#   desktop library named in one sentence.
# (On the build machine itself, with the system's Qt installed, loader.sh
# checks that the installer uses its own Qt all the same.) The roots are
# made once and kept in the user's cache folder (see debian_root.sh); each
# run sees them through a private layer at BUILD/portability/SUITE.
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

check_root() {
  local suite=$1 root=$build/portability/$1 kept
  local started=$SECONDS
  kept=$(make_root "$suite") || fail "no $suite root"
  # What the checks change (a library moved away and back) lands in a
  # layer of this run's own: the kept root stays as every clone found it.
  mkdir -p "$root" "$work/$suite-changes" "$work/$suite-overlay"
  mount -t overlay overlay -o "lowerdir=$kept,upperdir=$work/$suite-changes,workdir=$work/$suite-overlay" "$root"
  echo "$suite root ready after $((SECONDS - started)) s"
  mount -t proc proc "$root/proc"
  mount --rbind /dev "$root/dev"
  mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
  mkdir -p "$root/tmp/t"
  cp "$installer" "$ace_installer" "$root/tmp/t/"
  mkdir -m 700 "$root/tmp/run"
  # Nothing of this machine's environment reaches the root.
  local in_root=(chroot "$root" env -i PATH=/usr/bin:/bin HOME=/root LANG=C.UTF-8 XDG_RUNTIME_DIR=/tmp/run)
  ! "${in_root[@]}" sh -c 'ls /usr/lib/*/libQt6Core.so.6' >/dev/null 2>&1 || fail "$suite: the root has Qt"

  "${in_root[@]}" /tmp/t/installer --help >"$work/out" 2>"$work/stderr" || fail "$suite --help: $(cat "$work/stderr")"
  grep -q "Usage" "$work/out" || fail "$suite --help printed: $(cat "$work/out")"
  echo "$suite --help: ok"

  local kind program
  for kind in rar ace; do
    program=/tmp/t/installer
    [ $kind = rar ] || program=/tmp/t/installer-ace
    mkdir "$root/tmp/$kind"
    "${in_root[@]}" "$program" --unattended --target "/tmp/$kind" 2>"$work/stderr" ||
      fail "$suite unattended $kind: $(cat "$work/stderr")"
    diff -r "$work/host-$kind" "$root/tmp/$kind" || fail "$suite unattended $kind differs from the build machine"
    [ -z "$(find "$root/tmp/run" -type f)" ] || fail "$suite unattended $kind left files behind"
    echo "$suite unattended $kind, byte for byte: ok"
  done

  check_gui "$root/tmp/run" "$suite X11" "$root/tmp/music.raw" \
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
    wayland_window_shows desktop "$root/tmp/wl" || fail "$suite Wayland: no 320x240 window: $(cat "$work/stderr")"
    kill "$app_pid"
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
    weston_pid=""
    [ -z "$(find "$root/tmp/wl" -type f)" ] || fail "$suite Wayland: left behind: $(find "$root/tmp/wl" -type f)"
    echo "$suite Wayland: ok"
  fi
  # A desktop library missing: one sentence naming it, exit code 1,
  # nothing left behind.
  local x11=$root/usr/lib/x86_64-linux-gnu/libX11.so.6 rc=0
  # (--list: the loader answers --help itself, before it looks for them.)
  mv "$x11" "$work/libX11.so.6"
  "${in_root[@]}" /tmp/t/installer --list >"$work/out" 2>"$work/stderr" || rc=$?
  mv "$work/libX11.so.6" "$x11"
  [ "$rc" = 1 ] || fail "$suite without libX11: exit code $rc"
  grep -q 'lacks the library "libX11.so.6"' "$work/stderr" || fail "$suite without libX11: $(cat "$work/stderr")"
  [ "$(wc -l <"$work/stderr")" = 1 ] || fail "$suite without libX11: more than one sentence"
  [ -z "$(find "$root/tmp/run" -type f)" ] || fail "$suite without libX11: left files behind"
  echo "$suite without libX11, named: ok"
  umount -R "$root/dev" "$root/proc"
  # weston's own clients (keyboard, shell) end a moment after weston and hold
  # files in the root's /tmp until then.
  local _
  for _ in $(seq 100); do umount "$root/tmp" 2>/dev/null && break; sleep 0.1; done
  mountpoint -q "$root/tmp" && umount "$root/tmp"
  umount "$root" 2>/dev/null || umount -l "$root"
}

check_root bookworm
check_root trixie

echo "portability: ok"
