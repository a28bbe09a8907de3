#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) into build-fuzz/
# and runs each for SECONDS (60 by default) from a seed corpus of the test
# fixtures and the sample drawing. Findings land in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDWG_FUZZ=ON -DDWG_BENCH=OFF >/dev/null
cmake --build build-fuzz --target fuzz_scan fuzz_pads_text fuzz_picture make_seeds

seeds=build-fuzz/seeds
rm -rf "$seeds"
build-fuzz/tests/make_seeds "$seeds"
mkdir -p build-fuzz/findings
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$PWD/tests/sanitizer/lsan.supp
for target in fuzz_scan fuzz_pads_text fuzz_picture; do
  corpus=build-fuzz/corpus/$target
  mkdir -p "$corpus"
  # Pictures fill font and glyph caches at every new text size, which
  # libFuzzer's leak check after each such input takes for a leak to look
  # for (a tenth of the speed); LeakSanitizer still checks the whole run at
  # its end.
  per_input=()
  [ "$target" = fuzz_picture ] && per_input=(-detect_leaks=0)
  echo "== $target for ${seconds}s"
  output=$(build-fuzz/tests/$target "${per_input[@]}" -max_total_time="$seconds" -max_len=8192 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/$target- "$corpus" "$seeds" 2>&1 || true)
  grep -E "^#[0-9]+ *DONE|stat::number_of_executed_units|ERROR|SUMMARY|Test unit written" <<<"$output" || true
  if grep -q "ERROR: LeakSanitizer" <<<"$output"; then
    echo "$target leaked memory over the run (see above)"
    echo "fuzz targets: 0 passed, 1 failed"
    exit 1
  fi
  if ls build-fuzz/findings/$target-* >/dev/null 2>&1; then
    echo "$target found a failing input: build-fuzz/findings/"
    echo "fuzz targets: 0 passed, 1 failed"
    exit 1
  fi
done
echo "fuzz targets: 3 passed, 0 failed"
