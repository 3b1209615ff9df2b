#!/usr/bin/env bash
# Installs what is missing, builds Tallywick and runs every test headless.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt scripts/packages-packaging.txt
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc 2>/dev/null || echo 2)"
bash scripts/check-packaging.sh build
