#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test; then builds the
# tests labelled "sanitize" (and what they load) with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ and runs them again there.
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
./build.sh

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
# The fresh-machine test (a whole ./test.sh in a new Debian root) is CI's
# (.ci/run), and never runs inside itself.
if ! ctest --test-dir build --output-on-failure -j 3 -LE fresh-machine; then
  echo "Tests in build/ failed (listed above); the sanitizer half (build-asan/) was not run." >&2
  exit 1
fi

if ! wait "$sanitizer_build"; then
  tail -n 60 build-asan/build.log
  echo "The sanitizer build failed; the whole output is in build-asan/build.log." >&2
  exit 1
fi
ctest --test-dir build-asan -L sanitize --output-on-failure -j 2
