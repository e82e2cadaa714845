#!/usr/bin/env bash
# Makes the build folder's Wine prefix once (about 6 s), under a lock so
# that the tests started side by side wait for one another instead of
# booting it twice; later calls return at once.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"
[ -f "$WINEPREFIX/.complete" ] && exit 0
mkdir -p "$(dirname "$WINEPREFIX")"
(
  flock 9
  [ -f "$WINEPREFIX/.complete" ] && exit 0
  rm -rf "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.complete"
) 9>"$WINEPREFIX.lock"
