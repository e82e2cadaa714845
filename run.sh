#!/usr/bin/env bash
# Installs what is missing, builds, and starts the installer with its demo
# release (Install, Select, Start! install it at once).
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
./build.sh
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available. Run the installer in a virtual X server:"
  echo "  xvfb-run -a -s '-screen 0 1024x768x24' build/installer"
  exit 1
fi
exec build/installer
