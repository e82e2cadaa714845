#!/usr/bin/env bash
# The installer without windows: a RAR and an ACE release installed with
# --unattended into a folder and compared byte for byte, without a display;
# a missing volume, wrong usage, an unsafe support folder, a target too
# small and Ctrl-C or SIGTERM mid-run, each with its exit code and sentence;
# and no support file left behind.
set -euo pipefail
installer=$1
tool=$2
rar4gen=$3
samples=$4
work=$(mktemp -d)
small="$work/small"
cleanup() {
  mountpoint -q "$small" 2>/dev/null && umount "$small"
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$work/err" ] && sed 's/^/  stderr: /' "$work/err" >&2; exit 1; }

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
unset DISPLAY WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb   # a window would fail without a display

# pack OUT TYPE NAME FILE...: the installer carrying the release FILEs, with
# installer.ini naming the archive NAME of type TYPE and as many volumes as
# FILEs are given (or $disks).
pack() {
  local out=$1 type=$2 name=$3
  shift 3
  rm -f "$work/installer.ini"
  "$tool" extract "$installer" "$work" installer.ini >/dev/null
  sed -i -e "s/^Type=.*/Type=$type\r/" -e "s/^FileName=.*/FileName=$name\r/" -e "s/^Disks=.*/Disks=${disks:-$#}\r/" \
    "$work/installer.ini"
  "$tool" replace "$installer" "$work/installer.ini" -o "$out.ini"
  "$tool" add "$out.ini" "$@" -o "$out"
  rm "$out.ini"
  chmod +x "$out"
}

# run EXPECTED-CODE COMMAND...: stderr into $work/err.
run() {
  local expected=$1 rc=0
  shift
  "$@" 2>"$work/err" >"$work/out" || rc=$?
  [ "$rc" = "$expected" ] || fail "$* ended with $rc, not $expected"
  local left
  # (A file in the place of the Installer folder is a test's own.)
  left=$(find "$XDG_RUNTIME_DIR" ${TMPDIR:+"$TMPDIR"} -type f ! -path "$XDG_RUNTIME_DIR/Installer")
  [ -z "$left" ] || fail "support files left behind: $left"
}
said() { grep -qF -- "$1" "$work/err" || fail "stderr lacks \"$1\""; }

# --- a RAR volume set
mkdir "$work/rar"
"$rar4gen" --volume-size 45K "$work/rar/Demo Release" \
  dir:docs 'file:docs/readme.txt=Read me first' 'file:empty.txt=' gen:data.bin=250000:7 >"$work/volumes"
mapfile -t volumes <"$work/volumes"
[ "${#volumes[@]}" = 6 ] || fail "expected 6 volumes"
"$rar4gen" "$work/expect" gen:data.bin=250000:7 >/dev/null
mkdir "$work/x" && (cd "$work/x" && bsdtar -xf "$work/expect.rar")
pack "$work/rar-installer" RAR '"Demo Release.part1.rar"' "${volumes[@]}"

mkdir "$work/to-rar"
run 0 "$work/rar-installer" --unattended --target "$work/to-rar"
[ "$(cat "$work/to-rar/docs/readme.txt")" = "Read me first" ] || fail "readme.txt differs"
[ -f "$work/to-rar/empty.txt" ] && [ ! -s "$work/to-rar/empty.txt" ] || fail "empty.txt"
cmp "$work/to-rar/data.bin" "$work/x/data.bin" || fail "data.bin differs"
said "End of archive, All Done !"
said "data.bin  100%"
[ "$(grep -c $'\r' "$work/err" || true)" = 0 ] || fail "carriage returns on a stderr that is no terminal"
echo "unattended RAR install: ok"

# Again into the same folder, over a file of the user's: nobody is asked,
# and each file already there is named before it is replaced.
echo "the user's own words" >"$work/to-rar/empty.txt"
run 0 "$work/rar-installer" --unattended --target "$work/to-rar"
said "\"$work/to-rar/empty.txt\" is already there and is replaced."
said "\"$work/to-rar/docs/readme.txt\" is already there and is replaced."
[ ! -s "$work/to-rar/empty.txt" ] || fail "empty.txt was not replaced"
echo "unattended RAR install over existing files: ok"

# A file where the release has its docs folder would stop the run half-way:
# it is said before anything is written, naming the path.
mkdir "$work/to-blocked"
echo "the user's file" >"$work/to-blocked/docs"
run 1 "$work/rar-installer" --unattended --target "$work/to-blocked"
said "\"$work/to-blocked/docs\" is a file where the release has a folder"
said "give another --target."
[ "$(ls -A "$work/to-blocked")" = docs ] || fail "written before the check: $(ls -A "$work/to-blocked")"
echo "unattended RAR install into a folder in the way: ok"

# On a terminal the progress is one line, rewritten in place.
mkdir "$work/to-tty"
script -qec "$work/rar-installer --unattended --target $work/to-tty" /dev/null >"$work/tty" || fail "run on a terminal"
grep -qF $'\r\033[Kdata.bin  100%' "$work/tty" || fail "no progress line rewritten in place: $(od -c "$work/tty" | head)"
cmp "$work/to-tty/data.bin" "$work/x/data.bin" || fail "data.bin differs after a run on a terminal"

# A volume missing from the middle of the set.
pack "$work/rar-broken" RAR '"Demo Release.part1.rar"' "${volumes[0]}" "${volumes[1]}" "${volumes[3]}" \
  "${volumes[4]}" "${volumes[5]}"
mkdir "$work/to-broken"
run 1 "$work/rar-broken" --unattended --target "$work/to-broken"
said "File open error"
echo "unattended RAR install with a missing volume: ok"

# One byte flipped in the stored data, within the last volume's copy of
# data.bin: the damage is told before anything is installed, not found by
# the archive's own checksum once the other files are in place.
python3 - "$work/rar-installer" "${volumes[5]}" "$work/rar-damaged" <<'PY'
import sys
installer = bytearray(open(sys.argv[1], "rb").read())
volume = open(sys.argv[2], "rb").read()
at = installer.index(volume) + len(volume) - 2000
installer[at] ^= 0xFF
open(sys.argv[3], "wb").write(installer)
PY
chmod +x "$work/rar-damaged"
mkdir "$work/to-damaged"
run 1 "$work/rar-damaged" --unattended --target "$work/to-damaged"
said "is damaged: its installation data fails its checksum."
[ -z "$(ls -A "$work/to-damaged")" ] || fail "installed from a damaged installer: $(ls -A "$work/to-damaged")"
echo "unattended install from a damaged installer: ok"

# A volume cut short: the line names the entry and the volumes where the
# run broke off (the window's box keeps the bare text).
head -c 20000 "${volumes[2]}" >"$work/cut.part3.rar"
mkdir "$work/cut" && cp "${volumes[@]}" "$work/cut/" && cp "$work/cut.part3.rar" "$work/cut/Demo Release.part3.rar"
pack "$work/rar-cut" RAR '"Demo Release.part1.rar"' "$work/cut/"*.rar
mkdir "$work/to-cut"
run 1 "$work/rar-cut" --unattended --target "$work/to-cut"
grep -F '(volume "Demo Release.part4.rar", after "Demo Release.part3.rar", entry "data.bin")' "$work/err" >/dev/null ||
  fail "the failure does not name the cut volume and the entry"
echo "unattended RAR install with a volume cut short: ok"

# --- an ACE volume set with an encrypted entry and its password
mkdir "$work/ace"
"$samples" "$work/ace"
printf 'open-ace-sesame-4711\n' >"$work/password"
pack "$work/ace-nopw" ACE set.ace "$work/ace/"set.*
"$tool" set "$work/ace-nopw" frmInstall ArchivePassword "$work/password" -o "$work/ace-installer"
mkdir "$work/to-ace"
run 0 "$work/ace-installer" --unattended --target "$work/to-ace"
diff -r "$work/ace/expected" "$work/to-ace" || fail "installed ACE files differ"
said "Done extracting!"
said "It will be extracted with the archive's password. Go on? Yes"
echo "unattended ACE install: ok"

# The set's second volume missing.
pack "$work/ace-broken" ACE set.ace "$work/ace/set.ace"
"$tool" set "$work/ace-broken" frmInstall ArchivePassword "$work/password" -o "$work/ace-broken-pw"
mkdir "$work/to-ace-broken"
run 1 "$work/ace-broken-pw" --unattended --target "$work/to-ace-broken"
said "could not open archive $XDG_RUNTIME_DIR/Installer/"
! grep -qF /proc/self/fd/ "$work/err" || fail "a message names the support folder by the handle held on it"
said "Aborting extraction!"
echo "unattended ACE install with a missing volume: ok"

# The set whole as far as it goes, but installer.ini names a third volume:
# no ACE header marks a set's last volume, so only the count shows it short.
disks=3 pack "$work/ace-short" ACE set.ace "$work/ace/"set.*
"$tool" set "$work/ace-short" frmInstall ArchivePassword "$work/password" -o "$work/ace-short-pw"
run 1 "$work/ace-short-pw" --unattended --target "$work/to-ace-short"
said "The archive's volume $XDG_RUNTIME_DIR/Installer/"
said "/set.c01 is missing, one of the 3 that installer.ini names ([Genaral] Disks): the installer may be damaged, download it again."
said "Aborting extraction!"
! grep -qF "Done extracting!" "$work/err" || fail "a set short of its last volume was done"
echo "unattended ACE install of a set short of its last volume: ok"

# Again into the same folder: every file exists and is overwritten.
run 0 "$work/ace-installer" --unattended --target "$work/to-ace"
said "overwrite existing file"
said "\"$work/to-ace/docs/hidden.txt\" is already there and is replaced."
diff -r "$work/ace/expected" "$work/to-ace" || fail "ACE files differ after overwriting"

# Without the password the encrypted entry is skipped, and that is a failure.
mkdir "$work/to-nopw"
run 1 "$work/ace-nopw" --unattended --target "$work/to-nopw"
said "encrypted entry was not installed"
[ ! -e "$work/to-nopw/docs/hidden.txt" ] || fail "encrypted entry written without its password"
echo "unattended ACE install without the password: ok"

# A damaged library: the line says the installer's sentence, then why the
# loader refused the file, by its real path; no volume was read, so none is
# named. UnRAR.dll cut short; UNACEV2.DLL a real library with none of the
# ACE entry points (UnRAR.dll under its name).
mkdir "$work/libraries"
"$tool" extract "$work/rar-installer" "$work/libraries" UnRAR.dll >/dev/null
mkdir "$work/libraries/cut" "$work/libraries/swapped"
head -c 4096 "$work/libraries/UnRAR.dll" >"$work/libraries/cut/UnRAR.dll"
cp "$work/libraries/UnRAR.dll" "$work/libraries/swapped/UNACEV2.DLL"
"$tool" replace "$work/rar-installer" "$work/libraries/cut/UnRAR.dll" -o "$work/rar-cut-library" >/dev/null
"$tool" replace "$work/ace-installer" "$work/libraries/swapped/UNACEV2.DLL" -o "$work/ace-swapped-library" >/dev/null
chmod +x "$work/rar-cut-library" "$work/ace-swapped-library"
library_case() {
  local installer=$1 sentence=$2 file=$3 reason=$4 line
  run 1 "$installer" --unattended --target "$work/to-bad-library"
  line=$(grep -F -- "$sentence (" "$work/err") || fail "no line \"$sentence (...)\""
  [[ "$line" == *"$sentence ($XDG_RUNTIME_DIR/Installer/"*"/$file"*"$reason"*")" ]] ||
    fail "the line does not name the library by its path and say why: $line"
  ! grep -qF /proc/self/fd/ "$work/err" || fail "a message names the support folder by the handle held on it"
  ! grep -qF volume <<<"$line" || fail "the line names a volume, though none was read: $line"
  [ -z "$(ls -A "$work/to-bad-library" 2>/dev/null)" ] || fail "installed without its library"
}
library_case "$work/rar-cut-library" "Unable to load Unrar.Dll..." UnRAR.dll ": "
library_case "$work/ace-swapped-library" "Unable to load unace2.dll!" UNACEV2.DLL \
  " lacks the entry points ACEInitDll, ACEReadArchiveData, ACEList, ACETest, ACEExtract"
echo "unattended installs with a damaged library: ok"

# The support folder gets the checks of a start with windows, and their
# sentences go to stderr. An Installer folder that cannot be trusted (one
# others can write to, a link, a file, another user's) is passed over as a
# full one is, with a line naming it and why: the next temporary folder
# ($TMPDIR here) takes the support files. That none is usable at all is the
# storage tests' case (the system's /tmp is always a candidate).
export TMPDIR="$work/tmp"
mkdir -m 0700 "$TMPDIR"
untrusted_case() {
  local why=$1
  mkdir -p "$work/to-untrusted"
  run 0 "$work/rar-installer" --unattended --target "$work/to-untrusted"
  said "The installer passes over the temporary folder \"$XDG_RUNTIME_DIR/\""
  said "$why"
  cmp "$work/to-untrusted/data.bin" "$work/x/data.bin" || fail "not installed past an Installer folder that $why"
  [ -z "$(find "$TMPDIR" -type f)" ] || fail "support files left in $TMPDIR"
  [ -z "$(ls -A "$TMPDIR/Installer")" ] || fail "a support folder left in $TMPDIR/Installer"
  rm -rf "$work/to-untrusted" "$XDG_RUNTIME_DIR/Installer"
  mkdir -m 0700 "$XDG_RUNTIME_DIR/Installer"
}
chmod 0777 "$XDG_RUNTIME_DIR/Installer"
untrusted_case "can be written by other users"
rmdir "$XDG_RUNTIME_DIR/Installer" && mkdir -m 0700 "$work/elsewhere" && ln -s "$work/elsewhere" "$XDG_RUNTIME_DIR/Installer"
untrusted_case "is a symbolic link"
rmdir "$XDG_RUNTIME_DIR/Installer" && touch "$XDG_RUNTIME_DIR/Installer"
untrusted_case "is not a folder"
if [ "$(id -u)" = 0 ]; then
  chown 65534 "$XDG_RUNTIME_DIR/Installer"
  untrusted_case "belongs to another user"
fi
unset TMPDIR
echo "unattended install passing over an Installer folder it cannot trust: ok"

# --- wrong usage: 2, what is wrong, and the usage
usage_case() {
  local why=$1
  shift
  run 2 "$@"
  said "$why"
  said "Usage:"
}
usage_case "Unknown option --frobnicate" "$work/rar-installer" --unattended --target "$work/to-rar" --frobnicate
usage_case "--unattended needs --target" "$work/rar-installer" --unattended
usage_case "--target needs the folder" "$work/rar-installer" --unattended --target
usage_case "Unexpected argument" "$work/rar-installer" --unattended --target "$work/to-rar" extra
usage_case "add --unattended" "$work/rar-installer" --target "$work/to-rar"
usage_case "--list installs nothing: leave out --unattended and --target." "$work/rar-installer" --list --target "$work/x"
usage_case "--check installs nothing: leave out --unattended and --target." "$work/rar-installer" --check --target="$work/x"
run 0 "$work/rar-installer" --help
grep -q "Exit codes" "$work/out" || fail "--help prints no usage"
echo "unattended usage: ok"

# Without --unattended there is no display to open the windows on: a
# sentence with the way to install without windows, not Qt's abort.
run 1 "$work/rar-installer"
said "The installer cannot open its windows: no display could be reached (DISPLAY=\"\""
said "rar-installer --unattended --target FOLDER"
echo "no display: ok"

# --- the target folder: made with its parents, as mkdir -p does; an
# existing file, or a folder that cannot be made, is a failure (1) with a
# sentence, before anything is written.
run 0 "$work/rar-installer" --unattended --target "$work/new/deeper/target"
cmp "$work/new/deeper/target/data.bin" "$work/x/data.bin" || fail "not installed into a target made for it"
printf 'a file' >"$work/a-file"
target_case() {
  local why=$1 target=$2
  run 1 "$work/rar-installer" --unattended --target "$target"
  said "$why"
  said "$target"
  [ "$(cat "$work/a-file")" = "a file" ] || fail "the file in the target's place was changed"
}
target_case "is not a folder" "$work/a-file"
target_case "cannot be created" "$work/a-file/sub"
echo "unattended target folders: ok"

# --- --version, --list, --check, --quiet, --progress=plain
run 0 "$work/rar-installer" --version
grep -qE "^Maltrev's Installer [0-9]+\.[0-9]+\.[0-9]+$" "$work/out" || fail "--version printed $(cat "$work/out")"
for option in --version --list --check --quiet --progress=plain; do
  "$work/rar-installer" --help | grep -qF -- "$option" || fail "--help does not describe $option"
done

# --list: every entry with its size, from the archive's headers, through
# the same libraries; nothing stays written.
run 0 "$work/rar-installer" --list
grep -qxE ' +250000  data\.bin' "$work/out" || fail "--list lacks data.bin: $(cat "$work/out")"
grep -qxE ' +13  docs/readme\.txt' "$work/out" || fail "--list lacks docs/readme.txt"
grep -qxE ' +0  docs/' "$work/out" || fail "--list lacks the folder docs/"
[ "$(tail -n 1 "$work/out")" = "4 entries, 250013 bytes" ] || fail "--list ends with $(tail -n 1 "$work/out")"
run 0 "$work/ace-installer" --list
for f in $(cd "$work/ace/expected" && find . -type f | sed 's|^\./||'); do
  grep -qE "^ +$(stat -c %s "$work/ace/expected/$f")  $f\$" "$work/out" || fail "ACE --list lacks $f: $(cat "$work/out")"
done
run 1 "$work/rar-broken" --list
said "cannot be read to its end"
echo "unattended --list: ok"

# --check: the payload and every entry of the release, nothing written.
run 0 "$work/rar-installer" --check
said "are whole"
run 0 "$work/ace-installer" --check
said "are whole"
run 0 "$work/ace-installer" --check --quiet
[ ! -s "$work/err" ] || fail "--check --quiet said: $(cat "$work/err")"
# A byte of the archive's data changed, packed afresh (a whole payload).
cp "$work/expect.rar" "$work/damaged.rar"
printf '\xff' | dd of="$work/damaged.rar" bs=1 seek=100000 conv=notrunc 2>/dev/null
pack "$work/damaged-installer" RAR damaged.rar "$work/damaged.rar"
run 1 "$work/damaged-installer" --check
said "The release archive \"damaged.rar\" is damaged (at the entry \"data.bin\")"
run 1 "$work/damaged-installer" --check --quiet
said "The release archive \"damaged.rar\" is damaged (at the entry \"data.bin\")"
# A byte of the installer's own payload changed.
cp "$work/rar-installer" "$work/bad-payload"
size=$(stat -c %s "$work/bad-payload")
printf '\x00' | dd of="$work/bad-payload" bs=1 seek=$((size - 20000)) conv=notrunc 2>/dev/null
cmp -s "$work/bad-payload" "$work/rar-installer" && printf '\x01' | dd of="$work/bad-payload" bs=1 seek=$((size - 20000)) conv=notrunc 2>/dev/null
run 1 "$work/bad-payload" --check
said "damaged"
echo "unattended --check: ok"

# --quiet: nothing on stderr when all goes well; a failure still says why.
rm -rf "$work/to-quiet"
run 0 "$work/rar-installer" --unattended --quiet --target "$work/to-quiet"
[ ! -s "$work/err" ] || fail "--quiet said: $(cat "$work/err")"
cmp "$work/to-quiet/data.bin" "$work/x/data.bin" || fail "--quiet did not install"
run 1 "$work/rar-broken" --unattended --quiet --target "$work/to-quiet-broken"
said "File open error"
usage_case "cannot be combined" "$work/rar-installer" --unattended --quiet --progress=plain --target "$work/x"
usage_case "Unknown progress style" "$work/rar-installer" --unattended --progress=json --target "$work/x"
echo "unattended --quiet: ok"

# --progress=plain: one line per entry on stdout: percent, bytes, name.
run 0 "$work/rar-installer" --unattended --progress=plain --target "$work/to-plain"
awk -F '\t' 'NF != 3 || $1 !~ /^[0-9]+$/ || $2 !~ /^[0-9]+$/ { exit 1 }' "$work/out" ||
  fail "--progress=plain printed lines of another shape: $(cat -A "$work/out")"
[ "$(cut -f 3 "$work/out" | paste -sd ' ')" = "docs/readme.txt data.bin" ] || fail "--progress=plain entries: $(cat "$work/out")"
[ "$(tail -n 1 "$work/out")" = "$(printf '100\t250013\tdata.bin')" ] || fail "--progress=plain ends with $(tail -n 1 "$work/out")"
! grep -q 'data.bin  ' "$work/err" || fail "--progress=plain also wrote the progress line on stderr"
said "End of archive, All Done !"
echo "unattended --progress=plain: ok"

# --- a signal while a large stored file is being copied out acts between
# two pieces of the copy: the copy stops at once (the file being written
# grows no further), what was written is removed, and the code is 130.
truncate -s 512M "$work/large.bin"
"$tool" add "$work/rar-installer" "$work/large.bin" -o "$work/large-installer"
stop_copy() {
  local sig=$1 pid temp="" rc=0 stopped grown=0 size
  "$work/large-installer" --unattended --target "$work/to-large" 2>"$work/err" &
  pid=$!
  local deadline=$((SECONDS + 60))
  until temp=$(compgen -G "$XDG_RUNTIME_DIR/Installer/*/.large.bin.*") || [ $SECONDS -gt $deadline ]; do :; done
  kill -s STOP "$pid"
  [ -n "$temp" ] || { kill -s CONT "$pid"; fail "the large file was never copied"; }
  stopped=$(stat -c %s "$temp" 2>/dev/null || echo 0)
  local start=$SECONDS
  kill -s "$sig" "$pid"
  kill -s CONT "$pid"
  # The largest size the file reaches before it is removed.
  while kill -0 "$pid" 2>/dev/null; do
    size=$(stat -c %s "$temp" 2>/dev/null || echo 0)
    [ "$size" -gt "$grown" ] && grown=$size
  done
  wait "$pid" || rc=$?
  [ "$rc" = 130 ] || fail "SIG$sig during the copy gave $rc, not 130: $(cat "$work/err")"
  # One piece (256 KiB) may still be written after the signal.
  [ "$grown" -le $((stopped + (1 << 20))) ] ||
    fail "SIG$sig at $stopped bytes: the copy went on to $grown bytes"
  [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] || fail "support files left after SIG$sig during the copy"
  ! grep -q 'could not write' "$work/err" || fail "SIG$sig during the copy was reported as a failure: $(cat "$work/err")"
  echo "SIG$sig during the copy of a large stored file: ok (stopped at $stopped bytes, ended within $((SECONDS - start)) s)"
}
stop_copy INT
stop_copy TERM

# --- Ctrl-C or SIGTERM mid-run: stderr is a pipe the test stops reading
# after the first progress line; the progress of 3000 entries with long
# names is far more than a pipe holds, so the run cannot end before the
# signal is there.
long=a-file-name-long-enough-that-the-progress-lines-overfill-the-pipe
entries=()
for i in $(seq 3000); do entries+=("file:$long-$i.txt=content of file $i"); done
"$rar4gen" "$work/many" "${entries[@]}" >/dev/null
pack "$work/many-installer" RAR many.rar "$work/many.rar"
mkfifo "$work/progress"
# stop_with SIGNAL: the exit code is 128 + its number, and every file
# installed so far is whole.
stop_with() {
  local sig=$1 target="$work/to-many-$1" rc=0
  mkdir "$target"
  "$work/many-installer" --unattended --target "$target" 2>"$work/progress" &
  local pid=$!
  exec 3<"$work/progress"
  read -r first <&3
  kill -s "$sig" "$pid"
  cat <&3 >"$work/err"
  exec 3<&-
  wait "$pid" || rc=$?
  [ "$rc" = 130 ] || fail "SIG$sig gave $rc, not 130 (first line: $first)"
  installed=$(find "$target" -type f | wc -l)
  local were="files were"
  [ "$installed" = 1 ] && were="file was"
  said "Stopped by SIG$sig: $installed $were installed into \"$target\"; a file being written when the run stopped was removed, so none is left half-written."
  [ "$installed" -lt 3000 ] || fail "SIG$sig did not stop the run"
  for f in "$target"/*; do
    [ -e "$f" ] || continue
    i=${f##*-}; i=${i%.txt}
    [ "$(cat "$f")" = "content of file $i" ] || fail "half-written file $f"
  done
  [ -z "$(find "$XDG_RUNTIME_DIR" -type f)" ] || fail "support files left behind after SIG$sig"
  echo "unattended install stopped by SIG$sig: ok ($installed of 3000 files)"
}
stop_with INT
stop_with TERM

# --- a target whose file system is too small
mkdir "$small"
if mount -t tmpfs -o size=64k tmpfs "$small" 2>/dev/null; then
  run 1 "$work/rar-installer" --unattended --target "$small"
  said "The release needs 244.2 KiB but the destination folder's file system has only"
  [ -z "$(ls -A "$small")" ] || fail "files extracted into a target too small"
  echo "unattended install into a target too small: ok"
else
  echo "SKIP: cannot mount a tmpfs here; the space check is covered by the window test"
fi
