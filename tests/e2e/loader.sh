#!/usr/bin/env bash
# The loader, the program the user starts: it needs only the C library;
# its failures are one sentence, exit code 1 and nothing left behind (a
# damaged run-time, a start with windows but no desktop); it answers --help,
# --version and wrong usage itself, unpacking nothing; a signal while it
# unpacks ends it with 128 + the signal after it removed what it wrote; the
# run-time is removed when the application is killed; the application maps Qt and its
# plugins only from its run-time, whatever QT_PLUGIN_PATH says and although
# this machine has its own Qt; the payload tool shows the run-time as one
# line and carries it over.
#   loader.sh BUILD
set -euo pipefail
build=$1
installer=$build/installer
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session
runtime_base="$XDG_RUNTIME_DIR/Installer-runtime"
nothing_left() { [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] || fail "$1 left: $(find "$XDG_RUNTIME_DIR" -type f | head)"; }

# --- needs only the C library
needed=$(readelf -d "$build/installer-loader" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | paste -sd ' ')
[ "$needed" = "ld-linux-x86-64.so.2 libc.so.6" ] || [ "$needed" = "libc.so.6" ] ||
  fail "the loader needs more than the C library: $needed"
echo "loader needs only libc: ok"

# --- one sentence, exit code 1, nothing left: (a) a byte flipped in the
# run-time (just past the loader's own image)
loader_size=$(stat -c %s "$build/installer-loader")
cp "$installer" "$work/flipped"
# Every bit of the byte turned, so the byte differs whatever it was.
byte=$(od -A n -t u1 -j $((loader_size + 5000)) -N 1 "$work/flipped" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0xff)))" | dd of="$work/flipped" bs=1 seek=$((loader_size + 5000)) conv=notrunc status=none
cmp -s "$work/flipped" "$installer" && fail "the run-time byte was not changed"
# --list, as it is unpacked for (--help is not).
rc=0; "$work/flipped" --list >"$work/out" 2>"$work/stderr" || rc=$?
[ "$rc" = 1 ] || fail "a damaged run-time gave $rc"
grep -q "^The installer file \"$work/flipped\" is damaged: its run-time .*Download the installer again" "$work/stderr" ||
  fail "no damage sentence: $(cat "$work/stderr")"
[ "$(wc -l <"$work/stderr")" = 1 ] && [ ! -s "$work/out" ] || fail "more than one sentence: $(cat "$work/stderr" "$work/out")"
nothing_left "a damaged run-time"
echo "damaged run-time: ok"

# --- --help, --version and wrong usage are the loader's to answer: the
# damaged run-time is neither unpacked nor checked for them.
"$work/flipped" --help >"$work/out" || fail "--help on a damaged run-time gave $?"
head -n 1 "$work/out" | grep -q "^Usage: flipped --unattended" || fail "--help printed: $(head -n 3 "$work/out")"
[ "$("$work/flipped" --version)" = "$("$build/installer-app" --version)" ] || fail "--version differs from the application's"
rc=0; "$work/flipped" --list --check 2>"$work/stderr" || rc=$?
[ "$rc" = 2 ] && grep -q "^--list and --check cannot be combined.$" "$work/stderr" ||
  fail "wrong usage gave $rc: $(cat "$work/stderr")"
nothing_left "an answer of the loader"
[ ! -e "$runtime_base" ] || [ -z "$(ls -A "$runtime_base")" ] || fail "an answer of the loader made a run-time folder"
echo "help, version and wrong usage without the run-time: ok"

# (b) windows without a desktop
rc=0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$installer" 2>"$work/stderr" || rc=$?
[ "$rc" = 1 ] || fail "a start without a desktop gave $rc"
grep -q "there is none here.*--unattended --target FOLDER" "$work/stderr" || fail "no sentence: $(cat "$work/stderr")"
nothing_left "a start without a desktop"
echo "no desktop: ok"

# --- a killed application: the watcher removes the run-time
"$installer" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
[ -n "$(find "$runtime_base" -mindepth 2 -name installer-app)" ] || fail "no run-time while the installer runs"
kill -KILL "$pid"
wait "$pid" 2>/dev/null || true
for _ in $(seq 100); do [ -z "$(ls -A "$runtime_base")" ] && break; sleep 0.1; done
[ -z "$(ls -A "$runtime_base")" ] || fail "the run-time of a killed installer stayed: $(ls -A "$runtime_base")"
rm -rf "$XDG_RUNTIME_DIR/Installer"  # the support files are the application's to remove, and it was killed
echo "killed installer, run-time removed: ok"

# --- a signal while the loader unpacks: the loader itself removes what it
# wrote and ends with 128 + the signal. It is stopped the moment its folder
# appears (and its watcher with it, so that only the loader can remove
# anything), then signalled and let go on; a start that had already become
# the application by then is ended and taken again.
loader_stopped_in_its_folder() {
  local state
  until compgen -G "$runtime_base/*" >/dev/null; do kill -0 "$1" 2>/dev/null || return 1; done
  kill -STOP "$1"
  until state=$(awk '{print $3}' "/proc/$1/stat") && [ "$state" = T ]; do :; done
  [[ $(readlink "/proc/$1/exe") != "$runtime_base"/* ]]
}
# Each case: the signal, the exit code, the command line. A run from the
# command line ends with the one code the application gives for all three.
mkdir "$work/unattended"
while read -r signal code args; do
  caught=""
  for _ in $(seq 20); do
    # shellcheck disable=SC2086
    "$installer" $args >/dev/null 2>&1 &
    pid=$!
    if loader_stopped_in_its_folder "$pid"; then caught=1; break; fi
    kill -KILL "$pid" 2>/dev/null || true
    kill -CONT "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    for _ in $(seq 100); do [ -z "$(ls -A "$runtime_base")" ] && break; sleep 0.1; done
    rm -rf "$XDG_RUNTIME_DIR/Installer"
  done
  [ -n "$caught" ] || fail "the loader was never caught unpacking"
  watcher=$(pgrep -P "$pid" || true)
  [ -z "$watcher" ] || kill -STOP "$watcher"
  kill "-$signal" "$pid"
  kill -CONT "$pid"
  # (The loader waits for its watcher before it ends, so the watcher is let
  # go only once the folder is gone.)
  for _ in $(seq 100); do [ -z "$(ls -A "$runtime_base")" ] && break; sleep 0.1; done
  left=$(ls -A "$runtime_base")
  [ -z "$watcher" ] || kill -CONT "$watcher"
  [ -z "$left" ] || fail "SIG$signal while unpacking left the run-time to the watcher: $left"
  rc=0; wait_for_exit "$pid" || rc=$?
  [ "$rc" = "$code" ] || fail "SIG$signal while unpacking ${args:+($args) }gave $rc, not $code"
  [ -z "$watcher" ] || ! kill -0 "$watcher" 2>/dev/null || fail "the watcher outlived the loader"
  echo "SIG$signal while unpacking${args:+ ($args)}, removed by the loader: ok"
done <<EOF
INT 130
TERM 143
HUP 129
TERM 130 --unattended --target $work/unattended
EOF

# --- only its own Qt, even with foreign plugin folders in the environment
mkdir -p "$work/foreign/imageformats" "$work/foreign/platforms"
system_plugins=$(dirname "$(ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so | head -n 1)")/..
cp "$system_plugins/imageformats/libqjpeg.so" "$work/foreign/imageformats/"
cp "$system_plugins/platforms/libqxcb.so" "$work/foreign/platforms/"
QT_PLUGIN_PATH="$work/foreign" QT_QPA_PLATFORM_PLUGIN_PATH="$work/foreign/platforms" "$installer" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
foreign=$(awk -v keep="$runtime_base/" '$6 ~ /libQt6|qt6\/plugins|\/foreign\/|libicu|libarchive|libjpeg|libSDL2|libopenmpt/ &&
  index($6, keep) != 1 {print $6}' "/proc/$pid/maps" | sort -u)
[ -z "$foreign" ] || fail "mapped from outside the run-time: $foreign"
grep -q "$runtime_base/.*/lib/libQt6Core.so.6" "/proc/$pid/maps" || fail "Qt is not mapped from the run-time"
close_with_alt_f4 "$wid" "$pid"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "ended with $rc"
nothing_left "a start with foreign plugin folders"
echo "own Qt only: ok"

# --- the payload tool: one line, carried over by pack
tool=$build/installer-files
line=$("$tool" list "$installer" | head -n 1)
[[ $line =~ ^run-time:\ [0-9]+\ files,\ [0-9]+\ bytes\ \([0-9]+\ compressed\)$ ]] || fail "list shows: $line"
[ "$("$tool" list "$installer" | grep -c '^run-time')" = 1 ] || fail "more than one run-time line"
mkdir "$work/stored"
"$tool" extract "$installer" "$work/stored" release.nfo >/dev/null
echo "repacked" >>"$work/stored/release.nfo"
"$tool" replace "$installer" "$work/stored/release.nfo" -o "$work/repacked"
[ "$("$tool" list "$work/repacked" | head -n 1)" = "$line" ] || fail "the run-time was not carried over"
# --list runs the application from the carried run-time (--help would not).
"$work/repacked" --list >"$work/out" 2>"$work/stderr" || fail "the repacked installer does not start: $(cat "$work/stderr")"
tail -n 1 "$work/out" | grep -q "^[0-9]* entries, [0-9]* bytes$" || fail "the repacked installer listed: $(tail -n 3 "$work/out")"
echo "payload tool: ok"
