#!/usr/bin/env bash
# UNACEV2.DLL's decode speed on 8 MiB of mixed content (text, binary,
# audio-like, picture-like) against gzip -d of the same content, and its
# peak memory on 32 MiB against 8 MiB (flat: bounded by the dictionary).
# Usage: run.sh [BUILD_DIR]   (default: the project's build/). Builds nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
exec "$build/bench_ace" "$build"
