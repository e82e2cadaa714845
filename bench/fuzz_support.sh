# Sourced by the fuzzing benchmarks (bench/fuzz*/run.sh): the fuzz build and
# one fork-mode run of a target, told as one bench line. Expects root (the
# project) and seconds (the time per target) to be set.
build="$root/build-fuzz"

have_fuzzer_runtime() {
  command -v clang++ >/dev/null 2>&1 &&
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null
}

# fuzz_build TARGET...: clang with libFuzzer and the sanitizers, in build-fuzz/.
fuzz_build() {
  have_fuzzer_runtime || "$root/deps.sh" >&2
  [ -f "$build/build.ninja" ] ||
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DINSTALLER_FUZZ=ON -DINSTALLER_BUILD_BENCH=OFF >&2
  cmake --build "$build" -j 2 --target "$@" >&2
}

# fuzz_run TARGET SEEDS MAX_LEN: fuzzes build-fuzz/TARGET_fuzzer from SEEDS
# (its corpus kept in build-fuzz/corpus/TARGET, this run's findings in
# build-fuzz/findings/TARGET) and prints fuzz.TARGET_crashes. Fork mode goes
# on after a finding, so one run counts them all.
fuzz_run() {
  local target=$1 seeds=$2 max_len=$3 corpus findings found
  corpus="$build/corpus/$target"
  findings="$build/findings/$target"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  "$build/${target}_fuzzer" "$corpus" "$seeds" \
    -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -artifact_prefix="$findings/" >"$build/$target.log" 2>&1 || true
  found=$(find "$findings" -type f \( -name 'crash-*' -o -name 'timeout-*' -o -name 'oom-*' -o -name 'leak-*' \) | wc -l)
  printf 'fuzz.%s_crashes\t%s\t-\t-\n' "$target" "$found"
}
