#!/usr/bin/env bash
# installer-files build: a release made from a folder in one command. Each
# case of the table builds an installer, which then installs the folder
# (--unattended) byte for byte; the RAR volumes it carries are read by
# peers we did not write (unar, lsar, bsdtar, Python's rarfile), the ACE
# volumes by our ACE library's extractor (no peer here reads ACE). Then the
# refusals: outside input that cannot go into a release, options that make
# no sense, an output that is an input; and interrupted builds. No case
# leaves a temporary file.
set -Eeuo pipefail
# A command that fails without a word is named.
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" ended with $?" >&2' ERR
tool=$1
base=$2          # the installer with its support files only
ace_extract=$3
resources=$4     # the source's resources/
work=$(mktemp -d)
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export TMPDIR="$work/tmp"
# The temporary folder rule takes XDG_RUNTIME_DIR first (a desktop login
# sets it): without it, TMPDIR is the folder the checks look into.
unset XDG_RUNTIME_DIR
mkdir "$TMPDIR"
no_temporaries() {
  [ -z "$(ls -A "$TMPDIR")" ] || fail "$1: left $(ls -A "$TMPDIR") in the temporary folder"
  [ -z "$(compgen -G "$work/.out*")" ] || fail "$1: left a temporary output"
}
rarfile_python=/usr/bin/python3
have() { command -v "$1" >/dev/null 2>&1; }

# The release: nested folders, an empty file, an empty folder, a file
# larger than a volume (random, so it does not shrink), text that
# compresses, and names beyond ASCII (ACE names are code page 437, so the
# ACE folder has no CJK name, but a file larger than the dictionary).
make_release() {
  local dir=$1
  mkdir -p "$dir/data/deeper/deepest" "$dir/empty folder" "$dir/docs"
  printf 'read me\n' >"$dir/readme.txt"
  : >"$dir/data/empty.bin"
  head -c 300000 /dev/urandom >"$dir/data/spans volumes.bin"
  for i in $(seq 1 6000); do echo "line $i: the installer installs what the release holds"; done >"$dir/docs/text.txt"
  printf 'é' >"$dir/docs/Grüße é ñ.txt"
  printf 'deep' >"$dir/data/deeper/deepest/leaf.txt"
  chmod 0755 "$dir/readme.txt"
}
make_release "$work/rar-release"
printf 'kanji' >"$work/rar-release/docs/日本語.txt"
make_release "$work/ace-release"
# Past twice the dictionary, so the compressor's window slides: long runs
# (the longest matches) and counting text.
{ head -c 1200000 /dev/zero; seq 1 250000; } >"$work/ace-release/data/slides the window.bin"
# Every file gets a known time, an even second (DOS times count in two
# seconds), January and December among them: a month counted from 0 or a
# day off by one moves the installed file's time.
set_times() {
  local stamps=("2003-01-01 00:00:00" "2011-01-31 23:59:58" "2019-12-31 12:34:56" "1999-12-01 08:00:02"
                "2024-02-29 06:30:10" "2015-07-15 18:45:30") i=0 f
  while IFS= read -r -d '' f; do
    touch -m -d "${stamps[i % ${#stamps[@]}]}" "$f"
    i=$((i + 1))
  done < <(find "$1" -type f -print0 | sort -z)
}
set_times "$work/rar-release"
set_times "$work/ace-release"
nfo=$resources/demo/release.nfo

# The volume names an installer carries, "|"-separated.
volumes_in() {
  "$tool" list "$1" | sed -n -E 's/^ *[0-9]+  //p' | grep -E '\.(rar|ace|c[0-9]+)$' | paste -sd '|'
}

# peers_read DIR FOLDER SINGLE: the RAR volumes in DIR hold FOLDER exactly.
peers_read() {
  local dir=$1 folder=$2 single=$3 first
  first=$(ls "$dir"/*.rar | sort -V | head -n 1)
  if have unar; then
    unar -q -D -o "$dir/unar" "$first" >/dev/null || fail "unar could not read $first"
    diff -r "$folder" "$dir/unar" || fail "unar read another tree from $first"
  fi
  if have lsar; then
    lsar -t "$first" >"$dir/lsar.out" 2>&1 || fail "lsar -t failed on $first: $(cat "$dir/lsar.out")"
  fi
  # bsdtar reads one volume only.
  if have bsdtar && [ "$single" = yes ]; then
    mkdir "$dir/bsdtar"
    # bsdtar writes names in the locale's encoding, and gives up on a
    # non-ASCII one without a UTF-8 locale (LANG unset): the peer gets one.
    LC_ALL=C.UTF-8 bsdtar -xf "$first" -C "$dir/bsdtar" || fail "bsdtar could not read $first"
    diff -r "$folder" "$dir/bsdtar" || fail "bsdtar read another tree from $first"
  fi
  if "$rarfile_python" -c 'import rarfile' 2>/dev/null; then
    "$rarfile_python" - "$first" "$folder" <<'PY' || fail "rarfile read another tree from $first"
import os, sys, rarfile
archive, folder = sys.argv[1], sys.argv[2]
with rarfile.RarFile(archive) as r:
    names = set()
    for info in r.infolist():
        name = info.filename.rstrip('/')
        names.add(name)
        path = os.path.join(folder, name)
        if info.isdir():
            assert os.path.isdir(path), name
        else:
            with open(path, 'rb') as f:
                assert r.read(info) == f.read(), name
expected = set()
for root, dirs, files in os.walk(folder):
    for n in dirs + files:
        expected.add(os.path.relpath(os.path.join(root, n), folder))
assert names == expected, (names ^ expected)
PY
  fi
}

# The size --volume-size asks for in SPLIT, in bytes; nothing without one.
asked_size() {
  while [ $# -gt 0 ]; do
    [ "$1" = --volume-size ] && { numfmt --from=iec "$2"; return; }
    shift
  done
}
# The files' modification times below a folder, one "SECONDS NAME" a line.
file_times() { (cd "$1" && find . -type f -exec stat -c '%Y %n' {} + | sort -k 2); }
# The ACE main header's flags are the 16 bits at offset 5; this bit of
# their high byte marks a volume of a set.
ace_flags_high_offset=6
ace_multivolume_bit=8

# case NAME TYPE VOLUMES SPLIT...: builds from the TYPE folder (from the
# installer $build_base, when set, instead of $base), checks the volume
# names, their count in installer.ini and each volume's size against the
# size asked, installs, and lets the peers read the volumes.
case_() {
  local name=$1 type=$2 want=$3
  shift 3
  local folder=$work/$type-release out=$work/$name.installer dir=$work/$name
  "$tool" build "${build_base:-$base}" "$folder" --name "My Release" --type "$type" "$@" --nfo "$nfo" -o "$out" \
    || fail "$name: build failed"
  no_temporaries "$name"
  [ "$(volumes_in "$out")" = "$want" ] || fail "$name: carries $(volumes_in "$out"), not $want"
  mkdir -p "$work/install-tmp"
  TMPDIR=$work/install-tmp "$out" --unattended --target "$dir/installed" >"$dir.log" 2>&1 || fail "$name: installing failed: $(cat "$dir.log")"
  diff -r "$folder" "$dir/installed" || fail "$name: the installed tree differs from the folder"
  [ "$(file_times "$folder")" = "$(file_times "$dir/installed")" ] ||
    fail "$name: file times not kept: $(diff <(file_times "$folder") <(file_times "$dir/installed"))"
  [ "$(stat -c %a "$dir/installed/readme.txt")" = 755 ] || [ "$type" = ace ] || fail "$name: permissions not kept"
  "$tool" extract "$out" "$dir/volumes" >/dev/null
  local volumes count asked volume size
  IFS='|' read -ra volumes <<<"$want"
  count=${#volumes[@]}
  grep -qx "Disks=$count"$'\r' "$dir/volumes/installer.ini" ||
    fail "$name: installer.ini says $(grep '^Disks=' "$dir/volumes/installer.ini"), not Disks=$count"
  asked=$(asked_size "$@")
  if [ -n "$asked" ]; then
    for volume in "${volumes[@]}"; do
      size=$(stat -c %s "$dir/volumes/$volume")
      [ "$size" -le "$asked" ] || fail "$name: \"$volume\" is $size bytes, more than the $asked asked"
    done
  fi
  if [ "$type" = ace ] && [ "$count" = 1 ]; then
    [ $(($(od -An -tu1 -j "$ace_flags_high_offset" -N 1 "$dir/volumes/$want") & ace_multivolume_bit)) = 0 ] ||
      fail "$name: the one archive is flagged as a volume of a set"
  fi
  if [ "$type" = rar ]; then
    peers_read "$dir/volumes" "$folder" "$([ "$want" = "My Release.rar" ] && echo yes || echo no)"
  else
    "$ace_extract" t "$dir/volumes/My Release.ace" >"$dir/test.log" 2>&1 || fail "$name: ace-extract t: $(cat "$dir/test.log")"
  fi
  echo "$name: ok"
}
# rar_volume_names COUNT: the RAR volumes' names, numbered with as many digits as COUNT.
rar_volume_names() { local p="" n; for n in $(seq -w 1 "$1"); do p+="${p:+|}My Release.part$n.rar"; done; echo "$p"; }
ace_volume_names() { local p="My Release.ace" n; for n in $(seq 0 $(($1 - 2))); do p+="|My Release.c$(printf %02d "$n")"; done; echo "$p"; }

#     name              type  volumes                           split
case_ rar-one-archive   rar   "My Release.rar"
case_ rar-three-volumes rar   "$(rar_volume_names 3)"           --volumes 3
case_ rar-by-size       rar   "$(rar_volume_names 10)"          --volume-size 64K
case_ ace-one-archive   ace   "My Release.ace"
case_ ace-four-volumes  ace   "$(ace_volume_names 4)"           --volumes 4
case_ ace-by-size       ace   "$(ace_volume_names 8)"           --volume-size 64K
# A volume size larger than the whole release: one archive, not a set of one.
case_ rar-size-over-all rar   "My Release.rar"                  --volume-size 1G
case_ ace-size-over-all ace   "My Release.ace"                  --volume-size 1G
# A base whose installer.ini lacks Disks: the key goes in under its section.
"$tool" extract "$base" "$work/no-disks" installer.ini >/dev/null
sed -i '/^Disks=/d' "$work/no-disks/installer.ini"
"$tool" replace "$base" "$work/no-disks/installer.ini" -o "$work/no-disks.base" >/dev/null
build_base=$work/no-disks.base case_ rar-ini-lacks-disks rar "$(rar_volume_names 3)" --volumes 3
[ "$(grep -A 1 -x $'\\[Genaral\\]\r' "$work/rar-ini-lacks-disks/volumes/installer.ini" | tail -n 1)" = $'Disks=3\r' ] ||
  fail "Disks is not the line after its section's header: $(cat -A "$work/rar-ini-lacks-disks/volumes/installer.ini")"

# installer.ini is the base's with what the build made set in it, line
# ends and quoting kept, every other line as it was.
"$tool" extract "$work/ace-four-volumes.installer" "$work/ini" installer.ini >/dev/null
"$tool" extract "$base" "$work/base-ini" installer.ini >/dev/null
sed -e 's/^Disks=.*/Disks=4\r/' -e 's/^Type=.*/Type=ACE\r/' -e 's/^FileName=.*/FileName="My Release.ace"\r/' \
  -e 's/^NFOFile=.*/NFOFile=release.nfo\r/' "$work/base-ini/installer.ini" >"$work/expected.ini"
cmp -s "$work/expected.ini" "$work/ini/installer.ini" \
  || fail "installer.ini is not the base's with the release set: $(diff "$work/expected.ini" "$work/ini/installer.ini")"
# Without an NFO, installer.ini names none (the base's would be missing).
"$tool" build "$base" "$work/rar-release" --name "No NFO" -o "$work/no-nfo.installer" || fail "a build without an NFO failed"
"$tool" extract "$work/no-nfo.installer" "$work/no-nfo" installer.ini >/dev/null
grep -qx $'NFOFile=\r' "$work/no-nfo/installer.ini" || fail "without --nfo: $(grep NFOFile "$work/no-nfo/installer.ini")"
no_temporaries "a build without an NFO"

# ACE compresses: the release shrinks.
ace_size=$(stat -c %s "$work/ace-one-archive/volumes/My Release.ace")
content_size=$(find "$work/ace-release" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
[ "$ace_size" -lt $((content_size / 3)) ] || fail "the ACE archive ($ace_size bytes) is not much smaller than its content ($content_size)"

# --- Refusals: exit 1 (2 for usage), the sentence, nothing written, no
# temporary left.
mkdir -p "$work/bad"
refusal() {
  local fault=$1 rc_wanted=$2 sentence=$3 rc=0
  shift 3
  rm -f "$work/out"
  "$tool" build "$base" "$@" -o "$work/out" 2>"$work/err" || rc=$?
  [ "$rc" = "$rc_wanted" ] || fail "$fault: ended with $rc: $(cat "$work/err")"
  grep -qF -- "$sentence" "$work/err" || fail "$fault: said $(cat "$work/err")"
  [ ! -e "$work/out" ] || fail "$fault: wrote its output"
  no_temporaries "$fault"
  echo "refused $fault: ok"
}
# A release folder holding one odd item.
odd() {
  local name=$1
  rm -rf "$work/bad/$name"
  mkdir -p "$work/bad/$name/sub"
  printf 'fine' >"$work/bad/$name/fine.txt"
  echo "$work/bad/$name"
}
link=$(odd link); ln -s ../fine.txt "$link/sub/link.txt"
fifo=$(odd fifo); mkfifo "$fifo/sub/pipe"
dirlink=$(odd dirlink); ln -s /etc "$dirlink/etc"
backslash=$(odd backslash); printf x >"$backslash/sub/a\\b.txt"
control=$(odd control); printf x >"$control/sub/tab"$'\t'"name"
badutf=$(odd badutf); printf x >"$badutf/sub/$(printf 'bad\xff')"
unreadable=$(odd unreadable); printf x >"$unreadable/sub/secret"; chmod 000 "$unreadable/sub/secret"
empty=$work/bad/empty; mkdir -p "$empty"
printf 'NFO' >"$work/bad/release.nfo"

#       fault                     rc sentence                                                              arguments
refusal "a symbolic link"          1 "\"$link/sub/link.txt\" is a symbolic link; a release holds only files and folders." "$link" --name R
refusal "a FIFO"                   1 "\"$fifo/sub/pipe\" is a FIFO; a release holds only files and folders."     "$fifo" --name R
refusal "a link to a folder"       1 "\"$dirlink/etc\" is a symbolic link;"                                    "$dirlink" --name R
refusal "a backslash in a name"    1 "holds a backslash, which the archives take for a folder separator"        "$backslash" --name R
refusal "a control character"      1 "holds a control character; rename it"                                     "$control" --name R
refusal "a name that is no UTF-8"  1 "is not valid UTF-8; rename it to build the release."                      "$badutf" --name R
refusal "a CJK name for ACE"       1 "The name of \"$work/rar-release/docs/日本語.txt\" holds a character that ACE names (code page 437) cannot carry" \
  "$work/rar-release" --name R --type ace
[ "$(id -u)" = 0 ] || refusal "an unreadable file" 1 "Cannot read \"$unreadable/sub/secret\"" "$unreadable" --name R
refusal "an empty folder"          1 "is empty; there is nothing to install."                                   "$empty" --name R
refusal "a file, not a folder"     1 "is not a folder; build takes the folder that holds the release."          "$nfo" --name R
refusal "no name"                  2 "build needs the archive's name, given with --name."                       "$work/rar-release"
refusal "a name with a slash"      2 "is no plain name for the archive"                                         "$work/rar-release" --name a/b
refusal "an unknown type"          2 "--type is rar or ace, not \"zip\"."                                       "$work/rar-release" --name R --type zip
refusal "both splits"              2 "give --volumes or --volume-size, not both."                               "$work/rar-release" --name R --volumes 2 --volume-size 1M
refusal "a tiny volume size"       2 "--volume-size takes a size of at least 64K"                               "$work/rar-release" --name R --volume-size 1K
refusal "a size with a stray unit" 2 "--volume-size takes a size of at least 64K"                               "$work/rar-release" --name R --volume-size 5X
refusal "a size past 64 bits"      2 "--volume-size takes a size of at least 64K"                               "$work/rar-release" --name R --volume-size 17179869185G
refusal "no volume count"          2 "--volumes takes a number of volumes from 1 to 999"                        "$work/rar-release" --name R --volumes 0
refusal "too many volumes"         1 "The release cannot be split into 40 volumes"                              "$work/rar-release" --name R --volumes 40
# -o inside the folder, and -o naming an input.
rc=0; "$tool" build "$base" "$work/rar-release" --name R -o "$work/rar-release/out" 2>"$work/err" || rc=$?
[ "$rc" = 1 ] && grep -qF "lies inside the release folder" "$work/err" && [ ! -e "$work/rar-release/out" ] \
  || fail "an output inside the folder: $rc $(cat "$work/err")"
cp "$nfo" "$work/bad/nfo-copy.nfo"
before=$(stat -c '%s %Y' "$work/bad/nfo-copy.nfo")
rc=0; "$tool" build "$base" "$work/rar-release" --name R --nfo "$work/bad/nfo-copy.nfo" -o "$work/bad/nfo-copy.nfo" 2>"$work/err" || rc=$?
[ "$rc" = 1 ] && grep -qF "is the input" "$work/err" && [ "$(stat -c '%s %Y' "$work/bad/nfo-copy.nfo")" = "$before" ] \
  || fail "an output that is an input: $rc $(cat "$work/err")"
cp "$base" "$work/rar-release/base-copy"
ln "$work/rar-release/base-copy" "$work/bad/hard-link"
before=$(stat -c '%s %Y' "$work/bad/hard-link")
rc=0; "$tool" build "$base" "$work/rar-release" --name R -o "$work/bad/hard-link" 2>"$work/err" || rc=$?
[ "$rc" = 1 ] && grep -qF "is the input \"$work/rar-release/base-copy\"" "$work/err" && [ "$(stat -c '%s %Y' "$work/bad/hard-link")" = "$before" ] \
  || fail "an output that is a file of the folder: $rc $(cat "$work/err")"
rm "$work/rar-release/base-copy"
no_temporaries "outputs refused"
echo "refused outputs: ok"

# --- Interrupted while the volumes are written and while the installer is
# packed: nothing is left, the old output stays.
mkdir -p "$work/large"
truncate -s $((768 << 20)) "$work/large/big.bin"
interrupt() {
  local sig=$1 phase=$2 pattern=$3 pid rc=0
  printf 'the old output\n' >"$work/out"
  "$tool" build "$base" "$work/large" --name Large --type rar -o "$work/out" 2>"$work/err" &
  pid=$!
  local deadline=$((SECONDS + 120))
  until compgen -G "$pattern" >/dev/null || [ $SECONDS -gt $deadline ] || ! kill -0 "$pid" 2>/dev/null; do :; done
  kill -s STOP "$pid" 2>/dev/null || true
  compgen -G "$pattern" >/dev/null || { kill -s CONT "$pid" 2>/dev/null || true; wait "$pid" || rc=$?;
    fail "$phase: the build ended (code $rc) before it could be interrupted: $(cat "$work/err")"; }
  kill -s "$sig" "$pid" 2>/dev/null || { wait "$pid" || rc=$?;
    fail "$phase: the build had ended (code $rc) before SIG$sig: $(cat "$work/err")"; }
  kill -s CONT "$pid"
  wait "$pid" || rc=$?
  [ "$rc" = $((128 + $(kill -l "$sig"))) ] || fail "$phase, SIG$sig: ended with $rc: $(cat "$work/err")"
  [ "$(cat "$work/out")" = "the old output" ] || fail "$phase, SIG$sig: the old output changed"
  no_temporaries "$phase, SIG$sig"
  echo "interrupted $phase by SIG$sig: ok"
}
interrupt INT "writing the volumes" "$TMPDIR/installer-files.*/Large*"
interrupt TERM "packing the installer" "$work/.out.*"
rm -f "$work/out"
