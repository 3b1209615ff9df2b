#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and
# runs them: the counting rule (against a plain reference), the XML and
# binary readers, and the reading of an earlier run with its review.
# Usage: scripts/fuzz.sh [SECONDS] [build|run]   (default 60 seconds, both steps)
# A finding (a crash or a difference between the fast counter and the plain
# reference) stops the run, leaves the input in build-fuzz/findings/ and
# makes the script fail.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
seconds=${1:-60}
what=${2:-all}
if [[ "$what" != run ]]; then
  bash scripts/setup.sh scripts/packages-build.txt scripts/packages-check.txt
  flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTALLYWICK_FUZZ=ON -DTALLYWICK_BUILD_TESTS=OFF -DTALLYWICK_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags"
  cmake --build build-fuzz --target fuzz_count fuzz_items fuzz_review --parallel "$jobs"
fi
if [[ "$what" != build ]]; then
  mkdir -p build-fuzz/corpus build-fuzz/findings
  export ASAN_OPTIONS=detect_leaks=0
  echo "Fuzzing the counting rule for ${seconds}s..."
  build-fuzz/bin/fuzz_count -max_total_time="$seconds" -max_len=4096 -timeout=10 \
    -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
    build-fuzz/corpus fuzz/corpus 2>&1
  echo "Fuzzing the XML and binary project readers for ${seconds}s..."
  mkdir -p build-fuzz/corpus-items
  build-fuzz/bin/fuzz_items -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
    build-fuzz/corpus-items tests/data/formats 2>&1
  echo "Fuzzing the reading of an earlier run and the review for ${seconds}s..."
  mkdir -p build-fuzz/corpus-review
  build-fuzz/bin/fuzz_review -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix=build-fuzz/findings/ -print_final_stats=1 \
    build-fuzz/corpus-review fuzz/corpus-review 2>&1
  echo "fuzz: no findings in ${seconds}s"
fi
