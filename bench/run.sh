#!/usr/bin/env bash
# Builds Tallywick, generates the benchmark project (2,000 files, 1.3 million
# lines, a fifth of them CR LF) once, and prints the counting figures.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
project=build/bench-project
[[ -d $project ]] || python3 bench/gen_project.py "$project" >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
QT_QPA_PLATFORM=offscreen build/bin/tallywick_bench "$project"
