#!/usr/bin/env bash
# tallywick-cli --history against a plain count of every commit's checkout,
# on a generated repository (edits, additions, deletions, renames, LF and
# CR LF files, a merge, a link and a submodule); and what it does with a
# subfolder, exclusions, a shallow clone, a missing object, a folder
# outside any repository and a repository without commits. It must read
# only: the work tree, the index and the refs stay as they were.
# Usage: test_history.sh TALLYWICK_CLI GENERATOR
set -euo pipefail
cli=$1
generator=$2
source "$(dirname "$0")/../support/checks.sh"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

repo=$work/repo
python3 "$generator" "$repo" --files 25 --commits 45 --seed 11 >/dev/null
state() { (cd "$repo" && git status --porcelain=v1 --ignored && sha256sum .git/index && git show-ref); }
before=$(state)

# Every commit on the first-parent line counts as its checkout does; with
# a window (WINDOW: --since/--until and their dates, as one word), only the
# commits in it are listed, each still the whole tree.
check_against_checkouts() {
  local folder=$1 sub=$2 window=$3
  shift 3
  # shellcheck disable=SC2086
  "$cli" -q --history -f csv $window "$@" "$folder" >"$work/history.csv"
  local commits
  # shellcheck disable=SC2086
  commits=$(cd "$repo" && git rev-list --first-parent --reverse $window HEAD)
  local n=0
  while read -r commit; do
    n=$((n + 1))
    rm -rf "$work/checkout" && mkdir "$work/checkout"
    (cd "$repo" && git archive "$commit") | tar -x -C "$work/checkout"
    mkdir -p "$work/checkout/$sub"
    want=$("$cli" -q -f csv "$@" "$work/checkout/$sub" | awk -F, 'END { print $3 "," $4 "," $5 }')
    files=$("$cli" -q -f csv "$@" "$work/checkout/$sub" | awk 'END { print NR - 2 }')
    got=$(awk -F, -v c="$commit" '$1 == c { print $3 "," $4 "," $5 "," $6 }' "$work/history.csv")
    [[ "$got" == "$files,$want" ]] || fail "commit $commit in '$sub' $*: --history gives '$got', its checkout '$files,$want'"
  done <<<"$commits"
  [[ $(($(wc -l <"$work/history.csv") - 1)) == "$n" ]] || fail "--history lists another number of commits than $n"
}
# The generator's commits are an hour apart from 1700000000 on.
check_against_checkouts "$repo" "." ""
check_against_checkouts "$repo/Modules" "Modules" ""
check_against_checkouts "$repo" "." "" --exclude Vendor/ --exclude '*.xojo_menu'
check_against_checkouts "$repo" "." "--since=@1700036000"
check_against_checkouts "$repo" "." "--until=@1700090000"
check_against_checkouts "$repo/Modules" "Modules" "--since=@1700054000 --until=@1700126000"
[[ $("$cli" -q --history -f csv --since=@1700036000 "$repo" | sed -n 2p | cut -d, -f2) == 2023-11-15T08:13:20+00:00 ]] \
  || fail "--since does not start at the commit made at that very second"

# Categories add up to the lines.
"$cli" -q --history --breakdown -f json "$repo" | python3 -c '
import json, sys
d = json.load(sys.stdin)["history"]
for c in d["commits"]:
    b = c["breakdown"]
    assert sum(v["code"] for v in b.values()) == c["code"], c["commit"]
    assert sum(v["comment"] for v in b.values()) == c["comment"], c["commit"]
assert d["links"] == 1 and d["submodules"] == 1, d
' || fail "the categories do not add up, or the link and submodule are not reported"

[[ "$(state)" == "$before" ]] || fail "the repository changed"

# A shallow clone: its history starts at its boundary, and says so.
git clone -q --depth 5 "file://$repo" "$work/shallow"
"$cli" -q --history "$work/shallow" >"$work/shallow.txt" || fail "--history fails on a shallow clone"
grep -q 'The clone is shallow' "$work/shallow.txt" || fail "the shallow clone is not named as one"
rows=$("$cli" -q --history -f csv "$work/shallow" | wc -l)
[[ $rows == 6 ]] || fail "a clone of depth 5 gives $((rows - 1)) commits"

# A missing object: the history goes on, that version counting as a file
# with no lines; exit 1, the object named.
cp -r "$repo" "$work/damaged"
(
  cd "$work/damaged"
  git repack -q -a -d
  mv .git/objects/pack/*.pack "$work/all.pack"
  rm -f .git/objects/pack/*
  git unpack-objects -q <"$work/all.pack"
)
victim=$(cd "$work/damaged" && git rev-parse "HEAD:$(git ls-tree -r --name-only HEAD | grep -i 'xojo_code$' | sed -n 1p)")
status=0
rm -f "$work/damaged/.git/objects/${victim:0:2}/${victim:2}"
"$cli" -q --history -f csv "$work/damaged" >"$work/damaged.csv" 2>"$work/damaged.err" || status=$?
[[ $status == 1 ]] || fail "a missing object gives exit status $status, not 1"
grep -q "$victim" "$work/damaged.err" || fail "the missing object is not named: $(cat "$work/damaged.err")"
kept=$(($(wc -l <"$work/damaged.csv") - 1))
((kept == 45)) || fail "a missing object keeps $kept commits of 45"
"$cli" -q --history -f csv "$repo" | tail -n 1 >"$work/whole.csv"
[[ $(tail -n 1 "$work/damaged.csv" | cut -d, -f3) == $(cut -d, -f3 "$work/whole.csv") ]] \
  || fail "the unreadable version is not counted as a file"
(($(tail -n 1 "$work/damaged.csv" | cut -d, -f4) < $(cut -d, -f4 "$work/whole.csv"))) \
  || fail "the unreadable version's lines are counted"

# A revision that looks like an option of git's is no revision: nothing is written.
status=0
"$cli" --history --rev="--output=$work/written" "$repo" 2>"$work/err" >/dev/null || status=$?
[[ $status == 2 && ! -e "$work/written" ]] || fail "--rev=--output=FILE: status $status, $(cat "$work/err")"

# Not a repository, and a repository without commits: exit 2 with the cause.
mkdir "$work/plain"
status=0
"$cli" --history "$work/plain" 2>"$work/err" >/dev/null || status=$?
[[ $status == 2 ]] && grep -q 'not in a git work tree' "$work/err" || fail "outside a repository: $status $(cat "$work/err")"
git init -q "$work/empty"
status=0
"$cli" --history "$work/empty" 2>"$work/err" >/dev/null || status=$?
[[ $status == 2 ]] && grep -q 'no commits' "$work/err" || fail "without commits: $status $(cat "$work/err")"

finish "--history equals the checkouts' counts on every commit; shallow, damaged and missing repositories answered"
