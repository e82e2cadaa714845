#!/usr/bin/env bash
# Builds and runs every benchmark; prints one line per figure:
# name, ours, peer, ratio (ours/peer; tab-separated).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/build.sh" >/dev/null
printf 'name\tours\tpeer\tratio\n'
for script in "$root"/bench/*/run.sh; do
  bash "$script" "$root/build"
done
