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
build="$root/build-fuzz"

have_fuzzer_runtime() {
  command -v clang++ >/dev/null 2>&1 &&
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null
}
have_fuzzer_runtime || "$root/deps.sh" >&2

[ -f "$build/build.ninja" ] ||
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DINSTALLER_FUZZ=ON -DINSTALLER_BUILD_BENCH=OFF >&2
cmake --build "$build" -j 2 --target rar_header_walk_fuzzer rar_extraction_fuzzer >&2

# Seeds: the small RAR fixtures and every input found before.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
find "$root/tests/fixtures/rar" -type f ! -name '*.md' -size -64k -exec cp {} "$seeds/" \;

for target in rar_header_walk rar_extraction; do
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  # Fork mode goes on after a finding, so one run counts them all.
  "$build/${target}_fuzzer" "$corpus" "$seeds" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
    -artifact_prefix="$findings/" >"$build/$target.log" 2>&1 || true
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  printf 'fuzz.%s_crashes\t%s\t-\t-\n' "$target" "$found"
done
