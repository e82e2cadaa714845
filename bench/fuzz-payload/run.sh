#!/usr/bin/env bash
# Fuzzes the application's reading of its own file with libFuzzer (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer) for FUZZ_SECONDS (default
# 180): the trailer and its checksum, the design data, and the stored files
# written out and removed. Seeds: small installers installer-files creates
# from a bare ELF header and a few tiny files, made afresh in a temporary
# folder, and every input kept before. Prints one bench line: the number of
# inputs found that crash, hang or run out of memory (no peer); the log
# gives the executions. This run's are kept in build-fuzz/findings/payload/;
# each one fixed goes to tests/fixtures/payload/fuzz/ (see the MANIFEST
# there), where the replay test keeps it fixed.
# Usage: run.sh [BUILD_DIR]   (the build whose installer-files makes the
#                              seeds; the fuzzer builds in build-fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tools=$(cd "${1:-$root/build}" && pwd)
seconds=${FUZZ_SECONDS:-180}
. "$root/bench/fuzz_support.sh"
target=payload
fuzz_build ${target}_fuzzer
cmake --build "$tools" -j 2 --target installer-files >&2

made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
seeds="$made/seeds"
mkdir -p "$seeds"
# A 64-byte ELF header stands in for the program.
{ printf '\177ELF\002\001\001'; head -c 57 /dev/zero; } >"$made/program"
echo 'a note' >"$made/note.txt"
head -c 700 /dev/urandom >"$made/random.bin"
printf 'x%.0s' $(seq 2000) >"$made/long.txt"
: >"$made/empty"
files="$tools/installer-files"
(
  cd "$made"
  "$files" create program note.txt -o "$seeds/one-file" >&2
  "$files" create program note.txt random.bin long.txt empty -o "$seeds/four-files" >&2
  "$files" set "$seeds/one-file" FileStorage Extra long.txt -o "$seeds/extra-value" >&2
)
cp "$root"/tests/fixtures/payload/fuzz/* "$seeds/" 2>/dev/null || true
rm -f "$seeds"/*.md

mkdir -p "$made/tmp"
# The jobs fork mode ends at the time limit leave their scratch folders in
# TMPDIR.
TMPDIR="$made/tmp" fuzz_run "$target" "$seeds" 16384
