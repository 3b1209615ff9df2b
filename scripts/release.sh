#!/usr/bin/env bash
# Builds a release (Release build type) into build-release/ and, on Linux,
# the Debian package build-release/tallywick_<version>_<arch>.deb.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
bash scripts/setup.sh scripts/packages-build.txt scripts/packages-packaging.txt
configure build-release -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_TESTS=OFF -DTALLYWICK_BUILD_BENCH=OFF
cmake --build build-release --parallel "$jobs"
(cd build-release && cpack -G DEB)
ls build-release/tallywick_*.deb
