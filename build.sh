#!/usr/bin/env bash
# Configures (once) and builds into build/: the targets named, or everything.
# ./build.sh windows [targets]: the same for 32-bit Windows, cross-compiled
# into build-windows/ (cmake/mingw-i686.cmake), with the dependencies built
# from Debian's source packages (deps/); the Windows installers are packed
# with the Linux build's payload tool and resources and carry its demo
# releases, so the Linux installers are built first.
# As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says, else one a processor.
set -euo pipefail
cd "$(dirname "$0")"
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
build=build
if [ "${1:-}" = windows ]; then
  shift
  build=build-windows
  source deps/libopenmpt.sh
  openmpt=$(libopenmpt_prefix i686-w64-mingw32)
  ./build.sh installer-files installer installer_ace ace_writer_samples rar4gen
  [ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DINSTALLER_BUILD_BENCH=OFF \
    -DINSTALLER_OPENMPT_PREFIX="$openmpt"
  grep -q "^INSTALLER_HOST_BUILD:PATH=$PWD/build\$" "$build/CMakeCache.txt" ||
    cmake -S . -B "$build" -DINSTALLER_HOST_BUILD="$PWD/build" >/dev/null
fi
[ -f "$build/build.ninja" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ $# -gt 0 ]; then
  cmake --build "$build" -j "$jobs" --target "$@"
else
  cmake --build "$build" -j "$jobs"
fi
