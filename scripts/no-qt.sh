#!/usr/bin/env bash
# Builds the core and the command line as a machine without Qt would, into
# build-noqt/ (Qt is hidden from CMake), and runs the tests that such a
# build has: the plain core tests and the command line's own.
# Usage: scripts/no-qt.sh
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
configure build-noqt -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON \
  -DTALLYWICK_BUILD_BENCH=OFF
cmake --build build-noqt --parallel "$jobs"
if [[ -e build-noqt/bin/tallywick || -e build-noqt/bin/Tallywick ]]; then
  echo "no-qt.sh: the window was built without Qt" >&2
  exit 1
fi
ctest --test-dir build-noqt --output-on-failure --timeout 600 -j "$jobs"
