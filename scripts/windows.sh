#!/usr/bin/env bash
# Cross-compiles the core, the output, their plain tests and tallywick-cli
# for Windows with MinGW-w64 and runs them under Wine: the Windows-only
# code (wide paths, long paths, folder identity by volume and file index,
# reading files by wide name, replacing a report file, the wide command
# line, UTF-8 on the console) runs for real on this machine, and the
# command line must give the rows the Linux build gives. Build folder:
# build-windows/ (build-windows/bin/tallywick-cli.exe is one file).
# Usage: scripts/windows.sh [build|test]   (default: both)
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
what=${1:-all}
dir=build-windows

if [[ $what != test ]]; then
  configure "$dir" -DCMAKE_TOOLCHAIN_FILE="$TALLYWICK_ROOT/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_CORE_ONLY=ON -DTALLYWICK_BUILD_BENCH=OFF
  cmake --build "$dir" --parallel "$jobs" --target core_tests process_child tallywick-cli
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
  timeout 300 "$wine" "$dir/bin/core_tests.exe" --gtest_color=no || status=$?
  linux_cli=${TALLYWICK_LINUX_CLI:-build/bin/tallywick-cli}
  if [[ -x $linux_cli ]]; then
    timeout 300 bash tests/windows/cli_under_wine.sh "$linux_cli" "$dir/bin/tallywick-cli.exe" "$wine" || status=$?
  else
    echo "windows.sh: no Linux build at $linux_cli to hold tallywick-cli.exe against; build it first" >&2
    status=1
  fi
  "$server" -k 2>/dev/null || true
  exit "$status"
fi
