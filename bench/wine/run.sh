#!/usr/bin/env bash
# UnRAR.dll and UNACEV2.DLL as Windows DLLs under Wine against their Linux
# build, natively, on the same archives through the same program
# (bench_wine_extract): MB/s of a large stored RAR entry, of a compressed
# RAR (LZSS) and of a compressed ACE archive, and the start-up of that
# program under Wine against natively, which the MB/s figures leave out.
# Builds the Windows side into build-windows/ (it needs the MinGW
# toolchain and Wine of deps.sh); without them it says so and prints no
# figures. Usage: run.sh [BUILD_DIR]   (default: the project's build/).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
windows=$root/build-windows
if ! command -v wine >/dev/null || ! command -v i686-w64-mingw32-g++-posix >/dev/null; then
  echo "bench/wine: no Wine or MinGW toolchain (deps.sh installs them); skipped" >&2
  exit 0
fi
"$root/build.sh" windows bench_wine_extract >/dev/null
linux_tool=$build/bench_wine_extract
windows_tool=$windows/bench_wine_extract.exe

# A prefix of the benchmark's own, so that a test run's server is left
# alone, with one wineserver kept for the whole run.
export INSTALLER_WINE_PREFIX=$windows/bench-wine-prefix
source "$root/tests/wine/wine-env.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/wine-bench-XXXXXX")
cleanup() {
  "$root/tests/wine/wine-server.sh" stop
  rm -rf "$work"
}
trap cleanup EXIT
"$root/tests/wine/wine-server.sh" start
"$build/bench_wine_data" "$work"

# figure NAME KIND ARCHIVE MEGABYTES ROUNDS: MB/s of both sides.
figure() {
  local name=$1 kind=$2 archive=$3 mb=$4 rounds=$5 library ours peer
  case $kind in
    rar) library=UnRAR.dll ;;
    ace) library=UNACEV2.DLL ;;
  esac
  ours=$(wine "$windows_tool" "$kind" "Z:$windows/support/$library" "Z:$archive" "Z:$work/out" "$rounds")
  peer=$("$linux_tool" "$kind" "$build/support/$library" "$archive" "$work/out" "$rounds")
  awk -v n="$name" -v mb="$mb" -v o="$ours" -v p="$peer" \
    'BEGIN { printf "%s\t%.1f\t%.1f\t%.3f\n", n, mb / o, mb / p, p / o }'
}
figure wine.rar_extract_stored_200MiB_MBps rar "$work/stored.rar" 209.7152 3
figure wine.rar_extract_lzss_20MB_MBps rar \
  "$root/tests/fixtures/rar-libarchive/test_read_format_rar_multi_lzss_blocks.rar" 20.131111 5
figure wine.ace_extract_mixed_32MiB_MBps ace "$work/mixed.ace" 33.554432 3

# Start-up: the program doing nothing, ten times each way, with the
# server already up (the mean in milliseconds).
startup_ms() {
  local start end i
  start=$(date +%s%N)
  for i in 1 2 3 4 5 6 7 8 9 10; do "$@" start; done
  end=$(date +%s%N)
  awk -v ns=$((end - start)) 'BEGIN { printf "%.1f", ns / 10 / 1e6 }'
}
ours=$(startup_ms wine "$windows_tool")
peer=$(startup_ms "$linux_tool")
awk -v o="$ours" -v p="$peer" 'BEGIN { printf "wine.extract_program_startup_ms\t%s\t%s\t%.3f\n", o, p, o / p }'
