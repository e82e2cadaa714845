#!/usr/bin/env bash
# ace-extract on a solid volume set with an encrypted entry: list, test,
# extract byte for byte, the password from the option, the exit codes of
# its --help, names that would leave the folder, names with control bytes,
# and sets given at a later volume.
set -euo pipefail
tool=$1
samples=$2
fixtures=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
"$samples" "$work"

rc=0; "$tool" --help >"$work/help" || rc=$?
[ "$rc" = 0 ] && grep -q "exit codes" "$work/help" || fail "--help"
rc=0; "$tool" z "$work/set.ace" 2>/dev/null || rc=$?
[ "$rc" = 2 ] || fail "bad usage gave $rc"

"$tool" l "$work/set.ace" >"$work/list"
for name in 'docs\' 'docs\readme.txt' 'data.bin' 'docs\hidden.txt'; do
  grep -qF "  $name" "$work/list" || fail "listing lacks $name: $(cat "$work/list")"
done
grep -q "hidden.txt  (encrypted)" "$work/list" || fail "encryption not shown"

"$tool" -q -p open-ace-sesame-4711 t "$work/set.ace" || fail "test failed"
"$tool" -p open-ace-sesame-4711 x "$work/set.ace" "$work/out" 2>"$work/progress" || fail "extraction failed"
grep -q "Extracting docs" "$work/progress" || fail "no progress on stderr"
# Into a pipe or a file: every line is one message or one percentage, never
# percentages run together by carriage returns.
! grep -q $'\r' "$work/progress" || fail "progress run together on a stderr that is no terminal: $(od -c "$work/progress" | head -n 3)"
grep -qx "100%" "$work/progress" || fail "no line of its own for the end of the progress: $(cat "$work/progress")"
diff -r "$work/expected" "$work/out" || fail "extracted files differ"

# Without the password and without a terminal the encrypted entry fails.
rc=0; setsid -w "$tool" -q x "$work/set.ace" "$work/nopw" </dev/null 2>/dev/null || rc=$?
[ "$rc" = 1 ] || fail "missing password gave $rc"
[ ! -e "$work/nopw/docs/hidden.txt" ] || fail "encrypted entry written without its password"
cmp "$work/expected/data.bin" "$work/nopw/data.bin" || fail "other entries not extracted"

# A wrong password leaves nothing that looks complete (in a solid set the
# garbled stream ends the run: 3; a CRC mismatch alone would give 1).
rc=0; "$tool" -q -p wrong x "$work/set.ace" "$work/wrong" 2>/dev/null || rc=$?
[ "$rc" = 1 ] || [ "$rc" = 3 ] || fail "wrong password gave $rc"
[ ! -e "$work/wrong/docs/hidden.txt" ] || fail "file of a wrong password left behind"

# Names leading out are refused; the rest is extracted.
mkdir "$work/evil-out"
rc=0; "$tool" -q x "$work/evil.ace" "$work/evil-out" 2>/dev/null || rc=$?
[ "$rc" = 1 ] || fail "hostile name gave $rc"
[ ! -e "$work/escaped.txt" ] || fail "an entry escaped the folder"
[ "$(cat "$work/evil-out/inside.txt")" = in ] || fail "the good entry is missing"

# A missing volume makes the archive unreadable.
last=$(ls "$work"/set.c* | sort | tail -n 1)
rm "$last"
rc=0; "$tool" -q -p open-ace-sesame-4711 t "$work/set.ace" 2>/dev/null || rc=$?
[ "$rc" = 3 ] || fail "missing volume gave $rc"
# A set given at a later volume is read from its first; without the first
# it is refused for l, t and x alike, naming the first volume (these ended
# with "All OK" and nothing done).
mkdir "$work/later" "$work/real"
"$samples" "$work/later"
cp "$fixtures"/unarc-rs-multi.c0? "$work/real/"
"$tool" -q -p open-ace-sesame-4711 x "$work/later/set.c00" "$work/later-out" || fail "set.c00 beside set.ace"
diff -r "$work/later/expected" "$work/later-out" || fail "set.c00 beside set.ace did not give the whole set"
rm "$work/later/set.ace"
for given in "$work/later/set.c00" "$work/real/unarc-rs-multi.c00"; do
  first=${given%.c00}.ace
  for command in l t x; do
    args=("$command" "$given")
    [ $command != x ] || args+=("$work/none")
    rc=0; "$tool" -p open-ace-sesame-4711 "${args[@]}" >"$work/stdout" 2>"$work/err" || rc=$?
    [ "$rc" = 3 ] || fail "$command $given without its first volume gave $rc"
    grep -qxF "ace-extract: $given is volume 2 of a set, whose first volume $first is missing" "$work/err" ||
      fail "$command $given: $(cat "$work/err")"
    ! grep -q "All OK" "$work/err" || fail "$command $given said All OK"
    [ ! -s "$work/stdout" ] || fail "$command $given listed $(cat "$work/stdout")"
    [ ! -e "$work/none" ] || [ -z "$(ls -A "$work/none")" ] || fail "x $given wrote $(ls -A "$work/none")"
  done
done

# Names are shown escaped, on stdout and stderr: a line end in a stored
# name (the real archive's "t\t.txt" made "t\<LF>t.txt", its header CRC
# made anew) must not start a line of its own.
python3 - "$fixtures/patool-t.ace" "$work/lf.ace" <<'PY'
import struct, sys, zlib
d = bytearray(open(sys.argv[1], "rb").read())
at = d.index(b"t\\t.txt")
d[at + 2:at + 2] = b"\n"
# the file header holding the name (its body's name field is at 31)
start = at - 4 - 31
struct.pack_into("<H", d, start + 2, struct.unpack_from("<H", d, start + 2)[0] + 1)
struct.pack_into("<H", d, start + 4 + 29, struct.unpack_from("<H", d, start + 4 + 29)[0] + 1)
size = struct.unpack_from("<H", d, start + 2)[0]
struct.pack_into("<H", d, start, (~zlib.crc32(bytes(d[start + 4:start + 4 + size]))) & 0xFFFF)
open(sys.argv[2], "wb").write(d)
PY
"$tool" l "$work/lf.ace" >"$work/stdout" || fail "the archive with a line end in a name cannot be listed"
grep -qF 't\\x0At.txt' "$work/stdout" || fail "the name is not shown escaped: $(cat -A "$work/stdout")"
[ "$(wc -l <"$work/stdout")" = 2 ] || fail "a name's line end started a line: $(cat -A "$work/stdout")"
"$tool" x "$work/lf.ace" "$work/lf-out" 2>"$work/err" || fail "the archive with a line end in a name cannot be extracted"
grep -qF 'Extracting t\\x0At.txt' "$work/err" || fail "stderr shows the name raw: $(cat -A "$work/err")"
[ "$(cat "$work/lf-out/t/"$'\n'"t.txt")" = 42 ] || fail "the file is not written under its stored name"
echo "ace-extract: ok"
