#!/usr/bin/env bash
# The volume writers of `installer-files build` on a release folder of real
# files (the system's libraries and documentation, about 96 MiB):
#   RAR, stored, against cp -r of the folder (ours/peer: time);
#   ACE, LZ77, against gzip -6 of the folder as one tar stream (ours/peer:
#   time, then size);
#   peak memory of a RAR and an ACE build of the folder and of a folder
#   four times larger (larger/smaller; flat is 1).
# Each time is the best of four, process start included; removing the last
# run's output is not timed.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=$build/bench_pack_volumes

# A fixed selection: the system's files in name order, up to the budget.
corpus() {
  local dest=$1 budget=$2 total=0 n=0
  mkdir -p "$dest"
  while IFS= read -r -d '' file; do
    size=$(stat -c %s "$file")
    [ $((total + size)) -le "$budget" ] || continue
    n=$((n + 1))
    mkdir -p "$dest/$((n % 16))"
    cp "$file" "$dest/$((n % 16))/$n-$(basename "$file")"
    total=$((total + size))
  done < <(find /usr/lib/x86_64-linux-gnu /usr/share/doc /usr/share/man -maxdepth 2 -type f -size +20k -print0 2>/dev/null | sort -z)
}
corpus "$work/release" $((96 * 1024 * 1024))
sync

# best CLEAN COMMAND...: the best of four runs of COMMAND, in milliseconds,
# each after CLEAN has made room for its output.
best() {
  local clean=$1 b="" t0 t1 ms
  shift
  for _ in 1 2 3 4; do
    "$clean"
    t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N)
    ms=$(((t1 - t0) / 1000000))
    if [ -z "$b" ] || [ "$ms" -lt "$b" ]; then b=$ms; fi
  done
  [ "$b" -gt 0 ] || b=1
  echo "$b"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%.2f", a/b}'; }

clean_out() { rm -rf "$work/out" "$work/copy" "$work/release.tar.gz"; mkdir "$work/out"; sync; }
ours_rar() { "$tool" rar "$work/release" "$work/out"; }
ours_ace() { "$tool" ace "$work/release" "$work/out"; }
peer_cp() { cp -r "$work/release" "$work/copy"; }
peer_gzip() { tar -cf - -C "$work/release" . | gzip -6 >"$work/release.tar.gz"; }

rar_ms=$(best clean_out ours_rar)
cp_ms=$(best clean_out peer_cp)
printf 'pack.rar_stored_96MiB_ms\t%s\t%s\t%s\n' "$rar_ms" "$cp_ms" "$(ratio "$rar_ms" "$cp_ms")"
ace_ms=$(best clean_out ours_ace)
ace_bytes=$(du -cb "$work/out"/* | tail -1 | cut -f1)
gzip_ms=$(best clean_out peer_gzip)
gzip_bytes=$(stat -c %s "$work/release.tar.gz")
printf 'pack.ace_lz77_96MiB_ms\t%s\t%s\t%s\n' "$ace_ms" "$gzip_ms" "$(ratio "$ace_ms" "$gzip_ms")"
printf 'pack.ace_lz77_96MiB_bytes\t%s\t%s\t%s\n' "$ace_bytes" "$gzip_bytes" "$(ratio "$ace_bytes" "$gzip_bytes")"

# Peak memory against the size of the folder: the same files four times.
mkdir -p "$work/large"
for copy in 1 2 3 4; do cp -r "$work/release" "$work/large/$copy"; done
peak() {  # KiB
  rm -rf "$work/out"; mkdir "$work/out"
  /usr/bin/time -f %M "$tool" "$1" "$2" "$work/out" 3 2>&1 >/dev/null | tail -1
}
for type in rar ace; do
  small=$(peak "$type" "$work/release"); large=$(peak "$type" "$work/large")
  printf 'pack.%s_peak_KiB_384MiB_vs_96MiB\t%s\t%s\t%s\n' "$type" "$large" "$small" "$(ratio "$large" "$small")"
done
