#!/usr/bin/env bash
# Start-up to the first window, in a private X server, in milliseconds
# (medians), ours and the peer taken in turns within one loop so that both
# see the same machine load:
#   startup.window_shown_ms          the installer against a minimal Qt window;
#   startup.1GiB_window_shown_ms     the installer carrying 1 GiB more of
#                                    stored files against cp of the same
#                                    bytes plus the minimal window's start;
#   startup.1GiB_peak_rss_KiB        peak resident memory of that installer
#                                    against the installer without the GiB;
#   startup.help_ms                  the installer's --help; no peer;
#   startup.list_ms                  build/installer --list (the demo
#                                    release's files), against the 5 ms it
#                                    may take;
#   startup.installer_base_bytes     the size of build/installer-base against
#                                    the 25 MB it may take.
# For a figure on N cores, run it whole under taskset (X server included).
set -euo pipefail
build=$1
. "$(dirname "$0")/../../tests/e2e/xsession.sh"
work=$(mktemp -d)
trap 'stop_x_session; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export TMPDIR="$XDG_RUNTIME_DIR"
# The music plays into SDL's dummy driver: no sound card needed, no audio box.
export SDL_AUDIODRIVER=dummy
start_x_session

ours_window="^Maltrev's Installer$"
peer_window="Minimal Window"

# Prints the milliseconds until a window named $2 shows; with $3, the peak
# resident memory in KiB goes to that file.
time_to_window() {
  local t0 t1 pid
  t0=$(date +%s%N)
  if [ -n "${3:-}" ]; then
    /usr/bin/time -f %M -o "$3" "$1" >/dev/null 2>&1 &
  else
    "$1" >/dev/null 2>&1 &
  fi
  pid=$!
  until xdotool search --onlyvisible --name "$2" >/dev/null 2>&1; do sleep 0.005; done
  t1=$(date +%s%N)
  # Under time(1) the installer is its child; otherwise it is $pid itself.
  if [ -n "${3:-}" ]; then pkill -TERM -P "$pid"; else kill "$pid"; fi
  wait "$pid" 2>/dev/null || true
  echo $(((t1 - t0) / 1000000))
}

time_cp() {
  local t0 t1
  t0=$(date +%s%N)
  cp "$1" "$XDG_RUNTIME_DIR/copy.bin"
  t1=$(date +%s%N)
  rm -f "$XDG_RUNTIME_DIR/copy.bin"
  echo $(((t1 - t0) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }

# The installer's own start: the one with its support files only, so the
# figures do not move with the size of the demo release build/installer
# carries (the 1 GiB figures add a release of their own).
installer=$build/installer-base

# Each side takes well under a second: enough turns that the median holds
# on a machine shared with builds.
runs=15
: >"$work/ours" && : >"$work/peer"
for _ in $(seq $runs); do
  time_to_window "$installer" "$ours_window" >>"$work/ours"
  time_to_window "$build/bench_minimal_window" "$peer_window" >>"$work/peer"
done
ours=$(median <"$work/ours")
peer=$(median <"$work/peer")
printf 'startup.window_shown_ms\t%s\t%s\t%s\n' "$ours" "$peer" "$(ratio "$ours" "$peer")"

head -c 1G /dev/urandom >"$work/release.bin"
"$build/installer-files" add "$installer" "$work/release.bin" -o "$work/installer-1GiB"
runs=5
: >"$work/ours" && : >"$work/peer" && : >"$work/rss" && : >"$work/rss_base"
for _ in $(seq $runs); do
  time_to_window "$work/installer-1GiB" "$ours_window" "$work/rss.one" >>"$work/ours"
  cat "$work/rss.one" >>"$work/rss"
  echo $(($(time_cp "$work/release.bin") + $(time_to_window "$build/bench_minimal_window" "$peer_window"))) >>"$work/peer"
  time_to_window "$installer" "$ours_window" "$work/rss.one" >/dev/null
  cat "$work/rss.one" >>"$work/rss_base"
done
ours=$(median <"$work/ours")
peer=$(median <"$work/peer")
printf 'startup.1GiB_window_shown_ms\t%s\t%s\t%s\n' "$ours" "$peer" "$(ratio "$ours" "$peer")"
ours=$(sort -n "$work/rss" | tail -n 1)
peer=$(sort -n "$work/rss_base" | tail -n 1)
printf 'startup.1GiB_peak_rss_KiB\t%s\t%s\t%s\n' "$ours" "$peer" "$(ratio "$ours" "$peer")"

ms_of() {
  local t0 t1
  t0=$(date +%s%N)
  "$@" >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000000))
}
runs=15
: >"$work/ours" && : >"$work/peer"
for _ in $(seq $runs); do
  ms_of "$installer" --help >>"$work/ours"
  ms_of "$build/installer" --list >>"$work/peer"
done
printf 'startup.help_ms\t%s\t-\t-\n' "$(median <"$work/ours")"
ours=$(median <"$work/peer")
printf 'startup.list_ms\t%s\t5\t%s\n' "$ours" "$(ratio "$ours" 5)"
size=$(stat -c %s "$installer")
printf 'startup.installer_base_bytes\t%s\t%s\t%s\n' "$size" 25000000 "$(ratio "$size" 25000000)"
