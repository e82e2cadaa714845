#!/usr/bin/env bash
# The payload tool on the real built installer: listing, extracting, editing
# and packing, and its refusals.
set -euo pipefail
tool=$1
installer=$2
program=$3  # the program without any payload
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
names() { "$tool" list "$1" | awk 'NF == 2 {print $2}' | tr '\n' ' '; }

[ "$(names "$installer")" = "bass.dll MainBack.JPG UnRAR.dll Freaky1.xm UNACEV2.DLL installer.ini " ] ||
  fail "unexpected listing: $(names "$installer")"
"$tool" list "$installer" | tail -n 1 | grep -Eq '^6 files, [0-9]+ bytes of data$' || fail "no summary line"

# Extract everything and one file; the bytes are the support files.
"$tool" extract "$installer" "$work/all" >/dev/null
support=$(dirname "$installer")/support
for f in bass.dll MainBack.JPG UnRAR.dll Freaky1.xm UNACEV2.DLL installer.ini; do
  cmp -s "$work/all/$f" "$support/$f" || fail "$f differs"
done
"$tool" extract "$installer" "$work/one" installer.ini >/dev/null
[ "$(ls "$work/one")" = installer.ini ] || fail "extract of one name wrote $(ls "$work/one")"

# Add, replace, remove; each result is a working package of its own.
printf 'NFO text' >"$work/release.nfo"
"$tool" add "$installer" "$work/release.nfo" -o "$work/a"
[ -x "$work/a" ] || fail "new installer is not executable"
names "$work/a" | grep -q ' release.nfo $' || fail "added file missing"
printf '[Genaral]\r\nDisks=1\r\n' >"$work/installer.ini"
"$tool" replace "$work/a" "$work/installer.ini" -o "$work/b"
"$tool" extract "$work/b" "$work/b.out" installer.ini >/dev/null
cmp -s "$work/b.out/installer.ini" "$work/installer.ini" || fail "replace did not take"
"$tool" remove "$work/b" release.nfo bass.dll -o "$work/c"
[ "$(names "$work/c")" = "MainBack.JPG UnRAR.dll Freaky1.xm UNACEV2.DLL installer.ini " ] || fail "remove: $(names "$work/c")"
# Re-packing keeps the program bytes: strip both and compare.
"$tool" create "$work/c" "$work/release.nfo" -o "$work/d"
[ "$(names "$work/d")" = "release.nfo " ] || fail "create: $(names "$work/d")"
"$tool" create "$installer" "$work/release.nfo" -o "$work/e"
cmp -s "$work/d" "$work/e" || fail "create from different packages of one program differ"

# A design value rides along through later edits.
printf 'BM face bytes' >"$work/face.bmp"
"$tool" set "$work/c" btnInstall Bitmap "$work/face.bmp" -o "$work/f"
"$tool" add "$work/f" "$work/release.nfo" -o "$work/g"
grep -qa 'BM face bytes' "$work/g" || fail "the design value was lost"
[ "$(names "$work/g")" = "MainBack.JPG UnRAR.dll Freaky1.xm UNACEV2.DLL installer.ini release.nfo " ] || fail "set: $(names "$work/g")"

# Refusals: clear message on stderr, non-zero exit, no output file.
expect_refusal() {
  local what=$1; shift
  if "$tool" "$@" 2>"$work/err"; then fail "$what was accepted"; fi
  grep -q 'installer-files: ' "$work/err" || fail "$what: no message"
}
expect_refusal "adding an existing name" add "$installer" "$support/bass.dll" -o "$work/x"
expect_refusal "replacing an absent name" replace "$installer" "$work/release.nfo" -o "$work/x"
expect_refusal "removing an absent name" remove "$installer" nothing.txt -o "$work/x"
expect_refusal "a missing -o" add "$installer" "$work/release.nfo"
expect_refusal "a missing input file" add "$installer" "$work/missing" -o "$work/x"
expect_refusal "a bare program" list "$program"
expect_refusal "extracting an absent name" extract "$installer" "$work/y" nothing.txt
expect_refusal "an unknown command" frobnicate
expect_refusal "stored files through set" set "$installer" FileStorage StoredData "$work/face.bmp" -o "$work/x"
# Files the stored-data stream cannot count are refused with the limit, not
# cut to their low 32 bits (sparse files: no disk space needed).
for size in 4294967396 2147483648; do
  truncate -s "$size" "$work/big.bin"
  expect_refusal "a file of $size bytes" add "$installer" "$work/big.bin" -o "$work/x"
  grep -q "\"$work/big.bin\" is $size bytes long; a stored file can hold at most 2147483647 bytes" "$work/err" ||
    fail "the refusal of $size bytes does not say why: $(cat "$work/err")"
done
rm "$work/big.bin"
[ ! -e "$work/x" ] || fail "a refused command wrote its output"
size=$(stat -c %s "$installer")
{ head -c $((size - 21)) "$installer"; tail -c 20 "$installer"; } >"$work/damaged"
expect_refusal "a damaged installer" list "$work/damaged"

# An installer made when the program was a loader with its run-time after
# its ELF image (header "MTRVRUN2", lengths, count, CRC) lists as before and
# says how to give it the one-file program; the program is not listed so
# when it is the one-file one.
"$tool" list "$installer" | grep -q '^program:' && fail "the one-file program is listed as an old one"
{ cat "$program"; printf 'MTRVRUN2'; head -c 24 /dev/zero; } >"$work/old-program"
"$tool" create "$work/old-program" "$support/installer.ini" -o "$work/old" >/dev/null
"$tool" list "$work/old" >"$work/out"
grep -q '^program: an older installer with a loader and its run-time; .*pack the release again onto a new installer-base$' \
  "$work/out" || fail "an old installer is not named as one: $(cat "$work/out")"
grep -q '^ *[0-9]*  installer.ini$' "$work/out" || fail "an old installer's files are not listed: $(cat "$work/out")"
echo ok
