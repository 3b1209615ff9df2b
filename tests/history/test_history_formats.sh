#!/usr/bin/env bash
# --history and --hotspots on a repository of projects kept in XML and
# binary format: every commit counts as its checkout does (item by item,
# as a folder run counts them), --formats text leaves them out as a folder
# run does, and the hotspots list the members of the items inside a binary
# project, owned by their classes and modules.
# Usage: test_history_formats.sh TALLYWICK_CLI SAMPLES
set -euo pipefail
cli=$1
samples=$2
source "$(dirname "$0")/../support/checks.sh"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

repo=$work/repo
git init -q -b main "$repo"
day=0
commit() {
  day=$((day + 1))
  local when="2026-02-$(printf '%02d' "$day")T12:00:00+00:00"
  git -C "$repo" add -A
  GIT_AUTHOR_NAME=ann GIT_AUTHOR_EMAIL=ann@example.com GIT_COMMITTER_NAME=ann GIT_COMMITTER_EMAIL=ann@example.com \
    GIT_AUTHOR_DATE=$when GIT_COMMITTER_DATE=$when git -C "$repo" commit -q -m "$1"
}
mkdir -p "$repo/Kit" "$repo/Pilot"
cp "$samples/constraintkit/binary/"*.xojo_binary_project "$repo/Kit/"
cp "$samples/mbs/000/text/"* "$repo/Pilot/"
commit "a binary project beside a text one"
cp "$samples/fsd/xml/"*.xojo_xml_project "$repo/"
commit "an XML project"
cp "$samples/constraintkit/encrypted/"*.xojo_binary_project "$repo/Kit/"
commit "the binary project with an encrypted item"
cp "$samples/mbs/012/binary/"*.xojo_binary_project "$repo/Kit/"
git -C "$repo" rm -q "$repo/"*.xojo_xml_project
commit "another binary project; the XML one gone"

# Each commit's files, code, comment and total lines are its checkout's.
for formats in all text; do
  "$cli" -q --history --formats "$formats" -f csv "$repo" >"$work/history.csv"
  n=0
  while read -r id; do
    n=$((n + 1))
    rm -rf "$work/checkout" && mkdir "$work/checkout"
    git -C "$repo" archive "$id" | tar -x -C "$work/checkout"
    # An encrypted item is a row that counts nothing, in both.
    "$cli" -q --formats "$formats" -f csv "$work/checkout" >"$work/run.csv" || true
    want=$(awk -F, 'NR > 1 && $1 != "TOTAL" { n++ } $1 == "TOTAL" { t = $3 "," $4 "," $5 } END { print n + 0 "," t }' "$work/run.csv")
    got=$(awk -F, -v c="$id" '$1 == c { print $3 "," $4 "," $5 "," $6 }' "$work/history.csv")
    [[ "$got" == "$want" ]] || fail "commit $n (--formats $formats): --history gives '$got', its checkout '$want'"
  done < <(git -C "$repo" rev-list --reverse HEAD)
  [[ $n == 4 ]] || fail "four commits expected, $n listed"
done
# The XML project's items are counted at all (not only alike in both).
"$cli" -q --history --formats all -f csv "$repo" | awk -F, 'NR == 2 { f = $3; c = $4 } NR == 3 { exit !($3 > f + 2 && $4 > c + 100) }' \
  || fail "the XML project's items are not in the history"

# Hotspots: the binary project's members, by their classes and modules.
"$cli" -q --hotspots -f csv --top 100000 "$repo" >"$work/hotspots.csv"
rm -rf "$work/checkout" && mkdir "$work/checkout"
git -C "$repo" archive HEAD | tar -x -C "$work/checkout"
"$cli" -q --members -f csv "$work/checkout/Kit" >"$work/members.csv" || true
members=$(($(wc -l <"$work/members.csv") - 1))
binary=$(grep -c 'Kit/[^,]*\.xojo_binary_project/[^,]*\.xojo_' "$work/hotspots.csv" || true)
[[ $members -gt 5 && $binary == "$members" ]] \
  || fail "the hotspots list $binary members of the binary project, a folder run $members"

# --compare of a binary project against an earlier run of it: its rows
# are named stably (every item unchanged, none added or removed), and an
# item that changed is named as changed.
rm -rf "$work/a" && mkdir "$work/a"
cp "$samples/constraintkit/binary/"*.xojo_binary_project "$work/a/"
"$cli" -q -f json "$work/a" >"$work/a.json" || true
"$cli" -q --compare "$work/a.json" -f csv "$work/a" >"$work/same.csv" || true
unchanged=$(grep -c '^unchanged,' "$work/same.csv" || true)
others=$(grep -vc -e '^unchanged,' -e '^Status,' -e '^,TOTAL' -e '^unchanged' "$work/same.csv" || true)
[[ $unchanged -gt 20 && $others -le 1 ]] \
  || fail "--compare of a binary project against itself: $unchanged unchanged, $others other rows"
python3 - "$work/a.json" <<'PY'
import json, sys
d = json.load(open(sys.argv[1]))
for f in d["files"]:
    if f["relativePath"].endswith("/App.xojo_code"):
        f["code"] -= 5
        f["total"] -= 5
json.dump(d, open(sys.argv[1], "w"))
PY
"$cli" -q --compare "$work/a.json" -f csv "$work/a" | grep -q '^changed,App.xojo_code,.*,78,83,5,' \
  || fail "--compare does not name the binary project's changed item"

finish "history and hotspots read XML and binary projects item by item"
