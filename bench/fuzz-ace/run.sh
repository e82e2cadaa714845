#!/usr/bin/env bash
# Fuzzes the ACE library with libFuzzer (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) for FUZZ_SECONDS (default 180), seeded with
# the real archives and the test writer's archives. Prints one bench line:
# executions per second (no peer). A crash leaves its input in
# build/fuzz-ace/ (keep it in tests/fixtures/ace/fuzz/) and fails the script.
# Usage: run.sh [BUILD_DIR]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${FUZZ_SECONDS:-180}
work="$build/fuzz-ace"
mkdir -p "$work/corpus" "$work/findings"

ace="$root/libs/ace"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root/libs" \
  "$root/tests/fuzz/ace_fuzz.cpp" "$ace"/*.cpp "$root/libs/safe_output/safe_output.cpp" "$root/libs/common/cp437.cpp" "$root/libs/common/regular_file.cpp" \
  -lz -o "$work/ace_fuzzer"

cp "$root"/tests/fixtures/ace/*.ace "$work/corpus/" 2>/dev/null || true
[ -x "$build/ace_writer_samples" ] && "$build/ace_writer_samples" "$work/corpus" >/dev/null
cp "$root"/tests/fixtures/ace/fuzz/* "$work/corpus/" 2>/dev/null || true

log="$work/fuzz.log"
rc=0
"$work/ace_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=1024 \
  -print_final_stats=1 -artifact_prefix="$work/findings/" "$work/corpus" >"$log" 2>&1 || rc=$?
runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
[ -n "$runs" ] || runs=$(grep -oE '^#[0-9]+' "$log" | tail -1 | tr -d '#')
per_s=$(awk -v r="${runs:-0}" -v s="$seconds" 'BEGIN { printf "%.0f", r / s }')
printf 'ace.fuzz_execs_per_s\t%s\t-\t-\n' "$per_s"
if [ "$rc" != 0 ]; then
  echo "fuzzing found a failure; input and log in $work" >&2
  tail -40 "$log" >&2
  exit 1
fi
