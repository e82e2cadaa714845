#!/usr/bin/env bash
# What an unattended run, --check and --list say of a release they cannot
# install whole, one row a fault: a set given at a later volume without its
# first (these ended "done", "whole" or "0 entries" with nothing
# installed), the entry and reason a check names, archive names with
# control bytes and invalid UTF-8 (shown escaped), and the plain progress
# line of an entry that then fails.
set -euo pipefail
installer=$1
tool=$2
rar4gen=$3
samples=$4
fixtures=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/err" ] && sed 's/^/  stderr: /' "$work/err" >&2; exit 1; }

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
support="$XDG_RUNTIME_DIR/Installer/[^/]*"

# pack OUT TYPE NAME DISKS FILE...: the installer carrying the FILEs, with
# installer.ini naming the archive NAME of type TYPE in DISKS volumes.
pack() {
  local out=$1 type=$2 name=$3 disks=$4
  shift 4
  rm -f "$work/installer.ini"
  "$tool" extract "$installer" "$work" installer.ini >/dev/null
  sed -i -e "s/^Type=.*/Type=$type\r/" -e "s/^FileName=.*/FileName=$name\r/" -e "s/^Disks=.*/Disks=$disks\r/" \
    "$work/installer.ini"
  "$tool" replace "$installer" "$work/installer.ini" -o "$out.ini"
  "$tool" add "$out.ini" "$@" -o "$out"
  rm "$out.ini"
  chmod +x "$out"
}

# --- the releases
mkdir "$work/real" "$work/writer" "$work/cut"
cp "$fixtures/ace/unarc-rs-multi.c00" "$fixtures/ace/unarc-rs-multi.c01" "$work/real/"
pack "$work/real-c00" ACE unarc-rs-multi.c00 3 "$work/real/"*
"$samples" "$work/writer"
pack "$work/writer-c00" ACE set.c00 2 "$work/writer/set.c00"
cp "$fixtures/rar/rar5_control_names.rar" "$work/dirdata.rar"
pack "$work/dirdata" RAR dirdata.rar 1 "$work/dirdata.rar"
cp "$fixtures/rar/rar5_solid_set."* "$work/cut/"
truncate -s $(( $(stat -c %s "$work/cut/rar5_solid_set.rar") * 3 / 4 )) "$work/cut/rar5_solid_set.rar"
pack "$work/solid-cut" RAR rar5_solid_set.rar 4 "$work/cut/"*
# A byte of the real archive's stored "42" changed: its one file fails its CRC.
python3 -c 'import sys; d = bytearray(open(sys.argv[1], "rb").read()); d[-1] ^= 1; open(sys.argv[2], "wb").write(d)' \
  "$fixtures/ace/patool-t.ace" "$work/t.ace"
pack "$work/ace-crc" ACE t.ace 1 "$work/t.ace"
# Two stored entries, a byte of the second one's data changed.
"$rar4gen" "$work/two" 'file:first.txt=the first entry is whole' gen:second.bin=40000:5 >/dev/null
printf '\xff' | dd of="$work/two.rar" bs=1 seek=20000 conv=notrunc 2>/dev/null
pack "$work/rar-crc" RAR two.rar 1 "$work/two.rar"

# RAR sets given at a later volume, their first volume left out (RAR 5 and
# RAR 4, ".rNN" and ".partN.rar" names), and one with its first volume
# carried too, which installs whole from it.
mkdir "$work/rar-later" "$work/rar-whole"
for set in "$fixtures/rar/rar5_set" "$fixtures/rar/rar4_stored_set"; do
  cp "$set".r* "$work/rar-later/"
  rm "$work/rar-later/$(basename "$set").rar"
done
pack "$work/rar5-r00" RAR rar5_set.r00 7 "$work/rar-later/rar5_set."*
pack "$work/rar4-r01" RAR rar4_stored_set.r01 10 "$work/rar-later/rar4_stored_set."r0[1-8]
lib="$fixtures/rar-libarchive"
pack "$work/rar4-part2" RAR test_rar_multivolume_multiple_files.part2.rar 6 \
  "$lib"/test_rar_multivolume_multiple_files.part[2-6].rar
pack "$work/rar5-part03" RAR test_read_format_rar5_multiarchive.part03.rar 8 \
  "$lib"/test_read_format_rar5_multiarchive.part0[3-8].rar
cp "$fixtures/rar/rar5_set."* "$work/rar-whole/"
pack "$work/rar5-whole" RAR rar5_set.r00 7 "$work/rar-whole/"*
# A release whose UnRAR.dll is damaged.
head -c 4096 /dev/urandom >"$work/UnRAR.dll"
"$tool" replace "$work/rar5-whole" "$work/UnRAR.dll" -o "$work/rar-nolib"
chmod +x "$work/rar-nolib"

# row NAME EXIT INSTALLER OPTION SAID...: runs INSTALLER with OPTION
# (--unattended into a fresh folder, --check, --list, or plain for
# --unattended --progress=plain), expects EXIT, every SAID (a grep -E
# pattern) on stderr, never a word of success, no raw control byte on
# stderr or stdout, and nothing installed but what a row says.
row() {
  local name=$1 expected=$2 run=$3 option=$4 rc=0
  shift 4
  local target="$work/to-$name"
  case $option in
    --unattended) "$run" --unattended --target "$target" >"$work/out" 2>"$work/err" || rc=$? ;;
    plain) "$run" --unattended --progress=plain --target "$target" >"$work/out" 2>"$work/err" || rc=$? ;;
    *) "$run" "$option" >"$work/out" 2>"$work/err" || rc=$? ;;
  esac
  [ "$rc" = "$expected" ] || fail "$name: $option ended with $rc, not $expected"
  for said in "$@"; do
    grep -qE -- "$said" "$work/err" || fail "$name: stderr lacks /$said/"
  done
  ! grep -qE "Done extracting!|Done testing!|are whole|All Done|^0 entries" "$work/err" "$work/out" ||
    fail "$name: a run that failed said it succeeded"
  # (stdout's plain lines are tab-separated)
  ! LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/err" &&
    ! LC_ALL=C grep -q $'[\x01-\x08\x0b-\x1f\x7f]' "$work/out" ||
    fail "$name: a control byte reached the terminal: $(cat -A "$work/err" "$work/out" | head -n 5)"
  echo "$name $option: ok"
}

first_missing="The archive's first volume $support/unarc-rs-multi\.ace is missing: unarc-rs-multi\.c00, which installer\.ini names \(\[Archive\] FileName\), is the set's volume 2\. The installer may be damaged: download it again\."
row real-c00 1 "$work/real-c00" --unattended "$first_missing"
[ -z "$(ls -A "$work/to-real-c00")" ] || fail "a set without its first volume installed $(ls "$work/to-real-c00")"
row real-c00 1 "$work/real-c00" --check "$first_missing" \
  "^The release archive \"unarc-rs-multi\.c00\" is damaged: its first volume $support/unarc-rs-multi\.ace is missing\. Download the installer again\.$"
row real-c00 1 "$work/real-c00" --list \
  "^The release archive \"unarc-rs-multi\.c00\" cannot be read to its end \(its first volume $support/unarc-rs-multi\.ace is missing\)"
[ ! -s "$work/out" ] || fail "--list of a set without its first volume listed $(cat "$work/out")"
row writer-c00 1 "$work/writer-c00" --unattended "The archive's first volume $support/set\.ace is missing: set\.c00, which"
[ -z "$(ls -A "$work/to-writer-c00")" ] || fail "a set without its first volume installed $(ls "$work/to-writer-c00")"
row writer-c00 1 "$work/writer-c00" --check "is damaged: its first volume $support/set\.ace is missing\."

# rarrow NAME GIVEN FIRST NUMBER: the RAR release NAME given at the volume
# GIVEN of number NUMBER, its first volume FIRST missing, refused in every
# mode naming FIRST, nothing installed, nothing listed.
rarrow() {
  local name=$1 given=$2 first=$3 number=$4
  local said="The archive's first volume $support/$first is missing: $given, which installer\.ini names \(\[Archive\] FileName\), is the set's volume $number\. The installer may be damaged: download it again\.$"
  row "$name" 1 "$work/$name" --unattended "$said"
  [ -z "$(ls -A "$work/to-$name" 2>/dev/null)" ] || fail "$name: a set without its first volume installed"
  row "$name" 1 "$work/$name" --check "$said" \
    "^The release archive \"$given\" is damaged: its first volume $support/$first is missing\. Download the installer again\.$"
  row "$name" 1 "$work/$name" --list \
    "^The release archive \"$given\" cannot be read to its end \(its first volume $support/$first is missing\)"
  [ ! -s "$work/out" ] || fail "$name: --list of a set without its first volume listed $(cat "$work/out")"
}
rarrow rar5-r00 'rar5_set\.r00' 'rar5_set\.rar' 2
rarrow rar4-r01 'rar4_stored_set\.r01' 'rar4_stored_set\.rar' 3
rarrow rar4-part2 'test_rar_multivolume_multiple_files\.part2\.rar' 'test_rar_multivolume_multiple_files\.part1\.rar' 2
rarrow rar5-part03 'test_read_format_rar5_multiarchive\.part03\.rar' 'test_read_format_rar5_multiarchive\.part01\.rar' 3
# Its first volume beside it, a set given at a later volume installs whole.
"$work/rar5-whole" --unattended --target "$work/to-rar5-whole" >/dev/null 2>"$work/err" || fail "rar5-whole did not install"
"$work/rar5-whole" --check >/dev/null 2>"$work/err" || fail "rar5-whole is not whole"
[ "$(find "$work/to-rar5-whole" -type f | wc -l)" -gt 0 ] || fail "rar5-whole installed nothing"
# A damaged library: the listing and the check say it could not be loaded.
row rar-nolib 1 "$work/rar-nolib" --list '\(Unable to load Unrar\.Dll\.\.\. \(.*UnRAR\.dll.*\)\)'
row rar-nolib 1 "$work/rar-nolib" --check \
  '^The release archive "rar5_set\.r00" is damaged: Unable to load Unrar\.Dll\.\.\. \(.*UnRAR\.dll.*\)\. Download'

# The entry a check's summary names is the one its failure's line names.
row solid-cut 1 "$work/solid-cut" --check 'entry "elf-Linux-ARMv7-ls"\)$' \
  '^The release archive "rar5_solid_set\.rar" is damaged \(at the entry "elf-Linux-ARMv7-ls"\): CRC error, data damaged\.'
row ace-crc 1 "$work/ace-crc" --check '^CRC-check error$' \
  '^The release archive "t\.ace" is damaged \(at the entry "t\\t\.txt"\): CRC-check error\. Download the installer again\.$'

# Names with control bytes and invalid UTF-8 (rar5_control_names's), escaped.
row dirdata 1 "$work/dirdata" --list 'cannot be read to its end'
grep -qF '  \x80\x030000000000' "$work/out" || fail "--list does not show the name escaped: $(cat -A "$work/out")"
row dirdata 1 "$work/dirdata" --unattended 'entry "\\x80\\x030000000000.*\\x11.*\\x03\\x03\\x03#'
row dirdata 1 "$work/dirdata" --check 'at the entry "\\x80\\x03'

# --progress=plain: a line for the entry written whole, none for the one
# that failed its CRC and was removed.
row rar-crc 1 "$work/rar-crc" plain 'CRC error, data damaged'
[ "$(cut -f 3 "$work/out")" = first.txt ] || fail "--progress=plain lines: $(cat -A "$work/out")"
[ ! -e "$work/to-rar-crc/second.bin" ] || fail "the damaged entry was left installed"
row ace-crc 1 "$work/ace-crc" plain 'CRC-check error'
[ ! -s "$work/out" ] || fail "--progress=plain printed a line for an entry that failed: $(cat -A "$work/out")"
echo "unattended runs of damaged releases: ok"
