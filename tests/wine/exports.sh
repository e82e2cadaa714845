#!/usr/bin/env bash
# exports.sh DLL VERSION_SCRIPT: the Windows library exports exactly the
# names the Linux build's version script lists (undecorated, as the callers
# resolve them), and imports from no DLL but the system's own.
set -euo pipefail
dll=$1
map=$2
expected=$(sed -n 's/^ *\([A-Za-z_][A-Za-z0-9_]*\);$/\1/p' "$map" | sort)
dump=$(i686-w64-mingw32-objdump -p "$dll")
actual=$(printf '%s\n' "$dump" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") || { echo "exports differ (< missing, > extra)"; exit 1; }
imports=$(printf '%s\n' "$dump" | sed -n 's/^\s*DLL Name: //p' | tr 'a-z' 'A-Z' | sort -u)
unexpected=$(printf '%s\n' "$imports" | grep -vxE 'KERNEL32.DLL|MSVCRT.DLL|NTDLL.DLL|WINMM.DLL|USER32.DLL|ADVAPI32.DLL|BCRYPT.DLL' || true)
[ -z "$unexpected" ] || { echo "imports a DLL that is not the system's: $unexpected"; exit 1; }
echo "$(printf '%s\n' "$expected" | wc -l) entry points, nothing else; imports: $(echo $imports)"
