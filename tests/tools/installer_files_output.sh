#!/usr/bin/env bash
# The file every write command of installer-files makes: an interrupted
# command (SIGINT, SIGTERM, SIGHUP in the middle of writing a large
# installer) leaves no hidden temporary file, keeps the old output as it
# was and exits with 128 + the signal's number; and an output that is one
# of the command's inputs, or no regular file, is refused before anything
# is written.
set -euo pipefail
tool=$1
base=$2        # the installer with its support files only
demo=$3        # build/demo, with the demo's RAR volumes
resources=$4   # the source's resources/
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

ini=$resources/installer.ini
rar=()
for n in 1 2 3 4 5 6; do rar+=("$demo/rar/Demo Release.part$n.rar"); done

# A large input: copying it out takes the tool long enough to be caught in
# the middle (sparse here; the tool writes every byte of it).
big_size=$((512 << 20))
truncate -s "$big_size" "$work/big.bin"
mkdir "$work/nfo"
truncate -s "$big_size" "$work/nfo/release.nfo"
"$tool" add "$base" "$work/big.bin" -o "$work/with-big"

# interrupt SIGNAL COMMAND-ARGUMENTS...: runs the command with -o out, stops
# it once its temporary file is there, sends SIGNAL and lets it go on.
interrupt() {
  local sig=$1 pid temp="" rc=0
  shift
  printf 'the old output\n' >"$work/out"
  "$tool" "$@" -o "$work/out" 2>"$work/err" &
  pid=$!
  # Spins rather than sleeps: the write lasts a fraction of a second.
  local deadline=$((SECONDS + 60))
  until temp=$(compgen -G "$work/.out.*") || [ $SECONDS -gt $deadline ] || ! kill -0 "$pid" 2>/dev/null; do :; done
  kill -s STOP "$pid" 2>/dev/null || true
  [ -n "$temp" ] && [ -e "$temp" ] || { kill -s CONT "$pid" 2>/dev/null; wait "$pid" || true;
    fail "$1: the write ended before it could be interrupted"; }
  kill -s "$sig" "$pid"
  kill -s CONT "$pid"
  wait "$pid" || rc=$?
  [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "$1 stopped by SIG$sig ended with $rc: $(cat "$work/err")"
  [ -z "$(compgen -G "$work/.out.*")" ] || fail "$1 stopped by SIG$sig left $(ls -a "$work" | grep '^\.out')"
  [ "$(cat "$work/out")" = "the old output" ] || fail "$1 stopped by SIG$sig changed the old output"
  echo "$1 interrupted by SIG$sig: ok"
}
interrupt INT add "$base" "$work/big.bin"
interrupt TERM replace "$work/with-big" "$work/big.bin"
interrupt HUP remove "$work/with-big" installer.ini
interrupt INT create "$base" "$work/big.bin"
interrupt TERM set "$base" frmInstall ArchivePassword "$work/big.bin"
interrupt HUP pack "$base" --ini "$ini" --nfo "$work/nfo/release.nfo" "${rar[@]}"

# --- -o naming an input or something that is no regular file.
cp "$base" "$work/base"
cp "$ini" "$work/installer.ini"
mkdir "$work/volumes"
cp "${rar[@]}" "$work/volumes/"
vols=("$work/volumes/"*.rar)
printf 'NFO' >"$work/nfo.txt"
mkdir "$work/named" && cp "$work/nfo.txt" "$work/named/release.nfo"
mkfifo "$work/fifo"
mknod "$work/null" c 1 3 2>/dev/null || true
ln -s "$work/installer.ini" "$work/ini-link"
mkdir "$work/folder"
pack_args=("$work/base" --ini "$work/installer.ini" --nfo "$work/named/release.nfo" "${vols[@]}")
# refused FAULT OUTPUT SENTENCE-PART COMMAND...: exit 1, the sentence, and
# OUTPUT as it was.
refused() {
  local fault=$1 out=$2 part=$3 before rc=0
  shift 3
  before=$(stat -c '%F %s %i' "$out")
  "$@" -o "$out" 2>"$work/err" || rc=$?
  [ "$rc" = 1 ] || fail "$fault: ended with $rc"
  grep -qF "$part" "$work/err" || fail "$fault: said $(cat "$work/err")"
  grep -qF "nothing was written" "$work/err" || fail "$fault: does not say that nothing was written"
  [ "$(stat -c '%F %s %i' "$out")" = "$before" ] || fail "$fault: $out was replaced"
}
refused "pack -o a volume" "${vols[2]}" "is the input" "$tool" pack "${pack_args[@]}"
refused "pack -o the ini" "$work/installer.ini" "is the input" "$tool" pack "${pack_args[@]}"
refused "pack -o the NFO" "$work/named/release.nfo" "is the input" "$tool" pack "${pack_args[@]}"
refused "pack -o a link to the ini" "$work/ini-link" "is the input" "$tool" pack "${pack_args[@]}"
refused "pack -o a FIFO" "$work/fifo" "is not a regular file" "$tool" pack "${pack_args[@]}"
refused "pack -o a folder" "$work/folder" "is not a regular file" "$tool" pack "${pack_args[@]}"
if [ -c "$work/null" ]; then
  refused "pack -o a character device" "$work/null" "is not a regular file" "$tool" pack "${pack_args[@]}"
fi
refused "add -o the file added" "$work/nfo.txt" "is the input" "$tool" add "$work/base" "$work/nfo.txt"
refused "set -o the value's file" "$work/nfo.txt" "is the input" "$tool" set "$work/base" frmInstall X "$work/nfo.txt"
# The installer being edited may be the output, as documented.
"$tool" pack "${pack_args[@]}" -o "$work/base"
"$tool" list "$work/base" | grep -q ' release.nfo$' || fail "pack -o BASE did not write the release"
"$tool" add "$work/base" "$work/nfo.txt" -o "$work/base"
"$tool" list "$work/base" | grep -q ' nfo.txt$' || fail "add -o INSTALLER did not write it"
echo "outputs that are inputs or no regular files: ok"
