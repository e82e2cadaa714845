#!/usr/bin/env bash
# Releases installed end to end, in milliseconds (medians of five, ours and
# the peer taken in turns so that both see the same machine load):
#   e2e.demo_rar_install_ms   Start! pressed on the installation window until
#                             "End of archive, All Done !" shows, against unar
#                             extracting the same volume set;
#   e2e.demo_ace_install_ms   the same on the ACE installer until "Done
#                             extracting!", against our ace-extract;
#   e2e.ace_100MiB_install_ms the same for a release of 100 MiB in ACE
#                             volumes of 16 MiB (text and bytes that do not
#                             compress, in files of 4 MiB), against
#                             ace-extract.
# Ours includes the repaints and the box's showing: the time runs from the
# click to the moment the X server maps the box (xev reports it as it
# happens; polling for the window with xdotool costs tens of milliseconds a
# look on a busy machine, more than the demo's whole run), and the box is
# then checked to be the one expected. The window manager taking the box
# on is part of it (openbox reads the box's properties one round trip to
# the X server at a time, some 4 ms here); the peer shows no window. The
# machine's load average is printed on stderr before and after.
# Usage: run.sh BUILD_DIR. Builds nothing; says so and skips without a demo.
set -euo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
demo=$build/demo
if [ ! -d "$demo/content" ]; then
  echo "e2e: no demo release in $demo; skipped" >&2
  exit 0
fi
. "$here/../../tests/e2e/xsession.sh"
. "$here/../../tests/e2e/drive.sh"
start_private_session
runs=5
echo "e2e: load average before: $(cut -d' ' -f1-3 /proc/loadavg)" >&2

# Milliseconds now, without starting a process.
now_ms() {
  local t=${EPOCHREALTIME/[.,]/}
  echo $((t / 1000))
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/(b > 0 ? b : 1)}'; }

# Milliseconds from Start! to the box titled $2 in a fresh folder $3, on a
# fresh start of installer $1: a Cancel would leave the next run stopped at
# once (the stop request outlives the window), so every run starts anew.
time_install() {
  local t0 t1 box line maps watcher clicks
  "$1" >/dev/null 2>&1 &
  pid=$!
  install=""
  find_main_window
  open_installation "$3"
  xdotool mousemove --window "$install" --sync 61 171
  # Every window mapped on the screen from now on, as it happens.
  exec {maps}< <(exec xev -root -event substructure)
  watcher=$!
  # The click comes from an xdotool already connected, reading its commands
  # from a pipe: one started for the click spends milliseconds starting,
  # and sleeps 100 ms after sending it before it exits.
  exec {clicks}> >(exec xdotool -)
  sleep 0.3
  t0=$(now_ms)
  echo "click 1" >&"$clicks"
  while IFS= read -r -t 300 -u "$maps" line; do
    [[ $line == MapNotify* ]] && break
  done
  t1=$(now_ms)
  exec {clicks}>&-
  exec {maps}<&-
  kill "$watcher" 2>/dev/null || true
  box=$(wait_for_own_window "$2")
  echo $((t1 - t0))
  press_keys "$box" Return
  kill -TERM "$pid"
  wait_for_exit "$pid" >/dev/null || true
}

# One installer ($1), its closing box ($2), the figure's name ($3), the
# release's files ($4) and the peer's command ($5..., run with the target
# folder appended).
bench() {
  local installer=$1 title=$2 name=$3 content=$4 i t0 ours peer
  shift 4
  : >"$work/ours" && : >"$work/peer"
  for i in $(seq $runs); do
    time_install "$installer" "$title" "$work/ours-$name-$i" >>"$work/ours"
    mkdir "$work/peer-$name-$i"
    t0=$(now_ms)
    "$@" "$work/peer-$name-$i" >/dev/null 2>&1
    echo $(($(now_ms) - t0)) >>"$work/peer"
    diff -r "$content" "$work/ours-$name-$i" >/dev/null || fail "our $name installation differs"
    diff -r "$content" "$work/peer-$name-$i" >/dev/null || fail "the peer's $name extraction differs"
    rm -rf "$work/peer-$name-$i" "$work/ours-$name-$i"
  done
  ours=$(median <"$work/ours")
  peer=$(median <"$work/peer")
  printf 'e2e.%s_install_ms\t%s\t%s\t%s\n' "$name" "$ours" "$peer" "$(ratio "$ours" "$peer")"
}

bench "$build/installer" "Maltrev's Installer" demo_rar "$demo/content" \
  unar -q -f -D "$demo/rar/Demo Release.part1.rar" -o
first_ace=$(find "$demo/ace" -maxdepth 1 -iname '*.ace' | head -n 1)
bench "$build/installer-ace" Information demo_ace "$demo/content" "$build/ace-extract" -q x "$first_ace"

# The 100 MiB release, packed into the installer as a release is packed.
mkdir "$work/large"
"$build/bench_e2e_ace_release" "$work/large/Large Release" "$work/large-content" 100 16384 >"$work/volumes"
mapfile -t volumes <"$work/volumes"
"$build/installer-files" extract "$build/installer-ace" "$work" installer.ini >/dev/null
sed -i -e "s/^Disks=.*/Disks=${#volumes[@]}\r/" -e 's/^FileName=.*/FileName="Large Release.ace"\r/' \
  "$work/installer.ini"
"$build/installer-files" replace "$build/installer-ace" "$work/installer.ini" -o "$work/installer-ini"
"$build/installer-files" remove "$work/installer-ini" "Demo Release.ace" "Demo Release.c00" "Demo Release.c01" \
  "Demo Release.c02" -o "$work/installer-bare"
"$build/installer-files" add "$work/installer-bare" "${volumes[@]}" -o "$work/installer-large"
chmod +x "$work/installer-large"
rm "$work/installer-ini" "$work/installer-bare"
bench "$work/installer-large" Information ace_100MiB "$work/large-content" \
  "$build/ace-extract" -q x "${volumes[0]}"
echo "e2e: load average after: $(cut -d' ' -f1-3 /proc/loadavg)" >&2
