#!/usr/bin/env bash
# Configures (once) and builds into build/: the targets named, or everything.
# As many jobs as CMAKE_BUILD_PARALLEL_LEVEL says, else one a processor.
set -euo pipefail
cd "$(dirname "$0")"
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
if [ $# -gt 0 ]; then
  cmake --build build -j "$jobs" --target "$@"
else
  cmake --build build -j "$jobs"
fi
