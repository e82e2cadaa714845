#!/usr/bin/env bash
# windows-release.sh TOOL RELEASE BASE OUT: the Windows installer OUT of
# the demo release that the Linux installer RELEASE carries: BASE (the
# Windows base installer) with RELEASE's installer.ini and every release
# file RELEASE stores after the support files, the same bytes in the same
# order, so that both install exactly the same thing.
set -euo pipefail
tool=$1 release=$2 base=$3 out=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
support=(bass.dll MainBack.JPG UnRAR.dll Freaky1.xm UNACEV2.DLL installer.ini)
# "list" prints one "SIZE  NAME" line a file, then a total line.
names=()
while IFS= read -r line; do
  [[ $line =~ ^\ *[0-9]+\ \ (.*)$ ]] || continue
  name=${BASH_REMATCH[1]}
  for s in "${support[@]}"; do [ "$name" = "$s" ] && continue 2; done
  names+=("$name")
done < <("$tool" list "$release")
[ "${#names[@]}" -gt 0 ] || { echo "windows-release.sh: $release carries no release files" >&2; exit 1; }
"$tool" extract "$release" "$work" installer.ini "${names[@]}" >/dev/null
files=()
for name in "${names[@]}"; do files+=("$work/$name"); done
"$tool" replace "$base" "$work/installer.ini" -o "$work/with-ini.exe"
"$tool" add "$work/with-ini.exe" "${files[@]}" -o "$out.part"
mv "$out.part" "$out"
