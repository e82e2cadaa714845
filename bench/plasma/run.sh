#!/bin/sh
# Usage: bench/plasma/run.sh BUILD_DIR
# Prints name<TAB>ours<TAB>peer<TAB>ratio lines: one 396 x 292 frame in
# microseconds (with the palette, without it, and smoothed; peer: a plain
# memset of the same frame picture), and the credits window's plasma at its
# 50 ms in percent of one core and frames a second (peer: the 20 a second
# asked for). PLASMA_BENCH_SECONDS sets how long that run lasts (default 3);
# PLASMA_PLAIN=1 measures the plain code a processor without AVX2 runs,
# PLASMA_AVX2=1 the 256-bit code one without AVX-512 (VBMI) runs.
set -eu
BUILD_DIR=${1:?usage: $0 BUILD_DIR}
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} exec "$BUILD_DIR/plasma_bench"
