#!/usr/bin/env bash
# Installs what is missing, builds (the libraries also with clang, in
# build-clang/, and for Windows, in build-windows/), and runs every test
# (the Windows build's under Wine); then builds the tests labelled
# "sanitize" (and what they load) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them again there.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
./build.sh

# The run-time libraries and the archive writers once more, built by clang
# with -Wsign-conversion (which g++'s -Wconversion does not cover) and every
# warning an error; only those targets, so this takes seconds once built.
[ -f build-clang/build.ninja ] ||
  cmake -S . -B build-clang -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS="-Wsign-conversion -Werror" -DCMAKE_CXX_FLAGS="-Wsign-conversion -Werror" \
    -DINSTALLER_BUILD_TESTS=OFF -DINSTALLER_BUILD_BENCH=OFF >/dev/null
cmake --build build-clang -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" --target \
  installer_common safe_output rar_headers ace_decoder bass_library unrar_library ace_library archive_writers

# The sanitizer build runs beside the tests, at a lower priority: most of
# the tests' time is spent waiting on windows and processes, and the tests
# keep the processor when they need it. Its output goes to
# build-asan/build.log and is shown when it fails.
[ -f build-asan/build.ninja ] ||
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DINSTALLER_SANITIZE=ON -DINSTALLER_BUILD_BENCH=OFF >/dev/null
setsid nice -n 10 cmake --build build-asan -j 2 --target sanitize_tests >build-asan/build.log 2>&1 &
sanitizer_build=$!
trap 'kill -TERM -- -"$sanitizer_build" 2>/dev/null || true' EXIT

# Three at a time on two processors, for the same reason; the longest
# tests start first (their COST), so none is left to run alone at the end.
ctest --test-dir build --output-on-failure -j 3

# The Windows build and its tests under Wine (build-windows/): the run-time
# libraries as 32-bit DLLs and their tests as Windows programs, in one Wine
# prefix and with one wineserver for the run.
./build.sh windows
ctest --test-dir build-windows --output-on-failure -j 3

if ! wait "$sanitizer_build"; then
  tail -n 60 build-asan/build.log
  echo "The sanitizer build failed; the whole output is in build-asan/build.log." >&2
  exit 1
fi
ctest --test-dir build-asan -L sanitize --output-on-failure -j 2
