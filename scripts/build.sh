#!/usr/bin/env bash
# Configures (once) and builds Tallywick into build/ (programs in build/bin/),
# with ccache when it is installed and one job per core.
# Usage: scripts/build.sh [cmake --build arguments...]   e.g. --target tallywick-cli
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --parallel "$jobs" "$@"
