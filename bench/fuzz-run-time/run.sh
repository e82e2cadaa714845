#!/usr/bin/env bash
# Fuzzes the loader's reading and unpacking of the run-time with libFuzzer
# (clang, AddressSanitizer and UndefinedBehaviorSanitizer) for FUZZ_SECONDS
# (default 180). Seeds: small programs make-run-time packs (a bare ELF
# header as the loader, a few tiny entries), made afresh in a temporary
# folder, and every input kept before. Prints one bench line: the number of
# inputs found that crash, hang or run out of memory (no peer); the log
# gives the executions. This run's are kept in build-fuzz/findings/run_time/;
# each one fixed goes to tests/fixtures/run-time/fuzz/ (see the MANIFEST
# there), where the replay test keeps it fixed.
# Usage: run.sh [BUILD_DIR]   (the build whose make-run-time makes the seeds;
#                              the fuzzer builds in build-fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
tools=$(cd "${1:-$root/build}" && pwd)
seconds=${FUZZ_SECONDS:-180}
. "$root/bench/fuzz_support.sh"
target=run_time
fuzz_build ${target}_fuzzer
cmake --build "$tools" -j 2 --target make-run-time >&2

made=$(mktemp -d)
trap 'rm -rf "$made"' EXIT
seeds="$made/seeds"
mkdir -p "$seeds" "$made/lib/sub"
# A 64-byte ELF header without program or section headers: an image that
# ends where the header does.
{ printf '\177ELF\002\001\001'; head -c 57 /dev/zero; } >"$made/loader"
echo 'first part' >"$made/app"
head -c 700 /dev/urandom >"$made/lib/random.so"
printf 'x%.0s' $(seq 2000) >"$made/lib/sub/long.txt"
: >"$made/empty"
make_seed() {
  printf '%b' "$2" >"$made/entries"
  (cd "$made" && "$tools/make-run-time" loader entries "$1" "$seeds/$3") >&2
}
make_seed 1 'app\tapp\n' one-entry
make_seed 3 'app\tapp\nlib/random.so\tlib/random.so\nlib/sub/long.txt\tlib/sub/long.txt\nempty\tempty\n' four-entries
make_seed 19 'app\tlib/sub/long.txt\nlib/a\tapp\nlib/b\tlib/random.so\n' three-entries
cp "$root"/tests/fixtures/run-time/fuzz/* "$seeds/" 2>/dev/null || true
rm -f "$seeds"/*.md

mkdir -p "$made/tmp"
# The jobs fork mode ends at the time limit leave their scratch folders in
# TMPDIR.
TMPDIR="$made/tmp" fuzz_run "$target" "$seeds" 16384
