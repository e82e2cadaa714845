#!/usr/bin/env bash
# A run that is killed (kill -9) or crashes cannot remove its support
# folder; the next start removes it, silently. Only folders of runs that are
# gone go: beside the killed run's, a table of planted folders, each kept or
# removed by one rule (the name, a folder not a link, the owner, the mode,
# our mark, and a process that is gone).
set -euo pipefail
installer=$1
tool=$2
work=$(mktemp -d)
keeper=""
cleanup() {
  [ -n "$keeper" ] && kill "$keeper" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/err" ] && sed 's/^/  stderr: /' "$work/err" >&2; exit 1; }

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY TMPDIR
base="$XDG_RUNTIME_DIR/Installer"
mark=.installer-run

# --- a real run, killed while it copies its support files out
truncate -s 256M "$work/large.bin"
"$tool" add "$installer" "$work/large.bin" -o "$work/large-installer" >/dev/null
rm "$work/large.bin"
"$work/large-installer" --unattended --target "$work/target" 2>/dev/null &
pid=$!
deadline=$((SECONDS + 60))
until temp=$(compgen -G "$base/*/.large.bin.*") || [ $SECONDS -gt $deadline ]; do :; done
[ -n "$temp" ] || { kill -9 "$pid"; fail "the large stored file was never copied"; }
kill -9 "$pid"
wait "$pid" 2>/dev/null || true
killed=$(dirname "$temp")
[ -f "$killed/$mark" ] || fail "the killed run's folder holds no mark"

# --- planted folders. A process that runs all along, and one that is gone.
sleep 600 &
keeper=$!
start_of() { sed 's/.*) //' "/proc/$1/stat" | awk '{print $20}'; }
boot=$(cat /proc/sys/kernel/random/boot_id)
live="$keeper $(start_of "$keeper") $boot"
true & gone_pid=$!
wait "$gone_pid"
gone="$gone_pid 1 $boot"
# plant NAME MODE MARK: a folder of ours holding a file, and MARK as its mark
# (none when empty).
plant() {
  mkdir -m "$2" "$base/$1"
  echo data >"$base/$1/file"
  [ -z "$3" ] || printf '%s\n' "$3" >"$base/$1/$mark"
}
plant gone0001 0700 "$gone"
plant oldboot1 0700 "$keeper $(start_of "$keeper") 00000000-0000-0000-0000-000000000000"
plant reused01 0700 "$keeper 1 $boot"
plant running1 0700 "$live"
plant nomark01 0700 ""
plant badmark1 0700 "not a mark of ours"
plant open0755 0755 "$gone"
plant notours 0700 "$gone"
mkdir -m 0700 "$work/elsewhere"
echo data >"$work/elsewhere/file"
printf '%s\n' "$gone" >"$work/elsewhere/$mark"
ln -s "$work/elsewhere" "$base/linked01"
if [ "$(id -u)" = 0 ]; then
  plant others01 0700 "$gone"
  chown -R 65534 "$base/others01"
fi

# --- the next start
"$installer" --list >"$work/out" 2>"$work/err" || fail "the next start failed"
[ ! -s "$work/err" ] || fail "the next start said something about the leftovers"
[ ! -e "$killed" ] || fail "the killed run's folder $killed is still there"
# name: removed or kept, and why
while read -r name expected why; do
  if [ -e "$base/$name" ] || [ -L "$base/$name" ]; then state=kept; else state=removed; fi
  [ "$state" = "$expected" ] || fail "$name ($why) was $state"
done <<'CASES'
gone0001 removed its process is gone
oldboot1 removed its process ran before the last boot
reused01 removed its process id belongs to another process now
running1 kept    its process still runs
nomark01 kept    it holds no mark of ours
badmark1 kept    its mark is not ours
open0755 kept    others may enter it
notours  kept    its name is not one we give
linked01 kept    it is a link
CASES
[ -f "$work/elsewhere/file" ] && [ -f "$work/elsewhere/$mark" ] || fail "the folder behind a link was emptied"
if [ "$(id -u)" = 0 ]; then
  [ -e "$base/others01" ] || fail "another user's folder was removed"
fi
[ -z "$(find "$base" -mindepth 1 -maxdepth 1 ! -name running1 ! -name nomark01 ! -name badmark1 \
  ! -name open0755 ! -name notours ! -name linked01 ! -name others01)" ] ||
  fail "the next start left its own folder: $(ls -A "$base")"
echo "leftovers of a killed run removed at the next start, and nothing else: ok"
