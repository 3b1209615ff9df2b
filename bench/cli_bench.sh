#!/usr/bin/env bash
# Times tallywick-cli against the I/O floor (reading every byte once) and
# against cloc with a Xojo language definition, on the deterministic
# benchmark project, and compares it with the window's own run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh scripts/packages-build.txt scripts/packages-bench.txt
bash scripts/build.sh >/dev/null
project=build/bench-project
[[ -d $project ]] || python3 bench/gen_project.py "$project" >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "project: $(find "$project" -type f | wc -l) files, $(find "$project" -type f -print0 | xargs -0 cat | wc -l) lines"

json=$(mktemp)
trap 'rm -f "$json"' EXIT
hyperfine --warmup 3 --runs 10 --style basic --export-json "$json" \
  -n tallywick-cli "build/bin/tallywick-cli --quiet $project > /dev/null" \
  -n io-floor "find $project -type f -print0 | xargs -0 cat | wc -l > /dev/null" \
  -n cloc "cloc --quiet --read-lang-def=bench/xojo.cloc-lang $project > /dev/null"

window_ms=$(QT_QPA_PLATFORM=offscreen build/bin/tallywick_bench --window-only "$project" 2>/dev/null \
  | sed -n 's/^window run ([a-z]*): \([0-9.]*\) ms.*/\1/p')
peak_kb=$(/usr/bin/time -f '%M' build/bin/tallywick-cli --quiet "$project" 2>&1 >/dev/null | tail -n 1)
largest=$(find "$project" -type f -printf '%s\n' | sort -n | tail -n 1)

python3 - "$json" "$window_ms" "$peak_kb" "$largest" <<'PY'
import json, sys
runs = {r["command"]: r["mean"] for r in json.load(open(sys.argv[1]))["results"]}
cli, floor, cloc = runs["tallywick-cli"], runs["io-floor"], runs["cloc"]
window = float(sys.argv[2]) / 1000
peak = int(sys.argv[3]) / 1024
largest = int(sys.argv[4]) / 2**20
print()
print("tallywick-cli          %8.1f ms" % (cli * 1e3))
print("I/O floor              %8.1f ms" % (floor * 1e3))
print("cloc                   %8.1f ms" % (cloc * 1e3))
print("window run (offscreen) %8.1f ms" % (window * 1e3))
print("cli / floor            %8.2f   (target <= 2.5)" % (cli / floor))
print("cloc / cli             %8.1f   (target >= 25)" % (cloc / cli))
print("window / cli           %8.2f   (target <= 1.5)" % (window / cli))
print("cli peak memory        %8.1f MB (largest file %.2f MB; target <= largest + 30)" % (peak, largest))
PY
