#!/usr/bin/env bash
# Cross-compiles the core and its plain tests for Windows with MinGW-w64
# and runs the tests under Wine: the Windows-only code (wide paths, long
# paths, folder identity by volume and file index, reading files by wide
# name) runs for real on this machine. Build folder: build-windows/.
# Usage: scripts/windows.sh [build|test]   (default: both)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
what=${1:-all}
dir=build-windows

if [[ $what != test ]]; then
  configure "$dir" -DCMAKE_TOOLCHAIN_FILE="$TALLYWICK_ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_CORE_ONLY=ON -DTALLYWICK_BUILD_BENCH=OFF
  cmake --build "$dir" --parallel "$jobs" --target core_tests
fi

if [[ $what != build ]]; then
  # A Wine prefix of the build's own, made once, kept quiet and headless.
  export WINEPREFIX="$TALLYWICK_ROOT/$dir/wineprefix"
  export WINEDEBUG=-all
  export WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY
  # Debian's wine64 keeps its programs in /usr/lib/wine.
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  server=$(command -v wineserver || echo /usr/lib/wine/wineserver64)
  if [[ ! -f "$WINEPREFIX/system.reg" ]]; then
    "$wine" wineboot --init >/dev/null 2>&1 || true
    "$server" -w || true
  fi
  status=0
  "$wine" "$dir/bin/core_tests.exe" --gtest_color=no || status=$?
  "$server" -k 2>/dev/null || true
  exit "$status"
fi
