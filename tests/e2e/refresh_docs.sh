#!/usr/bin/env bash
# Copies the demo suite's latest screenshots (openbox run) into docs/ as
# the README's pictures, quantised to a small palette so they stay small.
# Usage: refresh_docs.sh [BUILD]   (default: the project's build/)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
shots=${1:-$root/build}/e2e/openbox
# screenshot of the suite -> picture of the README
pictures="start:main-window chooser:chooser installation:installation nfo-viewer:nfo-viewer credits:credits"
for pair in $pictures; do
  [ -f "$shots/${pair%%:*}.png" ] || { echo "no $shots/${pair%%:*}.png: run the demo suite first" >&2; exit 1; }
done
for pair in $pictures; do
  convert "$shots/${pair%%:*}.png" -strip -dither None -colors 64 "PNG8:$root/docs/${pair#*:}.png"
  echo "docs/${pair#*:}.png: $(stat -c %s "$root/docs/${pair#*:}.png") bytes"
done
