#!/usr/bin/env bash
# Builds and runs every benchmark; prints one line per figure:
# name, ours, peer, ratio (ours/peer; tab-separated).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Everything the tests build, and the benchmark programs on top.
"$root/build.sh" all benchmarks >/dev/null
printf 'name\tours\tpeer\tratio\n'
for script in "$root"/bench/*/run.sh; do
  bash "$script" "$root/build"
done
