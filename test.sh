#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the
# tests labelled "sanitize" (and what they load) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them again there.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
./build.sh
ctest --test-dir build --output-on-failure -j 2

[ -f build-asan/build.ninja ] ||
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DINSTALLER_SANITIZE=ON -DINSTALLER_BUILD_BENCH=OFF
cmake --build build-asan -j 2 --target sanitize_tests
ctest --test-dir build-asan -L sanitize --output-on-failure -j 2
