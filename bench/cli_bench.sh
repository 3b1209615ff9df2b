#!/usr/bin/env bash
# Times tallywick-cli against the I/O floor (bench/floor.c: walks the tree
# and counts LF bytes with memchr on two threads, classifying nothing, so
# nothing that reads every byte can beat it), with and without the structure
# pass (--breakdown, --members), and against cloc with a Xojo language
# definition, on the deterministic benchmark project; and compares it with
# the window's own run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh scripts/packages-build.txt scripts/packages-bench.txt
bash scripts/build.sh >/dev/null
project=build/bench-project
floor=build/bench-floor
cc -O2 -pthread -o "$floor" bench/floor.c
# The start of a program that does nothing: what --version is measured against.
empty=build/bench-empty
printf 'int main(void) { return 0; }\n' | cc -O2 -static -x c -o "$empty" -
[[ -d $project ]] || python3 bench/gen_project.py "$project" >/dev/null
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo "project: $(find "$project" -type f | wc -l) files, $(find "$project" -type f -print0 | xargs -0 cat | wc -l) lines"

json=$(mktemp)
trap 'rm -f "$json" "$json.cloc"' EXIT
# In turns, so the machine's load of the moment weighs on every command alike.
python3 bench/interleaved.py --warmup 3 --runs 30 --json "$json" \
  "tallywick-cli=build/bin/tallywick-cli --quiet $project" \
  "structure=build/bin/tallywick-cli --quiet --breakdown $project" \
  "members=build/bin/tallywick-cli --quiet --members --top 20 $project" \
  "duplicates=build/bin/tallywick-cli --quiet --duplicates $project" \
  "io-floor=$floor $project" \
  "version=build/bin/tallywick-cli --version" \
  "empty-program=$empty"
hyperfine --warmup 1 --runs 3 --style basic --export-json "$json.cloc" \
  -n cloc "cloc --quiet --read-lang-def=bench/xojo.cloc-lang $project > /dev/null"

window_ms=$(QT_QPA_PLATFORM=offscreen build/bin/tallywick_bench --window-only "$project" 2>/dev/null \
  | sed -n 's/^window run ([a-z]*): \([0-9.]*\) ms.*/\1/p')
peak_kb=$(/usr/bin/time -f '%M' build/bin/tallywick-cli --quiet "$project" 2>&1 >/dev/null | tail -n 1)
largest=$(find "$project" -type f -printf '%s\n' | sort -n | tail -n 1)

python3 - "$json" "$window_ms" "$peak_kb" "$largest" <<'PY'
import json, sys
# Medians: on a shared machine a few runs are slowed by other work.
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
runs.update({r["command"]: r["median"] for r in json.load(open(sys.argv[1] + ".cloc"))["results"]})
cli, floor, cloc = runs["tallywick-cli"], runs["io-floor"], runs["cloc"]
structure, members, duplicates = runs["structure"], runs["members"], runs["duplicates"]
window = float(sys.argv[2]) / 1000
peak = int(sys.argv[3]) / 1024
largest = int(sys.argv[4]) / 2**20
print()
cpu = {r["command"]: r["cpu"] for r in json.load(open(sys.argv[1]))["results"]}
print("                       wall        CPU (medians)")
print("tallywick-cli          %8.1f ms %8.1f ms" % (cli * 1e3, cpu["tallywick-cli"] * 1e3))
print("  --breakdown          %8.1f ms %8.1f ms" % (structure * 1e3, cpu["structure"] * 1e3))
print("  --members --top 20   %8.1f ms %8.1f ms" % (members * 1e3, cpu["members"] * 1e3))
print("  --duplicates         %8.1f ms %8.1f ms" % (duplicates * 1e3, cpu["duplicates"] * 1e3))
print("I/O floor (floor.c)    %8.1f ms %8.1f ms" % (floor * 1e3, cpu["io-floor"] * 1e3))
print("cloc                   %8.1f ms" % (cloc * 1e3))
print("window run (offscreen) %8.1f ms" % (window * 1e3))
print("--version              %8.2f ms" % (runs["version"] * 1e3))
print("empty static program   %8.2f ms" % (runs["empty-program"] * 1e3))
print("cli / floor            %8.2f   (target <= 1.25)" % (cli / floor))
print("--version / empty      %8.2f   (target <= 2)" % (runs["version"] / runs["empty-program"]))
print("breakdown / cli        %8.2f   (target <= 1.3)" % (structure / cli))
print("members / cli          %8.2f" % (members / cli))
print("duplicates / cli       %8.2f   (target <= 1.4)" % (duplicates / cli))
print("cloc / cli             %8.1f   (target >= 25)" % (cloc / cli))
print("window / cli           %8.2f   (target <= 1.5; the window also finds every member)" % (window / cli))
print("window / members       %8.2f" % (window / members))
print("cli peak memory        %8.1f MB (largest file %.2f MB; target <= largest + 30)" % (peak, largest))
PY
