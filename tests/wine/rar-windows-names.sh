#!/usr/bin/env bash
# rar-windows-names.sh RAR4GEN TOOL LIBRARY WINE_RUN PREFIX: the names
# Windows would store as something else (a device, a stream, a name without
# its trailing dot) are refused by UnRAR.dll under Wine, entry by entry, and
# the run goes on with the next entry. The archives come from rar4gen (the
# Linux build's RAR 4 writer), one a name.
set -euo pipefail
rar4gen=$1 tool=$2 library=$3 wine_run=$4 prefix=$5
[ -x "$rar4gen" ] || { echo "$rar4gen is missing: build the Linux half first (./build.sh rar4gen)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
names=(CON nul aux.txt Com1.tar.gz LPT9.log "PRN .txt" docs/con/readme.txt "trailing." "trailing "
       "trailing. " "fine.txt:hidden" "data:\$DATA" "what?.txt" "a<b.txt" "a|b.txt" 'say"hi".txt'
       $'bell\a.txt' "COM$(printf '\xc2\xb9')")
failures=0
for name in "${names[@]}"; do
  rm -rf "$work/out" "$work"/names*
  mkdir "$work/out"
  "$rar4gen" "$work/names" "file:$name=bad" "file:fine.txt=ok" >/dev/null
  # (a Windows program ends its lines with CR LF)
  output=$("$wine_run" "$prefix" "$tool" "Z:$library" "Z:$work/names.rar" "Z:$work/out" | tr -d '\r')
  expected=$(printf 'open 0\n%s 16\nfine.txt 0\nend 10' "$name")
  written=$(cd "$work/out" && find . -mindepth 1 | sort | tr '\n' ' ')
  if [ "$output" != "$expected" ] || [ "$written" != "./fine.txt " ] || [ "$(cat "$work/out/fine.txt")" != ok ]; then
    echo "'$name': the library said: $(echo $output); written: $written"
    failures=$((failures + 1))
  fi
done
echo "${#names[@]} names Windows cannot store, $failures not refused as they must be"
[ "$failures" -eq 0 ]
