#!/usr/bin/env bash
# The storage's write of a 100 MiB stored file (from where it lies in a
# file, as the installer writes from its own) against cp of the same file.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ours=$("$build/bench_storage_write" "$work/source.bin" "$work/ours.bin")
best=""
for _ in 1 2 3 4 5; do
  rm -f "$work/copy.bin"
  t0=$(date +%s%N); cp "$work/source.bin" "$work/copy.bin"; t1=$(date +%s%N)
  ms=$(((t1 - t0) / 1000000))
  [ -z "$best" ] || [ "$ms" -lt "$best" ] && best=$ms
done
[ "$best" -gt 0 ] || best=1
printf 'storage.write_100MiB_ms\t%s\t%s\t%s\n' "$ours" "$best" "$(awk -v a="$ours" -v b="$best" 'BEGIN{printf "%.2f", a/b}')"
