#!/usr/bin/env bash
# Builds the core, the GUI library and the tests with AddressSanitizer and
# UndefinedBehaviorSanitizer into build-asan/ and runs every test there; any
# sanitizer report fails it.
# Usage: scripts/sanitize.sh [build|test]   (default: both)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
what=${1:-all}
if [[ "$what" != test ]]; then
  bash scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt
  flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
  # -g1 keeps the line tables the sanitizer reports need and drops the rest
  # of the debug information, a third of this build's compile time.
  configure build-asan -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DTALLYWICK_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined"
  cmake --build build-asan --parallel "$jobs"
fi
if [[ "$what" != build ]]; then
  export QT_QPA_PLATFORM=offscreen
  export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
  ctest --test-dir build-asan --output-on-failure --timeout 900 -j "$jobs"
fi
