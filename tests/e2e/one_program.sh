#!/usr/bin/env bash
# The program users start is the application itself: it needs only the C
# library; with windows but no desktop it says so in one sentence naming
# the windowless install, exit code 1, nothing left behind; it uses only
# the Qt linked into it, whatever QT_PLUGIN_PATH says and although this
# machine has its own Qt; the payload tool carries it over into a repacked
# installer, which starts.
#   one_program.sh BUILD
set -euo pipefail
build=$1
installer=$build/installer
here=$(dirname "$0")
. "$here/xsession.sh"

start_private_session
nothing_left() { [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] || fail "$1 left: $(find "$XDG_RUNTIME_DIR" -type f | head)"; }

# --- only the C library
needed=$(readelf -d "$installer" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | LC_ALL=C sort | paste -sd ' ')
for library in $needed; do
  case $library in
    libc.so.6 | libm.so.6 | ld-linux-x86-64.so.2) ;;
    *) fail "the installer needs $library (all it needs: $needed)" ;;
  esac
done
interpreter=$(readelf -l "$installer" | sed -n 's/.*Requesting program interpreter: \(.*\)]/\1/p')
[ "$interpreter" = /lib64/ld-linux-x86-64.so.2 ] || fail "the installer's interpreter is $interpreter"
echo "needs only the C library ($needed): ok"

# --- windows without a desktop
rc=0; env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$installer" 2>"$work/stderr" || rc=$?
[ "$rc" = 1 ] || fail "a start without a desktop gave $rc"
grep -q "there is none here.*\"[^\"]*installer --unattended --target FOLDER\"\.$" "$work/stderr" ||
  fail "no sentence: $(cat "$work/stderr")"
[ "$(wc -l <"$work/stderr")" = 1 ] || fail "more than one line: $(cat "$work/stderr")"
nothing_left "a start without a desktop"
echo "no desktop: ok"

# --- only its own Qt, even with the host's plugins named in the environment
mkdir -p "$work/foreign/imageformats" "$work/foreign/platforms"
system_plugins=$(dirname "$(ls /usr/lib/*/qt6/plugins/platforms/libqxcb.so | head -n 1)")/..
cp "$system_plugins/imageformats/libqjpeg.so" "$work/foreign/imageformats/"
cp "$system_plugins/platforms/libqxcb.so" "$work/foreign/platforms/"
QT_PLUGIN_PATH="$work/foreign" QT_QPA_PLATFORM_PLUGIN_PATH="$work/foreign/platforms" "$installer" &
pid=$!
wid=$(wait_for_window "Maltrev's Installer")
# (The window system's own libraries are left out: the audio library's
# SDL may map those.)
foreign=$(awk '$6 ~ /libQt6|qt6\/plugins|\/foreign\/|libicu|libfontconfig|libfreetype|libjpeg|libpng/ {print $6}' \
  "/proc/$pid/maps" | sort -u)
[ -z "$foreign" ] || fail "mapped from outside the program: $foreign"
close_with_alt_f4 "$wid" "$pid"
rc=0; wait_for_exit "$pid" || rc=$?
[ "$rc" = 0 ] || fail "ended with $rc"
nothing_left "a start with foreign plugin folders"
echo "own Qt only: ok"

# --- the payload tool carries the program over
tool=$build/installer-files
mkdir "$work/stored"
"$tool" extract "$installer" "$work/stored" release.nfo >/dev/null
echo "repacked" >>"$work/stored/release.nfo"
"$tool" replace "$installer" "$work/stored/release.nfo" -o "$work/repacked"
"$work/repacked" --list >"$work/out" 2>"$work/stderr" || fail "the repacked installer does not start: $(cat "$work/stderr")"
tail -n 1 "$work/out" | grep -q "^[0-9]* entries, [0-9]* bytes$" || fail "the repacked installer listed: $(tail -n 3 "$work/out")"
nothing_left "a repacked installer's --list"
echo "payload tool: ok"
