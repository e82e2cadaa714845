#!/usr/bin/env bash
# installer-files pack on the built demo release: a release whose files and
# installer.ini disagree is refused with one sentence per mismatch and
# nothing written; one that agrees is packed with exactly its files.
set -euo pipefail
tool=$1
base=$2        # the installer with its support files only
demo=$3        # build/demo: content/, rar/, ace/
resources=$4   # the source's resources/
face=$5        # a button face (BMP)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The stored names, "|"-separated (names may hold blanks).
names() { "$tool" list "$1" | sed -n -E 's/^ *[0-9]+  //p' | paste -sd '|'; }

ini=$resources/installer.ini
ace_ini=$resources/demo/installer-ace.ini
nfo=$resources/demo/release.nfo
rar=()
for n in 1 2 3 4 5 6; do rar+=("$demo/rar/Demo Release.part$n.rar"); done
ace=("$demo/ace/Demo Release.ace" "$demo/ace/Demo Release.c00" "$demo/ace/Demo Release.c01" "$demo/ace/Demo Release.c02")
"$tool" extract "$base" "$work/base" MainBack.JPG Freaky1.xm >/dev/null

# An installer.ini like the shipped one with one line changed.
ini_with() {
  local name=$1 pattern=$2 line=$3
  sed "s|^$pattern.*|$line\r|" "$ini" >"$work/$name"
  echo "$work/$name"
}
# A copy of FILE under NAME in a folder of its own.
named() {
  mkdir -p "$work/named"
  cp "$1" "$work/named/$2"
  echo "$work/named/$2"
}

# refusal FAULT SENTENCE PACK-ARGUMENTS...: pack exits non-zero, says
# SENTENCE (a whole line) and writes nothing.
refusal() {
  local fault=$1 sentence=$2; shift 2
  rm -f "$work/out"
  if "$tool" pack "$@" -o "$work/out" 2>"$work/err"; then fail "$fault: accepted"; fi
  grep -qxF "installer-files: $sentence" "$work/err" || fail "$fault: said $(cat "$work/err")"
  [ ! -e "$work/out" ] || fail "$fault: wrote its output"
}

printf 'not a picture' >"$work/text"
convert -size 4097x8 xc:navy "$work/wide.jpg"
head -c 300 "$work/base/MainBack.JPG" >"$work/cut.jpg"
six="the 6 volumes that installer.ini names (FileName \"Demo Release.part1.rar\", Disks=6)"

refusal "a volume missing" "The volume \"Demo Release.part6.rar\", one of $six, was not given." \
  "$base" --ini "$ini" --nfo "$nfo" "${rar[@]:0:5}"
refusal "an extra volume" "\"Demo Release.part7.rar\" is not one of $six." \
  "$base" --ini "$ini" --nfo "$nfo" "${rar[@]}" "$(named "${rar[5]}" "Demo Release.part7.rar")"
refusal "Disks short of the volumes" "\"Demo Release.part6.rar\" is not one of the 5 volumes that installer.ini names (FileName \"Demo Release.part1.rar\", Disks=5)." \
  "$base" --ini "$(ini_with disks5.ini Disks= Disks=5)" --nfo "$nfo" "${rar[@]}"
refusal "Disks not a number" "installer.ini gives Disks=six ([Genaral] Disks); it must be the number of volumes of the archive (6 given)." \
  "$base" --ini "$(ini_with disks-word.ini Disks= Disks=six)" --nfo "$nfo" "${rar[@]}"
refusal "a volume given twice" "The volume \"Demo Release.part1.rar\" is given twice." \
  "$base" --ini "$ini" --nfo "$nfo" "${rar[@]}" "${rar[0]}"
refusal "volumes of another name" "\"Other.part1.rar\" is not one of $six." \
  "$base" --ini "$ini" --nfo "$nfo" "${rar[@]:1}" "$(named "${rar[0]}" Other.part1.rar)"
refusal "Disks short of the set" "\"Demo Release.part5.rar\" says more volumes follow it, but installer.ini names 5 (Disks=5)." \
  "$base" --ini "$(ini_with disks5.ini Disks= Disks=5)" --nfo "$nfo" "${rar[@]:0:5}"
refusal "Disks past the set's end" "\"Demo Release.part6.rar\" says it is the archive's last volume, but installer.ini names 7 (Disks=7)." \
  "$base" --ini "$(ini_with disks7.ini Disks= Disks=7)" --nfo "$nfo" "${rar[@]}" "$(named "${rar[5]}" "Demo Release.part7.rar")"
refusal "ACE volumes under each other's names" "\"Demo Release.c00\" is volume 3 of its set, but its name makes it volume 2." \
  "$base" --ini "$ace_ini" --nfo "$nfo" "${ace[0]}" "$(named "${ace[2]}" "Demo Release.c00")" "$(named "${ace[1]}" "Demo Release.c01")" "${ace[3]}"
refusal "a whole ACE archive as the set's first volume" "\"Demo Release.ace\" is a whole archive, not a volume of a set, but installer.ini names 4 (Disks=4)." \
  "$base" --ini "$ace_ini" --nfo "$nfo" "$(named "$(dirname "$0")/../fixtures/ace/patool-t.ace" "Demo Release.ace")" "${ace[@]:1}"
refusal "no archive named" "installer.ini names no archive ([Archive] FileName is empty)." \
  "$base" --ini "$(ini_with noarchive.ini FileName= FileName=)" --nfo "$nfo" "${rar[@]}"
refusal "an archive outside the support folder" "installer.ini names the archive \"../Demo Release.part1.rar\", which is not a plain file name: the installer looks for it in its support folder." \
  "$base" --ini "$(ini_with outside.ini FileName= 'FileName="../Demo Release.part1.rar"')" --nfo "$nfo" "${rar[@]}"
refusal "Type=RAR over an ACE volume" "installer.ini says Type=RAR, but \"Demo Release.part2.rar\" is an ACE archive." \
  "$base" --ini "$ini" --nfo "$nfo" "${rar[0]}" "$(named "${ace[1]}" "Demo Release.part2.rar")" "${rar[@]:2}"
refusal "Type=ACE over RAR volumes" "installer.ini's [Archive] Type \"ACE\" selects ACE extraction (only \"RAR\" selects RAR), but \"Demo Release.part1.rar\" is a RAR archive." \
  "$base" --ini "$(ini_with ace-over-rar.ini Type= Type=ACE)" --nfo "$nfo" "${rar[@]}"
refusal "Type in lower case" "installer.ini's [Archive] Type \"rar\" selects ACE extraction (only \"RAR\" selects RAR), but \"Demo Release.ace\" is a RAR archive." \
  "$base" --ini "$(ini_with lower.ini Type= Type=rar)" --nfo "$nfo" "$(named "${rar[0]}" "Demo Release.ace")"
refusal "a volume that is no archive" "\"Demo Release.part3.rar\" is neither a RAR nor an ACE archive." \
  "$base" --ini "$ini" --nfo "$nfo" "${rar[@]:0:2}" "$(named "$work/text" "Demo Release.part3.rar")" "${rar[@]:3}"
refusal "the NFO left out" "installer.ini names the NFO \"release.nfo\", but no --nfo file was given." \
  "$base" --ini "$ini" "${rar[@]}"
refusal "an NFO of another name" "--nfo gives \"other.nfo\", but installer.ini names the NFO \"release.nfo\" ([Genaral] NFOFile)." \
  "$base" --ini "$ini" --nfo "$(named "$nfo" other.nfo)" "${rar[@]}"
refusal "an NFO the ini does not name" "--nfo gives \"release.nfo\", but installer.ini names no NFO ([Genaral] NFOFile is empty)." \
  "$base" --ini "$(ini_with nonfo.ini NFOFile= NFOFile=)" --nfo "$nfo" "${rar[@]}"
refusal "a skin that is no JPEG" "\"$work/named/MainBack.jpg\" is not a JPEG picture the installer can show (Not a JPEG file: starts with 0x6e 0x6f)." \
  "$base" --ini "$ini" --nfo "$nfo" --skin "$(named "$work/text" MainBack.jpg)" "${rar[@]}"
# libjpeg's reason as the installer meets it (decoded by the same code).
refusal "a skin cut short in its header" "\"$work/named/MainBack.jpg\" is not a JPEG picture the installer can show (Premature end of JPEG file)." \
  "$base" --ini "$ini" --nfo "$nfo" --skin "$(named "$work/cut.jpg" MainBack.jpg)" "${rar[@]}"
refusal "a skin larger than a screen" "\"$work/named/MainBack.jpg\" is 4097x8 pixels; a skin picture may be at most 4096x4096." \
  "$base" --ini "$ini" --nfo "$nfo" --skin "$(named "$work/wide.jpg" MainBack.jpg)" "${rar[@]}"
refusal "a skin the base does not carry" "installer.ini names the skin picture \"Other.jpg\", but no --skin file was given and the base installer carries none." \
  "$base" --ini "$(ini_with otherskin.ini Back= Back=Other.jpg)" --nfo "$nfo" "${rar[@]}"
refusal "no skin named" "installer.ini names no skin picture ([SkinMain] Back is empty); the windows would show unskinned." \
  "$base" --ini "$(ini_with noskin.ini Back= Back=)" --nfo "$nfo" "${rar[@]}"
refusal "a module that does not load" "\"$work/named/Freaky1.xm\" is not a music module the installer can play (XM, MOD, S3M or IT)." \
  "$base" --ini "$ini" --nfo "$nfo" --module "$(named "$work/text" Freaky1.xm)" "${rar[@]}"
refusal "a button face that is no BMP" "\"$work/text\" is not a BMP picture." \
  "$base" --ini "$ini" --nfo "$nfo" --button "$work/text" "${rar[@]}"
refusal "a release file over a support library" "\"bass.dll\" would take the place of the installer's own library; give it another name." \
  "$base" --ini "$(ini_with nfolib.ini NFOFile= NFOFile=bass.dll)" --nfo "$(named "$nfo" bass.dll)" "${rar[@]}"
refusal "a base that is no installer" "The installer file \"$work/text\" carries no installation data. Download the installer again; nothing has been installed." \
  "$work/text" --ini "$ini" --nfo "$nfo" "${rar[@]}"
refusal "a button off the skin picture" "installer.ini puts the installation window's Cancel button at Left=300, Top=145 ([SkinInstall] CancelLeft, [SkinInstall] CancelTop), but the 106x53 button there does not fit the 320x240 skin picture: give Left from 0 to 214 and Top from 0 to 187." \
  "$base" --ini "$(ini_with off-skin.ini CancelLeft CancelLeft=300)" --nfo "$nfo" "${rar[@]}"
refusal "a button above the picture" "installer.ini puts the main window's Install button at Left=212, Top=-5 ([SkinMain] InstallLeft, [SkinMain] InstallTop), but the 106x53 button there does not fit the 320x240 skin picture: give Left from 0 to 214 and Top from 0 to 187." \
  "$base" --ini "$(ini_with above.ini InstallTop InstallTop=-5)" --nfo "$nfo" "${rar[@]}"
refusal "a button without its place" "installer.ini gives no number for [SkinMain] ExitTop, the place of the main window's Exit button; without it the button stands at the window's top-left corner, over the others." \
  "$base" --ini "$(ini_with noexit.ini ExitTop= ExitTop=)" --nfo "$nfo" "${rar[@]}"
refusal "the general section spelled as English spells it" "installer.ini gives no Disks ([Genaral] Disks); it must be the number of volumes of the archive (6 given)." \
  "$base" --ini "$(ini_with general.ini '\[Genaral\]' '[General]')" --nfo "$nfo" "${rar[@]}"
# Every mismatch is told, not only the first.
rm -f "$work/out"
if "$tool" pack "$base" --ini "$ini" "${rar[@]:0:5}" -o "$work/out" 2>"$work/err"; then fail "two faults: accepted"; fi
[ "$(grep -c '^installer-files: ' "$work/err")" = 3 ] || fail "two faults: said $(cat "$work/err")"

# A release that agrees: the base's libraries, skin and music, the new
# installer.ini, the NFO and the volumes, byte for byte.
"$tool" pack "$base" --ini "$ini" --nfo "$nfo" "${rar[@]}" -o "$work/rar-installer" 2>"$work/err"
expected="bass.dll|MainBack.JPG|UnRAR.dll|Freaky1.xm|UNACEV2.DLL|installer.ini|release.nfo"
for n in 1 2 3 4 5 6; do expected+="|Demo Release.part$n.rar"; done
[ "$(names "$work/rar-installer")" = "$expected" ] ||
  fail "packed: $(names "$work/rar-installer")"
"$tool" extract "$work/rar-installer" "$work/rar-out" >/dev/null
for f in "${rar[@]}" "$nfo"; do cmp -s "$f" "$work/rar-out/$(basename "$f")" || fail "$(basename "$f") differs"; done
cmp -s "$ini" "$work/rar-out/installer.ini" || fail "installer.ini differs"

# A skin larger than common screens is packed, with a warning; the shipped
# one (320x240) gets none.
grep -q "warning" "$work/err" && fail "the shipped skin was warned about: $(cat "$work/err")"
convert -size 1600x900 xc:navy "$work/large.jpg"
"$tool" pack "$base" --ini "$ini" --nfo "$nfo" --skin "$(named "$work/large.jpg" MainBack.jpg)" "${rar[@]}" \
  -o "$work/large-installer" 2>"$work/err" || fail "a large skin was refused: $(cat "$work/err")"
grep -qxF "installer-files: warning: \"$work/named/MainBack.jpg\" is 1600x900 pixels, larger than a 1366x768 screen: there the windows are cut off (their buttons are kept on the screen), and they take about 15 MiB of memory. A skin of at most 1366x768 shows whole on common screens." "$work/err" ||
  fail "a large skin: said $(cat "$work/err")"

# Packing from a released installer leaves its release behind; a given
# skin, music and button face take the place of the base's.
cp "$work/base/MainBack.JPG" "$work/Skin.jpg"
cp "$work/base/Freaky1.xm" "$work/Tune.xm"
sed -e 's/^Back=.*/Back=Skin.jpg\r/' -e 's/^MODFile=.*/MODFile=Tune.xm\r/' "$ace_ini" >"$work/release.ini"
"$tool" pack "$work/rar-installer" --ini "$work/release.ini" --nfo "$nfo" --skin "$work/Skin.jpg" \
  --module "$work/Tune.xm" --button "$face" "${ace[@]}" -o "$work/ace-installer"
[ "$(names "$work/ace-installer")" = \
  "bass.dll|UnRAR.dll|UNACEV2.DLL|installer.ini|Skin.jpg|Tune.xm|release.nfo|Demo Release.ace|Demo Release.c00|Demo Release.c01|Demo Release.c02" ] ||
  fail "repacked: $(names "$work/ace-installer")"
echo ok
