#!/usr/bin/env bash
# Start-up to the main window shown, against a minimal Qt window, in a
# private X server. Median of several runs, in milliseconds. While the ACE
# library is missing, the installation window reports so in a box at the
# end of start-up, just before the main window shows: that box counts as
# the end of start-up.
set -euo pipefail
build=$1
. "$(dirname "$0")/../../tests/e2e/xsession.sh"
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
start_x_session

time_to_window() {  # program, window name pattern
  local t0 t1 pid
  t0=$(date +%s%N)
  "$1" >/dev/null 2>&1 &
  pid=$!
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.005; done
  t1=$(date +%s%N)
  kill "$pid"; wait "$pid" 2>/dev/null || true
  echo $(((t1 - t0) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

runs=7
ours=$(for _ in $(seq $runs); do time_to_window "$build/installer" "^(Maltrev's Installer|Error)$"; done | median)
peer=$(for _ in $(seq $runs); do time_to_window "$build/bench_minimal_window" "Minimal Window"; done | median)
printf 'startup.window_shown_ms\t%s\t%s\t%s\n' "$ours" "$peer" "$(awk -v a="$ours" -v b="$peer" 'BEGIN{printf "%.2f", a/b}')"
