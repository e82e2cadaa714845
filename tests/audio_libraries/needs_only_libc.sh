#!/usr/bin/env bash
# The library names no shared library but the C library's own parts: what it
# needs is inside it (bass.dll: SDL2, libopenmpt and the C++ run-time, the
# sound servers opened by SDL only where the host has them; UnRAR.dll:
# libarchive and zlib; UNACEV2.DLL: zlib and the C++ run-time).
set -euo pipefail
library=$1
needed=$(readelf -d "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort | tr '\n' ' ')
allowed=" libc.so.6 libm.so.6 ld-linux-x86-64.so.2 "
for name in $needed; do
  case "$allowed" in *" $name "*) ;; *) echo "$library needs $name (all it needs: $needed)"; exit 1 ;; esac
done
# ldd agrees, and nothing it needs is missing.
if ldd "$library" | grep -vE 'linux-vdso|libc\.so|libm\.so|ld-linux'; then
  echo "ldd shows more than the C library"; exit 1
fi
echo "needs only: $needed"
