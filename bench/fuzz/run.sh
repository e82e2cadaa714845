#!/usr/bin/env bash
# Fuzzes the RAR library with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for FUZZ_SECONDS (default 180) per target: the
# header walk alone, and open + every header + a test of every entry.
# Prints one line per target: the number of inputs found that crash, hang or
# run out of memory (no peer). This run's are kept in build-fuzz/findings/TARGET/;
# each one fixed goes to tests/fixtures/rar/fuzz/ (see the MANIFEST there),
# where the replay test keeps it fixed.
# Usage: run.sh [BUILD_DIR]   (ignored: the fuzzers build in build-fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
seconds=${FUZZ_SECONDS:-180}
. "$root/bench/fuzz_support.sh"
fuzz_build rar_header_walk_fuzzer rar_extraction_fuzzer

# Seeds: the small RAR fixtures and every input found before.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
find "$root/tests/fixtures/rar" "$root/tests/fixtures/rar-libarchive" -type f ! -name '*.md' ! -name '*.json' ! -name COPYING -size -64k -exec cp {} "$seeds/" \;

for target in rar_header_walk rar_extraction; do
  fuzz_run "$target" "$seeds" 65536
done
