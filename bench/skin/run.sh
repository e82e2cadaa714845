#!/bin/sh
# Usage: bench/skin/run.sh BUILD_DIR
# Prints name<TAB>ours<TAB>peer<TAB>ratio lines: shape building in
# microseconds a call (peer: subtracting the key runs one by one), and the
# scrolling text at 5 ms in percent of one core and ticks a second (peer:
# the 200 ticks a second asked for). SKIN_BENCH_SECONDS sets how long each
# scroller run lasts (default 3).
set -eu
BUILD_DIR=${1:?usage: $0 BUILD_DIR}
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$BUILD_DIR/skin_bench"
