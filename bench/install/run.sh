#!/usr/bin/env bash
# The installation benchmarks that drive the built installer as a whole.
set -euo pipefail
bash "$(dirname "$0")/large_release.sh" "$1"
