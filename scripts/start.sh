#!/usr/bin/env bash
# Installs what is missing, builds Tallywick and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh scripts/packages-build.txt
# Only what is started: the tests and benchmarks are the test command's.
bash scripts/build.sh --target tallywick
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  cat >&2 <<'MSG'
Tallywick is built (build/bin/tallywick) but cannot start here: no graphical
display was found (neither DISPLAY nor WAYLAND_DISPLAY is set).
Start it from a desktop session, or on a headless machine under a virtual
display:  xvfb-run -a build/bin/tallywick
MSG
  exit 1
fi
exec build/bin/tallywick
