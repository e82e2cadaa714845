#!/usr/bin/env bash
# UnRAR.dll against bsdtar (single archive, stored and compressed) and unar
# (volume set): MB/s and the peak memory of extracting one 200 MiB entry.
# Usage: run.sh [BUILD_DIR]   (default: the project's build/). Builds nothing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build}" && pwd)
exec "$build/bench_rar" "$build" "$here/../../tests/fixtures"
