#!/usr/bin/env bash
# The library exports exactly the entry points the binding resolves.
set -euo pipefail
library=$1
binding=$2
expected=$(grep -o 'X(BASS_[A-Za-z0-9]*)' "$binding" | sed 's/X(\(.*\))/\1/' | sort)
actual=$(nm -D --defined-only "$library" | awk '{print $3}' | sort)
[ "$(printf '%s\n' "$expected" | wc -l)" = 88 ] || { echo "the binding lists $(printf '%s\n' "$expected" | wc -l) entry points"; exit 1; }
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || { echo "exports differ (< missing, > extra)"; exit 1; }
echo "88 entry points, nothing else"
