#!/usr/bin/env bash
# The review a pull request gets, through scripts/ci-compare.sh as a
# GitHub Actions step runs it: on a generated repository whose change
# renames a file, grows a member, adds a copy and removes a member, with
# folder names holding spaces; the gates that trip and those that pass,
# the annotations as workflow commands, the SARIF log, the step's outputs
# and kept files; a short base hash in a shallow clone; a folder with no
# project files; and the length of the review of a large change above its
# folds.
#   test_ci_review.sh SCRIPT TALLYWICK_CLI GENERATOR
set -euo pipefail
script=$1
export TALLYWICK_CLI=$2
generator=$3
source "$(dirname "$0")/../support/checks.sh"
unset GITHUB_STEP_SUMMARY GITHUB_OUTPUT GITHUB_ACTIONS GITHUB_HEAD_REF
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.com GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.com

method() { # SIGNATURE LINES...
  local signature=$1
  shift
  printf '\t#tag Method, Flags = &h0\n\t\t%s\n' "$signature"
  for line in "$@"; do printf '\t\t  %s\n' "$line"; done
  printf '\t\tEnd Sub\n\t#tag EndMethod\n\n'
}
module() { printf '#tag Module\nProtected Module %s\n' "$1"; cat; printf 'End Module\n#tag EndModule\n'; }
loop() { # NAME: a member of 12 code lines and complexity 3
  local v=$1
  method "Sub $2()" "Var $v As Integer" "For i As Integer = 0 To 9" "If i > 2 Then" "$v = $v + i" "End If" "Next" \
    "$v = $v * 2" "$v = $v - 1" "$v = $v + 3" "$v = $v * 5" "$v = $v - 7" "Return"
}

repo=$work/repo
git init -q -b main "$repo"
app="$repo/Desktop API2 Project"
mkdir -p "$app/Tools" "$repo/Web Project"
printf 'Type=Desktop\nModule=Tools;Tools/Tools.xojo_code;&h00000000000A1B2C;&h0;false\nModule=Shapes;Shapes.xojo_code;&h00000000000B2C3D;&h0;false\n' \
  >"$app/App.xojo_project"
{ method "Sub Quiet()" "Return"; method "Sub Gone()" "x = 1" "x = 2"; loop a Sum; } | module Tools >"$app/Tools/Tools.xojo_code"
method "Sub Draw()" "d = 1" | module Shapes >"$app/Shapes.xojo_code"
printf 'w = 1\n' >"$repo/Web Project/Page.xojo_code"
git -C "$repo" add -A
git -C "$repo" commit -qm base
# The change: Tools moves to Shared/ (its manifest line follows), Quiet
# grows a decision, Gone goes, Sum is copied as Total (a new copy); the
# web project grows, but it is left out.
mkdir "$app/Shared"
git -C "$repo" mv "Desktop API2 Project/Tools/Tools.xojo_code" "Desktop API2 Project/Shared/Tools.xojo_code"
sed -i 's|Tools/Tools.xojo_code|Shared/Tools.xojo_code|' "$app/App.xojo_project"
{
  method "Sub Quiet()" "If q Then" "Return" "End If" "Beep" "If r Then" "Beep" "End If" "If s Then" "Beep" "End If"
  loop a Sum
  loop b Total
} | module Tools >"$app/Shared/Tools.xojo_code"
printf 'w = 2\nw = 3\n' >>"$repo/Web Project/Page.xojo_code"
git -C "$repo" add -A
git -C "$repo" commit -qm change

# As an Actions step: annotations on standard output, the review in the
# job summary, the figures in the step's outputs.
summary=$work/summary.md
outputs=$work/outputs
status=0
(cd "$repo" && GITHUB_ACTIONS=true GITHUB_STEP_SUMMARY=$summary GITHUB_OUTPUT=$outputs GITHUB_HEAD_REF=grow-tools \
  bash "$script" --fail-if 'complexity>3' --fail-if new-copies --fail-if 'method-code>1000' --annotations \
  --sarif "$work/review.sarif" --out "$work/out" main~1 "Desktop API2 Project" -- "--exclude=Web Project/") \
  >"$work/stdout" 2>"$work/stderr" || status=$?
[[ $status == 1 ]] || fail "tripped gates gave exit status $status: $(cat "$work/stderr")"
grep -qx "### Tallywick review in Desktop API2 Project: main~1 ($(git -C "$repo" rev-parse --short=12 main~1)) → grow-tools ($(git -C "$repo" rev-parse --short=12 HEAD))" "$summary" \
  || fail "the heading names not the base and the head: $(head -n 1 "$summary")"
grep -qF ':x: **Gate failed:** `complexity>3`: 1 member the change added or changed has a complexity above 3 (Tools.Quiet)' "$summary" \
  || fail "the complexity gate is not named: $(grep Gate "$summary")"
grep -qF ':x: **Gate failed:** `new-copies`' "$summary" || fail "the new copy is not named"
grep -qF 'method-code>1000' "$summary" && fail "a gate that passed is named as failed"
grep -qF '| Tools/Tools.xojo\_code | Shared/Tools.xojo\_code | its project item |' "$summary" \
  || fail "the move is not one rename: $(grep -i -A6 renamed "$summary")"
grep -qF '| Tools.Gone | removed |' "$summary" || fail "the member removed is not listed"
grep -qF '| Shared/Tools.xojo\_code (was Tools/Tools.xojo\_code) | renamed | 18 → 33 (+15) |' "$summary" \
  || fail "the file moved is not one row: $(grep -F 'xojo\_code' "$summary")"
grep -qF 'Page.xojo' "$summary" && fail "the excluded folder (its name holds a space) is counted"
# Above the folds: the verdict, the gates, the figures and the largest changes.
above=$(awk '/<details>/ { exit } { n++ } END { print n }' "$summary")
[[ $above -le 40 ]] || fail "$above lines above the first fold"

# Workflow commands as GitHub reads them, each on a member's signature line.
python3 - "$work/stdout" "$repo" <<'PY' || fail "the annotations are not workflow commands on the right lines: $(cat "$work/stdout")"
import re, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
repo = sys.argv[2]
assert lines, "no annotations"
pattern = re.compile(r"^::(error|warning|notice) ((?:[a-z]+=[^,:]*)(?:,[a-z]+=[^,:]*)*)::(.*)$")
unescape = lambda s: s.replace("%3A", ":").replace("%2C", ",").replace("%0A", "\n").replace("%0D", "\r").replace("%25", "%")
seen = {}
for line in lines:
    m = pattern.match(line)
    assert m, line
    props = dict(p.split("=", 1) for p in m.group(2).split(","))
    path, number = unescape(props["file"]), int(props["line"])
    text = open(f"{repo}/{path}", encoding="utf-8").read().splitlines()[number - 1]
    seen[m.group(3).split(":")[0]] = (m.group(1), text.strip())
assert seen["Tools.Quiet"] == ("error", "Sub Quiet()"), seen
assert seen["Tools.Total"] == ("error", "Sub Total()"), seen
PY

# SARIF 2.1.0 as code scanning takes it.
python3 - "$work/review.sarif" "$repo" <<'PY' || fail "the SARIF log is not one code scanning takes"
import json, sys
log = json.load(open(sys.argv[1], encoding="utf-8"))
assert log["version"] == "2.1.0" and log["$schema"].endswith("sarif-2.1.0.json")
run = log["runs"][0]
driver = run["tool"]["driver"]
assert driver["name"] and driver["version"]
rules = {r["id"] for r in driver["rules"]}
assert run["results"]
for r in run["results"]:
    assert r["ruleId"] in rules
    assert r["level"] in ("none", "note", "warning", "error")
    assert r["message"]["text"]
    loc = r["locations"][0]["physicalLocation"]
    uri = loc["artifactLocation"]["uri"]
    assert not uri.startswith("/") and "\\" not in uri, uri
    open(f"{sys.argv[2]}/{uri}").close()
    assert isinstance(loc["region"]["startLine"], int) and loc["region"]["startLine"] >= 1
PY

# The step's outputs (a value of several lines in GitHub's delimiter form)
# and the kept files.
python3 - "$outputs" <<'PY' || fail "the step's outputs are not as GitHub reads them: $(cat "$outputs")"
import sys
text = open(sys.argv[1], encoding="utf-8").read().splitlines()
values, i = {}, 0
while i < len(text):
    line = text[i]
    if "<<" in line and "=" not in line.split("<<")[0]:
        name, mark = line.split("<<", 1)
        end = text.index(mark, i + 1)
        values[name] = "\n".join(text[i + 1:end])
        i = end + 1
    else:
        name, value = line.split("=", 1)
        values[name] = value
        i += 1
assert values["gate"] == "failed", values
assert values["failed-conditions"].splitlines() == ["complexity>3", "new-copies"], values
assert values["members-removed"] == "1" and values["members-added"] == "1", values
assert int(values["method-code-change"]) > 0 and values["exit-status"] == "1", values
PY
for kept in base.json head.json review.json review.md summary.md; do
  [[ -s $work/out/$kept ]] || fail "$kept is not kept in --out"
done
[[ -z $(git -C "$repo" status --porcelain) && $(git -C "$repo" worktree list | wc -l) == 1 ]] \
  || fail "the checkout changed: $(git -C "$repo" status --porcelain)"

# Gates that pass: exit 0, said so.
status=0
(cd "$repo" && bash "$script" --fail-if 'complexity>20' --fail-if 'method-code>100%' main~1 "Desktop API2 Project") \
  >"$work/pass.md" 2>&1 || status=$?
[[ $status == 0 ]] || fail "gates that pass gave exit $status: $(cat "$work/pass.md")"
grep -qF ':white_check_mark: Every gate passed (2 conditions).' "$work/pass.md" || fail "passing gates are not said"

# A short base hash in a shallow clone of the head alone.
git clone -q --depth 1 "file://$repo" "$work/shallow"
short=$(git -C "$repo" rev-parse --short=7 main~1)
status=0
(cd "$work/shallow" && bash "$script" "$short" "Desktop API2 Project" -- "--exclude=Web Project/") >"$work/short.md" 2>"$work/short.err" \
  || status=$?
[[ $status == 0 ]] || fail "a short base hash in a shallow clone: exit $status, $(cat "$work/short.err")"
grep -qF '| Tools.Gone | removed |' "$work/short.md" || fail "the review from a short hash differs"

# A folder without project files is an error a gate sees.
mkdir "$repo/Empty"
touch "$repo/Empty/readme.txt"
status=0
(cd "$repo" && bash "$script" main~1 Empty) >/dev/null 2>"$work/empty.err" || status=$?
[[ $status == 1 ]] && grep -q 'no project files found' "$work/empty.err" \
  || fail "a folder with no project files: exit $status, $(cat "$work/empty.err")"
rm -r "$repo/Empty"

# A large change (300 files, 30 commits) fits a screen above its folds.
big=$work/big
python3 "$generator" "$big" --files 300 --commits 31 --seed 5 >/dev/null
(cd "$big" && bash "$script" --top 5 HEAD~30 .) >"$work/big.md" 2>"$work/big.err" || true
above=$(awk '/<details>/ { exit } { n++ } END { print n }' "$work/big.md")
[[ $above -le 40 && $(grep -c . "$work/big.md") -gt 60 ]] \
  || fail "the review of 30 commits on 300 files: $above lines above the folds, $(wc -l <"$work/big.md") in all"

finish "the review: gates, renames, copies, annotations, SARIF and outputs as GitHub reads them"
