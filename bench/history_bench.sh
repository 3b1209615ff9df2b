#!/usr/bin/env bash
# Times tallywick-cli --history and --hotspots on two generated
# repositories (2,000 files and 10,000 commits; 300 files and 1,500
# commits: edits, additions, deletions, renames, a merge;
# bench/gen_history.py) against what git itself needs to do the same
# reading: list the first-parent changes and read the distinct blobs
# (git log --raw piped into git cat-file --batch), measured in turns in the
# same run. Targets: --history <= 1.5 x that floor, --hotspots <= 2 x.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tallywick-cli >/dev/null
bench_repository() { # REPO FILES COMMITS
  local repo=$1
  [[ -d $repo/.git ]] || python3 bench/gen_history.py "$repo" --files "$2" --commits "$3" --seed 3 >/dev/null
  local floor=build/bench-history-floor.sh
  cat >"$floor" <<'SH'
cd "$1"
git log --first-parent -m --root --raw -z --no-renames --no-abbrev --reverse --format='commit %H %cI' HEAD -- \
  | tr '\0' '\n' | awk '/^:/ && $4 !~ /^0+$/ { print $4 }' | sort -u | git cat-file --batch >/dev/null
SH
  local json
  json=$(mktemp)
  echo "repository: $(git -C "$repo" rev-list --count --first-parent HEAD) first-parent commits, $(git -C "$repo" ls-files | wc -l) files at HEAD"
  python3 bench/interleaved.py --warmup 1 --runs 10 --json "$json" \
    "history=build/bin/tallywick-cli --quiet --history -f csv $repo" \
    "hotspots=build/bin/tallywick-cli --quiet --hotspots -f csv $repo" \
    "git-floor=bash $floor $repo" >/dev/null
  python3 - "$json" <<'PY'
import json, sys
runs = {r["command"]: r["median"] for r in json.load(open(sys.argv[1]))["results"]}
print("--history              %8.1f ms" % (runs["history"] * 1e3))
print("git floor              %8.1f ms" % (runs["git-floor"] * 1e3))
print("--hotspots             %8.1f ms" % (runs["hotspots"] * 1e3))
print("history / git floor    %8.2f   (target <= 1.5)" % (runs["history"] / runs["git-floor"]))
print("hotspots / git floor   %8.2f   (target <= 2)" % (runs["hotspots"] / runs["git-floor"]))
PY
  rm -f "$json"
}
bench_repository build/bench-history 2000 10000
bench_repository build/bench-history-1500 300 1500
