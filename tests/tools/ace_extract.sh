#!/usr/bin/env bash
# ace-extract on a solid volume set with an encrypted entry: list, test,
# extract byte for byte, the password from the option, the exit codes of
# its --help, and names that would leave the folder.
set -euo pipefail
tool=$1
samples=$2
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
echo "ace-extract: ok"
