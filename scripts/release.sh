#!/usr/bin/env bash
# Builds a release (Release build type) into build-release/ and, on Linux,
# the two Debian packages (tallywick, the window; tallywick-cli, the command
# line without Qt), the command line's archive for any Linux runner
# (statically linked) and its Windows .exe (the MinGW cross-build that the
# tests run under Wine), each with a .sha256 beside it, in
# build-release/dist/.
# With --cli-only: only the command line (no Qt), its plain tests, and its
# archive, in build-cli/dist/ (as the arm64 job builds it).
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
if [[ ${1:-} == --cli-only ]]; then
  bash scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt
  configure build-cli -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_CORE_ONLY=ON -DTALLYWICK_BUILD_BENCH=OFF \
    -DTALLYWICK_STATIC_CLI=ON
  cmake --build build-cli --parallel "$jobs"
  ctest --test-dir build-cli --output-on-failure --timeout 600 -j "$jobs"
  rm -rf build-cli/dist
  bash scripts/cli-archive.sh build-cli build-cli/dist >/dev/null
  ls -1 build-cli/dist
  exit 0
fi
bash scripts/setup.sh scripts/packages-build.txt scripts/packages-packaging.txt scripts/packages-windows.txt
configure build-release -DCMAKE_BUILD_TYPE=Release -DTALLYWICK_BUILD_TESTS=OFF -DTALLYWICK_BUILD_BENCH=OFF \
  -DTALLYWICK_STATIC_CLI=ON
cmake --build build-release --parallel "$jobs"
dist=build-release/dist
rm -rf "$dist"
mkdir -p "$dist"
cpack -G DEB --config build-release/CPackConfig.cmake -B build-release/packages >/dev/null
cp build-release/packages/tallywick_*.deb build-release/packages/tallywick-cli_*.deb "$dist/"
(cd "$dist" && for deb in *.deb; do sha256sum "$deb" >"$deb.sha256"; done)
bash scripts/cli-archive.sh build-release "$dist" >/dev/null
bash scripts/windows.sh build >/dev/null
bash scripts/cli-archive.sh build-windows "$dist" >/dev/null
ls -1 "$dist"
