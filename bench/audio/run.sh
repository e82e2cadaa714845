#!/usr/bin/env bash
# Usage: bench/audio/run.sh BUILD_DIR
# Prints name<TAB>ours<TAB>peer<TAB>ratio lines:
#   audio.render_cpu_ms_per_audio_s   CPU time per second of Freaky1.xm,
#                                     played once through bass.dll into
#                                     SDL's disk driver (/dev/null), against
#                                     openmpt123 --render of the same module
#                                     to a WAV file (medians of 5);
#   audio.installer_playing_cpu_pct   the share of one core that the
#                                     installer's audio thread takes while
#                                     the main window plays (SDL's dummy
#                                     driver, real time; no peer; under 1).
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR}
module=$build/support/Freaky1.xm
work=$(mktemp -d)
. "$(dirname "$0")/../../tests/e2e/xsession.sh"
trap 'stop_x_session; rm -rf "$work"' EXIT

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }

# The module's length in seconds, as libopenmpt reckons it.
seconds=$(openmpt123 --info "$module" 2>/dev/null | sed -n 's/^Duration\.*: *\([0-9]*\):\([0-9.]*\)$/\1 \2/p' |
  awk '{printf "%.3f", $1 * 60 + $2}')
cp "$module" "$work/peer.xm"
: >"$work/ours" && : >"$work/peer"
for _ in 1 2 3 4 5; do
  "$build/audio_bench" "$build/support" "$module" 2>/dev/null >>"$work/ours"
  /usr/bin/time -f '%U %S' -o "$work/time" openmpt123 --quiet --force --render --samplerate 44100 --channels 2 \
    "$work/peer.xm" >/dev/null 2>&1
  awk '{print $1 + $2}' "$work/time" >>"$work/peer"
done
ours=$(median <"$work/ours" | awk -v s="$seconds" '{printf "%.3f", 1000 * $1 / s}')
peer=$(median <"$work/peer" | awk -v s="$seconds" '{printf "%.3f", 1000 * $1 / s}')
printf 'audio.render_cpu_ms_per_audio_s\t%s\t%s\t%s\n' "$ours" "$peer" "$(ratio "$ours" "$peer")"

# The installer playing in a private X server: the CPU ticks of its audio
# threads (SDL names them SDLAudio...) over ten seconds of music.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export SDL_AUDIODRIVER=dummy
start_x_session
"$build/installer" >/dev/null 2>&1 &
pid=$!
shown=$(wait_for_window "^(Maltrev's Installer|Error)$")
audio_ticks() {
  local total=0 task
  for task in /proc/"$pid"/task/*; do
    case "$(cat "$task/comm" 2>/dev/null)" in
      SDLAudio*) total=$((total + $(awk '{print $14 + $15}' "$task/stat"))) ;;
    esac
  done
  echo "$total"
}
sleep 1
t0=$(date +%s%N); c0=$(audio_ticks)
sleep 10
t1=$(date +%s%N); c1=$(audio_ticks)
kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
share=$(awk -v c=$((c1 - c0)) -v hz="$(getconf CLK_TCK)" -v ns=$((t1 - t0)) \
  'BEGIN{printf "%.2f", 100 * (c / hz) / (ns / 1e9)}')
printf 'audio.installer_playing_cpu_pct\t%s\t-\t-\n' "$share"
