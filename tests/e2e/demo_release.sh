#!/usr/bin/env bash
# The demo release driven as a person drives it, in a real X server, with
# openbox or with no window manager at all ($2: openbox | none): start-up,
# a RAR and an ACE installation checked file by file against the content
# that went into the archives, Cancel in the middle of a long run and the
# run after it, the NFO viewer, Exit through the credits, and a damaged
# installer. Each step leaves a screenshot in BUILD/e2e/<window manager>/.
# Usage: demo_release.sh BUILD [openbox|none]
set -euo pipefail
build=$(cd "$1" && pwd)
wm=${2:-openbox}
here=$(cd "$(dirname "$0")" && pwd)
. "$here/xsession.sh"
. "$here/drive.sh"

demo=$build/demo
[ -d "$demo/content" ] || { echo "FAIL: no demo release in $demo (the build makes it with the installer)" >&2; exit 1; }
shots=$build/e2e/$wm
rm -rf "$shots"
mkdir -p "$shots"
shot_of() { import -window "$1" "$shots/$2.png"; }
# A failure leaves the screen as it was in failure.png.
fail() {
  import -window root "$shots/failure.png" 2>/dev/null || true
  echo "FAIL: $*" >&2
  exit 1
}

start_private_session "$wm"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/music.raw"
tool=$build/installer-files

# The names of the files an installer stores.
stored_names() { "$tool" list "$1" | sed -n 's/^ *[0-9]*  //p' | sort; }

# Every file and folder of the content, byte for byte, and nothing else.
expect_content() { diff -r "$demo/content" "$1" >"$work/diff" || fail "$1 differs from the content: $(head -n 5 "$work/diff")"; }

# --- Start: the support files, the window's size and place, the line, the music.
"$build/installer" 2>"$work/stderr" &
pid=$!
find_main_window
find_support_folder
[ "$(ls "$support" | sort)" = "$(stored_names "$build/installer")" ] ||
  fail "the support folder holds $(ls "$support" | tr '\n' ' ')"
picture=$(identify -format '%w %h' "$support/MainBack.JPG")
[ "$WIDTH $HEIGHT" = "$picture" ] || fail "the main window is ${WIDTH}x$HEIGHT, its picture $picture"
read -r screen_w screen_h < <(xdpyinfo | sed -n 's/.*dimensions: *\([0-9]*\)x\([0-9]*\).*/\1 \2/p')
[ "$X $Y" = "$(((screen_w - WIDTH) / 2)) $(((screen_h - HEIGHT) / 2))" ] || fail "the main window is at $X,$Y, not centred"
# Shaped: the picture's cut-away top-left corner shows the screen behind.
corner=$(import -window root -crop "1x1+$X+$Y" +repage -format '%[pixel:p{0,0}]' info:)
case "$corner" in *"0,0,0"*|black) ;; *) fail "the main window's top-left corner shows $corner, not the screen" ;; esac
line() { import -window root -crop "298x30+$((X + 8))+$((Y + 200))" +repage "$1"; }
line "$work/line1.png"
moved=""
for _ in $(seq 50); do
  line "$work/line2.png"
  changed=$(compare -metric AE "$work/line1.png" "$work/line2.png" null: 2>&1 || true)
  [ "${changed%% *}" != 0 ] && { moved=1; break; }
done
[ -n "$moved" ] || fail "the scrolling line did not move"
size_of_music() { stat -c %s "$SDL_DISKAUDIOFILE" 2>/dev/null || echo 0; }
first=$(size_of_music)
for _ in $(seq 100); do [ "$(size_of_music)" -gt "$first" ] && break; sleep 0.05; done
[ "$(size_of_music)" -gt "$first" ] || fail "the music stopped growing at $first bytes"
[ -n "$(tr -d '\0' <"$SDL_DISKAUDIOFILE" | head -c 1)" ] || fail "the music is all silence"
shot_of "$main" start
echo "start: ok"

# The total gauge (8, 104; 297 wide; black on white) of the installation
# window: how many of its pixels are filled.
total_gauge_fill() {
  import -window "$install" -crop 297x1+8+105 +repage "$work/gauge.pgm"
  convert "$work/gauge.pgm" -threshold 50% -negate -format '%[fx:round(mean*w)]' info:
}
# Fails unless $1 pixels are a whole number of volumes out of $2.
expect_whole_volumes() {
  awk -v f="$1" -v n="$2" 'BEGIN { k = f * n / 297; d = k - int(k + 0.5); exit !(d < 0.03 && d > -0.03) }' ||
    fail "the total gauge stood at $1 of 297 pixels, not a whole number of $2 volumes"
}
# While a run goes on (until a box shows), lets the installer run in short
# slices and catches the total gauge between them, with the installer held
# still; a demo run is over in a moment otherwise. Every fill must be a
# whole number of volumes out of $1. The fills seen are left in fills. With
# $2, returns as soon as as many different fills were seen, with the
# installer still held (the caller sends it CONT).
# The run starts here: Start! is released with the installer held. The
# window is saved at each new fill as $gauge_shots-N.png.
# The slice the installer runs for: a wait within the shell, as the sleep
# program would first have to be started, which on a busy machine lets the
# installer run on for as long as that takes.
mkfifo "$work/never"
exec {never}<>"$work/never"
nap() { read -r -t 0.002 -u "$never" _ || true; }
watch_total_gauge() {
  fills=""
  local fill count=0
  xdotool mousemove --window "$install" --sync 61 171 mousedown 1
  kill -STOP "$pid"
  xdotool mouseup 1
  while [ -z "$(own_window "Maltrev's Installer")" ]; do
    fill=$(total_gauge_fill)
    expect_whole_volumes "$fill" "$1"
    case " $fills " in
      *" $fill "*) ;;
      *) fills="$fills $fill"; count=$((count + 1)); shot_of "$install" "$gauge_shots-$count" ;;
    esac
    [ -n "${2:-}" ] && [ "$count" -ge "$2" ] && return 0
    kill -CONT "$pid"
    nap
    kill -STOP "$pid"
  done
  kill -CONT "$pid"
}

# --- RAR: chooser, a nested new folder, Start!, the total gauge per volume.
target="$work/Games/Demo Release"
open_chooser
shot_of "$(wait_for_window_besides "$main" "$pid")" chooser
create_and_select_folder "$target"
install=$(wait_for_role "$pid" frmInstall)
mkdir "$work/ini"
"$tool" extract "$build/installer" "$work/ini" installer.ini >/dev/null
volumes=$(sed -n 's/^Disks *= *\([0-9]*\).*/\1/p' "$work/ini/installer.ini")
gauge_shots=rar-gauge
watch_total_gauge "$volumes"
box=$(wait_for_own_window "Maltrev's Installer")
# The box stands over the gauges: moved aside, the window shows the end.
xdotool windowmove "$box" 0 0
last=$(total_gauge_fill)
expect_whole_volumes "$last" "$volumes"
[ "$last" -gt 0 ] || fail "the total gauge stayed empty over $volumes volumes"
echo "total gauge: seen at$fills, at the end $last of 297 pixels"
shot_of "$install" installation
answer_box "Maltrev's Installer" "End of archive, All Done !"
expect_content "$target"
cancel_installation
echo "RAR installation: ok"

# The longest unbroken vertical run of ink in the left and in the right
# half of the viewer's text area (scroll bars and Close left out).
ink_runs() {
  convert "$1" -crop 540x370+0+0 +repage -colorspace gray -threshold 60% -compress none pbm:- |
    tr -s ' \n' '\n\n' | awk 'NR == 1 { next } NR == 2 { w = $1; next } NR == 3 { next }
      { x = i % w; i++; if ($1 == 1) { if (++run[x] > best[x]) best[x] = run[x] } else run[x] = 0 }
      END { for (x = 0; x < w; x++) if (x < w / 2) { if (best[x] > l) l = best[x] } else if (best[x] > r) r = best[x]
            print l + 0, r + 0 }'
}

# --- NFO twice: one viewer, brought back; its art in columns.
click 265 110
viewer=$(wait_for_window_besides "$main" "$pid")
click 265 110
[ "$(xdotool search --onlyvisible --pid "$pid" | grep -vxc "$main")" = 1 ] || fail "NFO twice shows more than one viewer"
shot_of "$viewer" nfo-viewer
# The art stands in columns: the frame's right-hand border is as unbroken a
# line down the text as its left-hand one (a font of varying widths, or a
# glyph that is not one column wide, breaks the right one into steps).
read -r left right < <(ink_runs "$shots/nfo-viewer.png")
[ "$left" -ge 40 ] || fail "the NFO shows no frame down its left side (longest line $left pixels)"
[ $((right * 5)) -ge $((left * 4)) ] || fail "the NFO's art is out of line: its right border runs $right pixels, its left $left"
xdotool mousemove --window "$viewer" --sync 496 389 click 1   # Close
gone=""
for _ in $(seq 100); do xdotool search --onlyvisible --pid "$pid" | grep -qx "$viewer" || { gone=1; break; }; sleep 0.05; done
[ -n "$gone" ] || fail "Close left the NFO viewer open"
echo "NFO viewer: ok"

# --- Exit: the credits over the plasma, then the end, with nothing left.
exit_through_credits "$shots/credits.png"
[ ! -e "$support" ] || fail "the support folder $support is left: $(ls -A "$support")"
echo "Exit and credits: ok"

# --- ACE: the same on the ACE installer; after a Cancel every ACE run ends
# at once until the installer starts again.
"$build/installer-ace" 2>"$work/stderr" &
pid=$!
install=""
find_main_window
target="$work/Games/Demo Release ACE"
open_installation "$target"
start_run
answer_box Information "Done extracting!" "$shots/ace-done-box.png"
expect_content "$target"
cancel_installation
open_installation "$work/Games/After Cancel"
start_run
answer_box Information "Aborting extraction!"
[ -z "$(ls -A "$work/Games/After Cancel")" ] || fail "a run after Cancel extracted $(ls -A "$work/Games/After Cancel")"
cancel_installation
exit_through_credits
echo "ACE installation: ok"

# --- Cancel in the middle of a long run: the entry in progress is removed,
# every file landed is whole, no box, the window closes; the next run
# installs everything.
mkdir "$work/long" "$work/long-content"
"$build/rar4gen" --volume-size 5M "$work/long/Demo Release" dir:data \
  $(for i in $(seq -w 1 30); do echo "gen:data/part$i.bin=1000000:$i"; done) >/dev/null
(cd "$work/long-content" && unar -q -D "$work/long/Demo Release.part1.rar" >/dev/null)
"$tool" replace "$build/installer" "$work/long/"*.rar -o "$work/installer-long"
chmod +x "$work/installer-long"
"$work/installer-long" 2>"$work/stderr" &
pid=$!
install=""
find_main_window
target="$work/Long/First"
open_installation "$target"
# Once the first volume is done, Cancel is pressed with the installer held,
# so it lands while entries remain.
gauge_shots=long-gauge
watch_total_gauge "$volumes" 2
[ -z "$(own_window "Maltrev's Installer")" ] || fail "the long run ended before Cancel"
[ "$(find "$target" -type f | wc -l)" -lt 30 ] || fail "the long run had installed every file before Cancel"
click_install 261 171
kill -CONT "$pid"
deadline=$((SECONDS + 60))
while window_shows "$install" "$pid" && [ -z "$(own_window "Maltrev's Installer")" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "Cancel did not close the installation window within 60 s"
  sleep 0.05
done
[ -z "$(own_window "Maltrev's Installer")" ] || fail "Cancel during a run showed a box"
landed=$(cd "$target" && find . -type f | sort)
[ "$(printf '%s\n' "$landed" | grep -c .)" -lt 30 ] || fail "Cancel stopped nothing: every file landed"
for f in $landed; do cmp -s "$target/$f" "$work/long-content/$f" || fail "$f was left unfinished by Cancel"; done
echo "Cancel: $(printf '%s\n' "$landed" | grep -c .) of 30 files landed, each whole"
target="$work/Long/Second"
open_installation "$target"
start_run
answer_box "Maltrev's Installer" "End of archive, All Done !"
diff -r "$work/long-content" "$target" >/dev/null || fail "the run after Cancel did not install everything"
cancel_installation
exit_through_credits
echo "Cancel during a run, and the run after it: ok"

# --- One large entry (a disc image, here 320 MiB of zeros over the six
# volumes): the window answers within it. Let run in short slices, it shows
# the total gauge at a volume change inside the entry (the current gauge
# stands full, against the last entry's size, as designed); Cancel, clicked
# within the entry, closes the window with nothing of the entry left.
mkdir "$work/large"
"$build/rar4gen" --volume-size 55M "$work/large/Demo Release" zero:disc.iso=320M >/dev/null
[ "$(ls "$work/large" | wc -l)" = "$volumes" ] || fail "the large release has $(ls "$work/large" | wc -l) volumes, not $volumes"
"$tool" replace "$build/installer" "$work/large/"*.rar -o "$work/installer-large"
rm -r "$work/large"
chmod +x "$work/installer-large"
"$work/installer-large" 2>"$work/stderr" &
pid=$!
install=""
find_main_window
target="$work/Large"
open_installation "$target"
xdotool mousemove --window "$install" --sync 61 171 mousedown 1
kill -STOP "$pid"
xdotool mouseup 1
within=""
while [ -z "$within" ]; do
  [ -z "$(own_window "Maltrev's Installer")" ] || fail "the total gauge showed no volume change within the large entry"
  fill=$(total_gauge_fill)
  # A volume change the window showed before the entry's last volume.
  [ "$fill" -gt 0 ] && [ "$fill" -lt $((297 * (volumes - 1) / volumes - 5)) ] && within=$fill
  [ -n "$within" ] && break
  kill -CONT "$pid"
  nap
  kill -STOP "$pid"
done
expect_whole_volumes "$within" "$volumes"
shot_of "$install" large-entry
# Cancel lands while the entry is still being written.
click_install 261 171
cancelled=$(date +%s%N)
kill -CONT "$pid"
while window_shows "$install" "$pid"; do
  [ $(( ($(date +%s%N) - cancelled) / 1000000 )) -lt 60000 ] || fail "Cancel did not close the window within the large entry"
  nap
done
answered=$(( ($(date +%s%N) - cancelled) / 1000000 ))
[ -z "$(own_window "Maltrev's Installer")" ] || fail "Cancel within the large entry showed a box"
[ -z "$(ls -A "$target")" ] || fail "Cancel within the large entry left $(ls -A "$target")"
rm "$work/installer-large"
exit_through_credits
echo "one large entry: the total gauge at $within of 297 pixels within it, Cancel answered after $answered ms, nothing left"

# --- A damaged installer: one byte of its stored data flipped. Its box says
# so, it ends with an error code, and no support file stays.
size=$(stat -c %s "$build/installer")
length=$(od -An -t u8 -j $((size - 12)) -N 8 "$build/installer" | tr -d ' ')
middle=$((size - 20 - length + length / 2))
cp "$build/installer" "$work/damaged"
byte=$(od -An -t u1 -j "$middle" -N 1 "$work/damaged" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 0xFF)))" | dd of="$work/damaged" bs=1 seek="$middle" conv=notrunc status=none
"$work/damaged" 2>"$work/stderr" &
pid=$!
main=none
install=""
box=$(wait_for_own_window "Maltrev's Installer")
import -window "$box" "$shots/damaged.png"
press_keys "$box" Return
code=0
wait_for_exit "$pid" || code=$?
[ "$code" != 0 ] || fail "the damaged installer ended with code 0"
grep -q "checksum" "$work/stderr" || fail "the damaged installer did not say why: $(cat "$work/stderr")"
[ -z "$(ls -A "$support_base")" ] || fail "the damaged installer left $(ls -AR "$support_base")"
echo "damaged installer: ok"
