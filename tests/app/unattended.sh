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
# installer.ini naming the archive NAME of type TYPE.
pack() {
  local out=$1 type=$2 name=$3
  shift 3
  rm -f "$work/installer.ini"
  "$tool" extract "$installer" "$work" installer.ini >/dev/null
  sed -i -e "s/^Type=.*/Type=$type\r/" -e "s/^FileName=.*/FileName=$name\r/" "$work/installer.ini"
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
  left=$(find "$XDG_RUNTIME_DIR" -type f)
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
said "could not open archive"
said "Aborting extraction!"
echo "unattended ACE install with a missing volume: ok"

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

# The support folder gets the checks of a start with windows, and their
# sentences go to stderr.
chmod 0777 "$XDG_RUNTIME_DIR/Installer"
mkdir "$work/to-unsafe"
run 1 "$work/rar-installer" --unattended --target "$work/to-unsafe"
said "can be written by other users"
[ -z "$(ls -A "$work/to-unsafe")" ] || fail "installed from a support folder others can write to"
chmod 0700 "$XDG_RUNTIME_DIR/Installer"
echo "unattended install refusing an unsafe support folder: ok"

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
usage_case "does not exist" "$work/rar-installer" --unattended --target "$work/nowhere"
usage_case "add --unattended" "$work/rar-installer" --target "$work/to-rar"
run 0 "$work/rar-installer" --help
grep -q "Exit codes" "$work/out" || fail "--help prints no usage"
echo "unattended usage: ok"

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
