#!/usr/bin/env bash
# installer.sh LINUX_BUILD WINDOWS_BUILD PREFIX: the Windows installer's
# command line under Wine against the Linux build's, on the same demo
# releases: --unattended --target installs the same files byte for byte
# (RAR and ACE), also into a folder named beyond ASCII; --list, --check,
# --help, --version, a start without options and a damaged payload give the
# same texts on stdout and stderr and the same exit codes; an archive
# entry that climbs out of the target stays inside it, and the names Windows
# would store as something else are refused; Ctrl+C during the copy of the
# support files and mid-run ends with 130; and no support file
# is left in the temporary folder's Installer\ (the other Windows tests
# running beside this one keep their own folders in the temporary folder).
set -euo pipefail
linux=$1 windows=$2
export INSTALLER_WINE_PREFIX=$3
here=$(dirname "${BASH_SOURCE[0]}")
source "$here/wine-env.sh"
"$here/wine-prefix.sh" >/dev/null
work=$(mktemp -d)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  for f in "$work"/*.err; do [ -s "$f" ] && sed "s|^|  $(basename "$f"): |" "$f" >&2; done
  exit 1
}
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
wine_temp=$(wine cmd /c echo %TEMP% 2>/dev/null | tr -d '\r')
wine_temp_unix=$(winepath -u "$wine_temp" 2>/dev/null)
[ -d "$wine_temp_unix" ] || fail "Wine's temporary folder $wine_temp is not at $wine_temp_unix"

# run NAME PROGRAM ARGS...: stdout, stderr and the exit code into
# $work/NAME.{out,err,rc}; the installer's own name is written as
# "installer" in both, and the targets as TARGET.
run() {
  local name=$1 rc=0
  shift
  "$@" >"$work/$name.out" 2>"$work/$name.err" </dev/null || rc=$?
  echo "$rc" >"$work/$name.rc"
  sed -i -e 's/installer-ace\.exe/installer-ace/g; s/installer\.exe/installer/g' \
    -e "s|$work/[a-z-]*target|TARGET|g" "$work/$name.out" "$work/$name.err"
}
# same NAME ARGS...: the Linux and the Windows installer of $release agree.
same() {
  local name=$1
  shift
  run "$name.linux" "$linux/$release" "$@"
  run "$name.windows" wine "$windows/$release.exe" "$@"
  for part in rc out err; do
    cmp -s "$work/$name.linux.$part" "$work/$name.windows.$part" ||
      fail "$release $*: the ${part} differs: $(diff "$work/$name.linux.$part" "$work/$name.windows.$part" | head -20)"
  done
  left=$(find "$wine_temp_unix/Installer" -mindepth 1 2>/dev/null)
  [ -z "$left" ] || fail "$release $*: support files left behind: $left"
}

for release in installer installer-ace; do
  rm -rf "$work/linux-target" "$work/windows-target"
  run linux-install "$linux/$release" --unattended --target "$work/linux-target"
  run windows-install wine "$windows/$release.exe" --unattended --target "$work/windows-target"
  [ "$(cat "$work/linux-install.rc")" = 0 ] || fail "$release: the Linux install failed"
  [ "$(cat "$work/windows-install.rc")" = 0 ] || fail "$release: the Windows install failed"
  cmp -s "$work/linux-install.err" "$work/windows-install.err" || fail "$release: the installs' reports differ"
  diff -r "$work/linux-target" "$work/windows-target" || fail "$release: the installed files differ"
  [ -n "$(ls "$work/windows-target")" ] || fail "$release: nothing was installed"
  echo "$release --unattended: the same files as on Linux: ok"
  # A target named with a letter beyond ASCII, given as "." and ".." would
  # lead there: Wine hands the name over in the system code page, and the
  # folder made is the one named.
  if [ "$release" = installer-ace ]; then
    rm -rf "$work/ziel"*
    LC_ALL=C.UTF-8 run accented wine "$windows/$release.exe" --unattended --target "$work/zielä/x/../y/."
    [ "$(cat "$work/accented.rc")" = 0 ] || fail "$release: the install into \"zielä\" ended with $(cat "$work/accented.rc")"
    diff -r "$work/linux-target" "$work/zielä/y" || fail "$release: the install into \"zielä/y\" differs"
    [ "$(ls "$work/zielä")" = y ] || fail "$release: \"zielä\" holds $(ls "$work/zielä")"
    echo "$release --unattended into a folder named beyond ASCII: ok"
  fi

  same list --list
  same check --check
  same help --help
  same version --version
  same wrong --target
  echo "$release --list, --check, --help, --version, wrong usage: the same texts and exit codes: ok"

  run bare wine "$windows/$release.exe"
  [ "$(cat "$work/bare.rc")" = 2 ] || fail "$release without options ended with $(cat "$work/bare.rc"), not 2"
  grep -qF "installs only from the command line: installer-ace --unattended --target FOLDER" "$work/bare.err" ||
    grep -qF "installs only from the command line: installer --unattended --target FOLDER" "$work/bare.err" ||
    fail "$release without options does not say how to install"
  echo "$release without options: one sentence and exit code 2: ok"
done

# A damaged payload: one byte of the release data changed, and the trailer
# cut off, in copies of both installers.
release=installer-ace
for damage in byte trailer; do
  for side in linux windows; do
    src=$linux/installer-ace
    [ $side = windows ] && src=$windows/installer-ace.exe
    copy="$work/damaged-$side/installer-ace"
    [ $side = windows ] && copy="$copy.exe"
    mkdir -p "$(dirname "$copy")"
    cp "$src" "$copy"
    size=$(stat -c %s "$copy")
    if [ $damage = byte ]; then
      printf '\x5a' | dd of="$copy" bs=1 seek=$((size - 4096)) conv=notrunc status=none
    else
      truncate -s $((size - 7)) "$copy"
    fi
  done
  run "damaged-$damage.linux" "$work/damaged-linux/installer-ace" --list
  run "damaged-$damage.windows" wine "$work/damaged-windows/installer-ace.exe" --list
  for side in linux windows; do
    sed -i -e 's|"[^"]*installer-ace"|"INSTALLER"|' "$work/damaged-$damage.$side.err"
  done
  for part in rc out err; do
    cmp -s "$work/damaged-$damage.linux.$part" "$work/damaged-$damage.windows.$part" ||
      fail "a payload damaged ($damage): the $part differs: $(diff "$work/damaged-$damage.linux.$part" "$work/damaged-$damage.windows.$part")"
  done
  [ "$(cat "$work/damaged-$damage.windows.rc")" = 1 ] || fail "a damaged payload ($damage) was not refused"
done
echo "a damaged payload: refused with the same sentence and exit code: ok"

# An entry named ..\escaped.txt: written inside the target or refused, never
# beside it, and the same on both.
mkdir "$work/evil"
"$linux/ace_writer_samples" "$work/evil" >/dev/null
# pack BASE OUT [ARCHIVE [TYPE]]: BASE with the one-volume release ARCHIVE
# of $work/evil/ (evil.ace unless named; ACE unless TYPE says RAR).
pack() {
  local base=$1 out=$2 archive=${3:-evil.ace} type=${4:-ACE}
  rm -rf "$work/ini" && mkdir "$work/ini"
  "$linux/installer-files" extract "$base" "$work/ini" installer.ini >/dev/null
  sed -i -e "s/^Type=.*/Type=$type\r/" -e "s/^FileName=.*/FileName=$archive\r/" -e 's/^Disks=.*/Disks=1\r/' \
    "$work/ini/installer.ini"
  "$linux/installer-files" replace "$base" "$work/ini/installer.ini" -o "$out.ini"
  "$linux/installer-files" add "$out.ini" "$work/evil/$archive" -o "$out"
  rm "$out.ini"
  chmod +x "$out"
}
mkdir -p "$work/evil-linux" "$work/evil-windows"
pack "$linux/installer-base" "$work/evil-linux/installer-ace"
pack "$windows/installer-base.exe" "$work/evil-windows/installer-ace.exe"
mkdir -p "$work/climb/linux-target" "$work/climb/windows-target"
run evil.linux "$work/evil-linux/installer-ace" --unattended --target "$work/climb/linux-target"
run evil.windows wine "$work/evil-windows/installer-ace.exe" --unattended --target "$work/climb/windows-target"
[ "$(cat "$work/evil.linux.rc")" = "$(cat "$work/evil.windows.rc")" ] || fail "the climbing entry: the exit codes differ"
[ ! -e "$work/climb/escaped.txt" ] || fail "an entry climbed out of the target"
diff -r "$work/climb/linux-target" "$work/climb/windows-target" || fail "the climbing entry: the installed files differ"
[ -f "$work/climb/windows-target/inside.txt" ] || fail "the entry inside the target was not installed"
echo "an entry climbing out of the target stays inside it: ok"

# Names Windows would store as something else: refused there, each said, and
# only the name it stores as given is written (no device opened, no name
# cut short, no stream added to inside.txt).
pack "$windows/installer-base.exe" "$work/evil-windows/names.exe" windows-names.ace
mkdir -p "$work/names/target"
run names wine "$work/evil-windows/names.exe" --unattended --target "$work/names/target"
[ "$(cat "$work/names.rc")" = 1 ] || fail "names Windows changes: the install ended with $(cat "$work/names.rc"), not 1"
[ "$(ls -A "$work/names/target")" = inside.txt ] || fail "names Windows changes: $(ls -A "$work/names/target") were written"
[ "$(cat "$work/names/target/inside.txt")" = in ] || fail "names Windows changes: inside.txt is not as stored"
for name in CON aux.txt 'trailing. ' inside.txt:stream; do
  grep -qF "$name" "$work/names.err" || fail "names Windows changes: \"$name\" is not named"
done
echo "names Windows would change are refused, each named: ok"

# The same through the RAR library, one hostile name an archive (a RAR run
# ends at its first failed entry), after an entry stored as given.
n=0
for name in '..\escaped.txt' '../escaped.txt' CON 'aux.txt' 'trailing. ' 'inside.txt:stream'; do
  n=$((n + 1))
  "$linux/rar4gen" "$work/evil/evil$n" 'file:inside.txt=in' "file:$name=hostile" >/dev/null
  pack "$windows/installer-base.exe" "$work/evil-windows/evil$n.exe" "evil$n.rar" RAR
  rm -rf "$work/climb-rar" && mkdir -p "$work/climb-rar/target"
  run evil-rar wine "$work/evil-windows/evil$n.exe" --unattended --target "$work/climb-rar/target"
  [ "$(cat "$work/evil-rar.rc")" = 1 ] || fail "the RAR entry \"$name\": the install ended with $(cat "$work/evil-rar.rc"), not 1"
  [ "$(ls -A "$work/climb-rar")" = target ] || fail "the RAR entry \"$name\": $(ls -A "$work/climb-rar") beside the target"
  [ "$(ls -A "$work/climb-rar/target")" = inside.txt ] ||
    fail "the RAR entry \"$name\": $(ls -A "$work/climb-rar/target") were written"
  [ "$(cat "$work/climb-rar/target/inside.txt")" = in ] || fail "the RAR entry \"$name\": inside.txt is not as stored"
done
echo "hostile RAR names stay inside the target or are refused: ok"

# Ctrl+C (Wine turns SIGINT into the console's Ctrl+C event) while a large
# stored file is copied into the support folder: the copy stops between two
# pieces, nothing is left in the temporary folder, the code is 130.
truncate -s 512M "$work/large.bin"
"$linux/installer-files" add "$windows/installer-ace.exe" "$work/large.bin" -o "$work/large.exe"
wine "$work/large.exe" --unattended --target "$work/to-large" 2>"$work/large.err" &
pid=$!
deadline=$((SECONDS + 60))
until temp=$(compgen -G "$wine_temp_unix/Installer/*/.large.bin.*") || [ $SECONDS -gt $deadline ]; do :; done
[ -n "$temp" ] || { kill "$pid"; fail "the large file was never copied"; }
kill -s INT "$pid"
rc=0
wait "$pid" || rc=$?
[ "$rc" = 130 ] || fail "Ctrl+C during the copy gave $rc, not 130"
left=$(find "$wine_temp_unix/Installer" -mindepth 1 2>/dev/null)
[ -z "$left" ] || fail "support files left after Ctrl+C: $left"
[ -z "$(ls -A "$work/to-large" 2>/dev/null)" ] || fail "Ctrl+C during the copy: files were installed"
echo "Ctrl+C during the copy of a large stored file: ok"

# Ctrl+C mid-run: stderr is a pipe the test stops reading after the first
# progress line, and the progress of 3000 entries with long names is far
# more than a pipe holds, so the run cannot end before the event is there.
# It ends with 130 and the same sentence as on Linux, every file installed
# so far whole.
long=a-file-name-long-enough-that-the-progress-lines-overfill-the-pipe
entries=()
for i in $(seq 3000); do entries+=("file:$long-$i.txt=content of file $i"); done
"$linux/rar4gen" "$work/evil/many" "${entries[@]}" >/dev/null
pack "$windows/installer-base.exe" "$work/evil-windows/many.exe" many.rar RAR
mkfifo "$work/progress"
mkdir "$work/to-many"
wine "$work/evil-windows/many.exe" --unattended --target "$work/to-many" 2>"$work/progress" &
pid=$!
exec 3<"$work/progress"
read -r first <&3
kill -s INT "$pid"
cat <&3 >"$work/many.err"
exec 3<&-
rc=0
wait "$pid" || rc=$?
[ "$rc" = 130 ] || fail "Ctrl+C mid-run gave $rc, not 130 (first line: $first)"
installed=$(find "$work/to-many" -type f | wc -l)
[ "$installed" -lt 3000 ] || fail "Ctrl+C did not stop the run"
were="files were"
[ "$installed" = 1 ] && were="file was"
target=$(winepath -w "$work/to-many" 2>/dev/null)
grep -qF "Stopped by SIGINT: $installed $were installed into \"$target\"; a file being written when the run stopped was removed, so none is left half-written." "$work/many.err" ||
  fail "Ctrl+C mid-run: no closing sentence: $(tail -n 2 "$work/many.err")"
for f in "$work/to-many"/*; do
  [ -e "$f" ] || continue
  i=${f##*-}; i=${i%.txt}
  [ "$(cat "$f")" = "content of file $i" ] || fail "Ctrl+C mid-run: half-written file $f"
done
left=$(find "$wine_temp_unix/Installer" -mindepth 1 2>/dev/null)
[ -z "$left" ] || fail "support files left after Ctrl+C mid-run: $left"
echo "Ctrl+C mid-run: ok ($installed of 3000 files)"
