#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) and runs each
# for a bounded time: fuzz/run.sh [SECONDS_PER_TARGET]. A finding fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
build="$root/build-fuzz"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DROMWRIGHT_BUILD_GUI=OFF -DBUILD_TESTING=OFF -DROMWRIGHT_SANITIZE=ON -DROMWRIGHT_BUILD_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target fuzz_hex_line fuzz_srec_line fuzz_elf fuzz_conversion fuzz_ini fuzz_build_flow

export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A run as slow as a 16 MiB ROM written four times under the sanitizers is
# no finding; one that hangs is.
for target in hex_line srec_line elf conversion ini build_flow; do
  corpus="$build/corpus/$target"
  log="$build/findings/$target.log"
  mkdir -p "$corpus" "$build/findings/$target"
  echo "-- fuzz_$target for ${seconds}s"
  status=0
  (cd "$build/findings/$target" &&
    exec "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=2048 \
      -max_len=4096 -print_final_stats=1 "$corpus" "$root/fuzz/corpus/$target") >"$log" 2>&1 || status=$?
  grep -E "^(stat::number_of_executed_units|stat::peak_rss_mb|==[0-9]+==|SUMMARY|Done)" "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$target found something (exit $status); the input is in $build/findings/$target:" >&2
    tail -n 60 "$log" >&2
    exit 1
  fi
done
