#!/usr/bin/env bash
# Installs what is missing, builds, and starts the installer with its demo
# release (Install, Select, Start! install it at once).
set -euo pipefail
cd "$(dirname "$0")"
./deps.sh
# Only what running needs: the demo installers (with the support files and
# libraries they carry), the bare base installer and the two tools; the
# tests and benchmarks are built by ./test.sh.
./build.sh installer installer_ace installer_base installer-files ace-extract
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available. Install without windows instead:"
  echo "  build/installer --unattended --target DIR"
  exit 1
fi
exec build/installer
