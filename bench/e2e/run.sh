#!/usr/bin/env bash
# The demo release installed end to end, in milliseconds (medians of five,
# ours and the peer taken in turns so that both see the same machine load):
#   e2e.demo_rar_install_ms   Start! pressed on the installation window until
#                             "End of archive, All Done !" shows, against unar
#                             extracting the same volume set;
#   e2e.demo_ace_install_ms   the same on the ACE installer until "Done
#                             extracting!", against our ace-extract.
# Ours includes the repaints and the box's showing; the box is looked for
# every few milliseconds, so small figures carry that much slack.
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

now_ms() { echo $(($(date +%s%N) / 1000000)); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/(b > 0 ? b : 1)}'; }

# Milliseconds from Start! to the box titled $2 in a fresh folder $3, on a
# fresh start of installer $1: a Cancel would leave the next run stopped at
# once (the stop request outlives the window), so every run starts anew.
time_install() {
  local t0 box
  "$1" >/dev/null 2>&1 &
  pid=$!
  install=""
  find_main_window
  open_installation "$3"
  xdotool mousemove --window "$install" --sync 61 171
  t0=$(now_ms)
  xdotool click 1
  until box=$(own_window "$2") && [ -n "$box" ]; do
    [ "$(now_ms)" -lt $((t0 + 120000)) ] || fail "no box '$2' two minutes after Start!"
  done
  echo $(($(now_ms) - t0))
  press_keys "$box" Return
  kill -TERM "$pid"
  wait_for_exit "$pid" >/dev/null || true
}

# One installer ($1), its closing box ($2), the figure's name ($3) and the
# peer's command ($4..., run with the target folder appended).
bench() {
  local installer=$1 title=$2 name=$3 i t0 ours peer
  shift 3
  : >"$work/ours" && : >"$work/peer"
  for i in $(seq $runs); do
    time_install "$installer" "$title" "$work/ours-$name-$i" >>"$work/ours"
    mkdir "$work/peer-$name-$i"
    t0=$(now_ms)
    "$@" "$work/peer-$name-$i" >/dev/null 2>&1
    echo $(($(now_ms) - t0)) >>"$work/peer"
    diff -r "$demo/content" "$work/ours-$name-$i" >/dev/null || fail "our $name installation differs"
    diff -r "$demo/content" "$work/peer-$name-$i" >/dev/null || fail "the peer's $name extraction differs"
    rm -rf "$work/peer-$name-$i" "$work/ours-$name-$i"
  done
  ours=$(median <"$work/ours")
  peer=$(median <"$work/peer")
  printf 'e2e.demo_%s_install_ms\t%s\t%s\t%s\n' "$name" "$ours" "$peer" "$(ratio "$ours" "$peer")"
}

bench "$build/installer" "Maltrev's Installer" rar unar -q -f -D "$demo/rar/Demo Release.part1.rar" -o
first_ace=$(find "$demo/ace" -maxdepth 1 -iname '*.ace' | head -n 1)
bench "$build/installer-ace" Information ace "$build/ace-extract" -q x "$first_ace"
