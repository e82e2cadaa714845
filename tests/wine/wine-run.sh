#!/usr/bin/env bash
# wine-run.sh PREFIX PROGRAM ARGS...: runs a Windows test program under
# Wine (ctest's cross-compiling emulator): in the build folder's own Wine
# prefix PREFIX, which wine-prefix.sh makes once, and with the wineserver that the run's first test started
# still there, so a program starts in a fraction of a second.
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
export INSTALLER_WINE_PREFIX=$1
shift
source "$here/wine-env.sh"
"$here/wine-prefix.sh" >/dev/null
exec wine "$@"
