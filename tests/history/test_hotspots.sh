#!/usr/bin/env bash
# tallywick-cli --hotspots on a repository whose history is known: a
# method changed by two authors, its overload changed apart from it, lines
# moved around it, its file renamed; the counts of changes and authors,
# the identity kept through the rename and the move, the window of
# --since, the orders and --top.
# Usage: test_hotspots.sh TALLYWICK_CLI
set -euo pipefail
cli=$1
source "$(dirname "$0")/../support/checks.sh"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
repo=$work/repo
git init -q -b main "$repo"
day=0
commit() { # AUTHOR MESSAGE
  day=$((day + 1))
  local when="2026-01-$(printf '%02d' "$day")T12:00:00+00:00"
  git -C "$repo" add -A
  GIT_AUTHOR_NAME=$1 GIT_AUTHOR_EMAIL="$1@example.com" GIT_COMMITTER_NAME=$1 GIT_COMMITTER_EMAIL="$1@example.com" \
    GIT_AUTHOR_DATE=$when GIT_COMMITTER_DATE=$when git -C "$repo" commit -q -m "$2"
}
method() { # NAME SIGNATURE BODY...
  local name=$1 signature=$2
  shift 2
  printf '#tag Method, Flags = &h0\n%s\n' "$signature"
  for line in "$@"; do printf '  %s\n' "$line"; done
  printf 'End Sub\n#tag EndMethod\n'
}
module() { printf '#tag Module\nProtected Module M\n'; cat; printf 'End Module\n#tag EndModule\n'; }

{
  method Run "Sub Run(x As Integer)" "If x > 0 Then" "x = x - 1" "End If"
  method Run "Sub Run(s As String)" "s = s + \"!\""
  method Quiet "Sub Quiet()" "Return"
} | module >"$repo/A.xojo_code"
commit ann "first"
{
  method Run "Sub Run(x As Integer)" "If x > 0 Then" "x = x - 2" "End If"
  method Run "Sub Run(s As String)" "s = s + \"!\""
  method Quiet "Sub Quiet()" "Return"
} | module >"$repo/A.xojo_code"
commit ann "Run(x) changed"
{
  method Early "Sub Early()" "If True Then" "Return" "End If"
  method Run "Sub Run(x As Integer)" "If x > 0 Then" "x = x - 2" "End If"
  method Run "Sub Run(s As String)" "s = s + \"!\""
  method Quiet "Sub Quiet()" "Return"
} | module >"$repo/A.xojo_code"
commit bob "Early added above: the others move"
mkdir "$repo/Sub"
git -C "$repo" mv A.xojo_code Sub/B.xojo_code
commit bob "renamed"
{
  method Early "Sub Early()" "If True Then" "Return" "End If"
  method Run "Sub Run(x As Integer)" "If x > 0 Then" "x = x - 3" "End If"
  method Run "Sub Run(s As String)" "s = s + \"!\""
  method Quiet "Sub Quiet()" "Return"
} | module >"$repo/Sub/B.xojo_code"
commit cid "Run(x) changed again"
{
  method Early "Sub Early()" "If True Then" "Return" "End If"
  method Run "Sub Run(x As Integer)" "If x > 0 Then" "x = x - 3" "End If"
  method Run "Sub Run(s As String)" "s = s + \"?\""
  method Quiet "Sub Quiet()" "Return"
} | module >"$repo/Sub/B.xojo_code"
commit cid "Run(s) changed"

row() { # CSV MEMBER LINE -> "changes,authors,last"
  awk -F, -v n="$2" -v l="$3" '$2 == n && $5 == l { print $8 "," $9 "," $10 }' "$1"
}
"$cli" -q --hotspots -f csv "$repo" >"$work/all.csv"
[[ $(head -n 1 "$work/all.csv") == "Owner,Member,Kind,File,Line,Complexity,Code Lines,Changes,Authors,Last Changed,Score" ]] \
  || fail "header: $(head -n 1 "$work/all.csv")"
# Run(x) is at line 10 now: made, changed by ann, changed by cid.
[[ $(row "$work/all.csv" Run 10) == "3,2,2026-01-05T12:00:00+00:00" ]] || fail "Run(x): $(row "$work/all.csv" Run 10)"
[[ $(row "$work/all.csv" Run 17) == "2,2,2026-01-06T12:00:00+00:00" ]] || fail "Run(s): $(row "$work/all.csv" Run 17)"
[[ $(row "$work/all.csv" Quiet 22) == "1,1,2026-01-01T12:00:00+00:00" ]] || fail "Quiet: $(row "$work/all.csv" Quiet 22)"
[[ $(row "$work/all.csv" Early 3) == "1,1,2026-01-03T12:00:00+00:00" ]] || fail "Early: $(row "$work/all.csv" Early 3)"
# Score: Run(x) (3 changes x complexity 2) first; every row names the renamed file.
[[ $(sed -n 2p "$work/all.csv") == M,Run,method,Sub/B.xojo_code,10,2,3,3,2,* ]] || fail "first row: $(sed -n 2p "$work/all.csv")"
[[ $(cut -d, -f4 "$work/all.csv" | sort -u | grep -vc '^File$') == 1 ]] || fail "the members are not all in Sub/B.xojo_code"

# The window: the last two commits only.
"$cli" -q --hotspots -f csv --since 2026-01-04T23:00:00+00:00 "$repo" >"$work/window.csv"
[[ $(row "$work/window.csv" Run 10) == "1,1,2026-01-05T12:00:00+00:00" ]] || fail "Run(x) since: $(row "$work/window.csv" Run 10)"
[[ $(row "$work/window.csv" Quiet 22) == "0,0," ]] || fail "Quiet since: $(row "$work/window.csv" Quiet 22)"

# Orders and --top.
[[ $("$cli" -q --hotspots -f csv --sort changes --top 1 "$repo" | sed -n 2p | cut -d, -f2,5) == "Run,10" ]] \
  || fail "--sort changes --top 1"
[[ $("$cli" -q --hotspots -f csv --sort complexity "$repo" | wc -l) == 5 ]] || fail "--sort complexity lists another number"
"$cli" -q --hotspots -f json "$repo" | python3 -c '
import json, sys
h = json.load(sys.stdin)["hotspots"]
assert h["memberCount"] == 4 and h["commits"] == 6, h
assert h["members"][0]["score"] == 6, h["members"][0]
' || fail "the JSON does not hold the members"
status=0
"$cli" -q --hotspots --sort code "$repo" >/dev/null 2>&1 || status=$?
[[ $status == 2 ]] || fail "--sort code with --hotspots is not refused"

# A team's repository: work on a branch merged with --no-ff, a signature
# edited, one person under two spellings and, through .mailmap, under two
# addresses; files without an owner of their own holding the same bytes;
# a class that the manifest puts in a module.
team=$work/team
git init -q -b main "$team"
at() { # AUTHOR EMAIL DAY MESSAGE: commits all
  git -C "$team" add -A
  GIT_AUTHOR_NAME=$1 GIT_AUTHOR_EMAIL=$2 GIT_COMMITTER_NAME=$1 GIT_COMMITTER_EMAIL=$2 \
    GIT_AUTHOR_DATE="2026-02-0$3T12:00:00+00:00" GIT_COMMITTER_DATE="2026-02-0$3T12:00:00+00:00" \
    git -C "$team" commit -q -m "$4"
}
helper() { # SIGNATURE BODY
  printf '#tag Class\nProtected Class Helper\n'
  method Go "$1" "$2"
  printf 'End Class\n#tag EndClass\n'
}
bare() { printf '#tag Method, Flags = &h0\nSub Same()\n  %s\nEnd Sub\n#tag EndMethod\n' "$1"; }
printf 'Ann <ann@example.com> A. Nonymous <ann-old@example.com>\n' >"$team/.mailmap"
printf 'Type=Desktop\nModule=Tools;Tools.xojo_code;&h0000000000000001;&h0000000000000000;false\nClass=Helper;Helper.xojo_code;&h0000000000000002;&h0000000000000001;false\n' >"$team/P.xojo_project"
printf '#tag Module\nProtected Module Tools\nEnd Module\n#tag EndModule\n' >"$team/Tools.xojo_code"
helper "Sub Go()" "Return" >"$team/Helper.xojo_code"
bare "Return" >"$team/Alpha.xojo_code"
bare "Return" >"$team/Beta.xojo_code"
at Ann ann@example.com 1 "first"
helper "Sub Go()" "Return 1" >"$team/Helper.xojo_code"
at Ann ann@example.com 2 "Go changed"
git -C "$team" checkout -q -b side
helper "Sub Go(n As Integer)" "Return 1" >"$team/Helper.xojo_code"
at Bob bob@example.com 3 "Go takes n"
helper "Sub Go(n As Integer)" "Return n" >"$team/Helper.xojo_code"
at "Bob B." bob@example.com 4 "Go returns n"
git -C "$team" checkout -q main
bare "Return 0" >"$team/Alpha.xojo_code"
at Ann ann@example.com 5 "Alpha changed"
GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=ann@example.com GIT_COMMITTER_NAME=Ann GIT_COMMITTER_EMAIL=ann@example.com \
  GIT_AUTHOR_DATE=2026-02-06T12:00:00+00:00 GIT_COMMITTER_DATE=2026-02-06T12:00:00+00:00 \
  git -C "$team" merge -q --no-ff -m "merge side" side
helper "Sub Go(n As Integer)" "Return n + 1" >"$team/Helper.xojo_code"
at "A. Nonymous" ann-old@example.com 7 "Go once more"

"$cli" -q --hotspots -f csv "$team" >"$work/team.csv"
member() { awk -F, -v o="$2" -v n="$3" '$1 == o && $2 == n { print $8 "," $9 "," $10 }' "$1"; }
# Go: made, changed on main, twice on the branch (once with its signature),
# once after the merge, which adds nothing of its own; Ann and Bob.
[[ $(member "$work/team.csv" Tools.Helper Go) == "5,2,2026-02-07T12:00:00+00:00" ]] \
  || fail "Tools.Helper.Go: '$(member "$work/team.csv" Tools.Helper Go)' in $(cat "$work/team.csv")"
[[ $(member "$work/team.csv" Alpha Same) == "2,1,2026-02-05T12:00:00+00:00" ]] || fail "Alpha.Same: $(member "$work/team.csv" Alpha Same)"
[[ $(member "$work/team.csv" Beta Same) == "1,1,2026-02-01T12:00:00+00:00" ]] || fail "Beta.Same: $(member "$work/team.csv" Beta Same)"
# The window starts at the commit made at that very second (Bob's second).
"$cli" -q --hotspots -f csv --since 2026-02-04T12:00:00+00:00 "$team" >"$work/team-since.csv"
[[ $(member "$work/team-since.csv" Tools.Helper Go) == "2,2,2026-02-07T12:00:00+00:00" ]] \
  || fail "Go since the 4th: $(member "$work/team-since.csv" Tools.Helper Go)"
"$cli" -q --hotspots "$team" | grep -q '6 commits changed the project files, on every branch reachable from the revision' \
  || fail "the summary does not say what was counted: $("$cli" -q --hotspots "$team" | tail -n 1)"
# Two overloads at once are two members, told apart by their signatures:
# Go(n) keeps the changes made to it under that signature.
helper "Sub Go(n As Integer)" "Return n + 1" | sed '/^End Class$/d; /^#tag EndClass$/d' >"$team/Helper.xojo_code"
{ method Go "Sub Go(s As String)" "Return 0"; printf 'End Class\n#tag EndClass\n'; } >>"$team/Helper.xojo_code"
at Cid cid@example.com 8 "an overload"
"$cli" -q --hotspots -f csv "$team" | awk -F, '$2 == "Go" { print $8 }' | sort | tr '\n' ' ' >"$work/overloads"
[[ $(cat "$work/overloads") == "1 3 " ]] || fail "the overloads count '$(cat "$work/overloads")', not 1 and 3"

# Files moved and edited in one commit keep their members' history: a file
# moved to another folder under its name with a method changed, and a file
# renamed with a method changed, paired by the members they share; a file
# deleted while an unrelated one is added is no rename.
moves=$work/moves
git init -q -b main "$moves"
mc() { git -C "$moves" add -A && git -C "$moves" -c user.name=M -c user.email=m@example.com commit -q -m "$1"; }
klass() { # NAME BODY-OF-ONE BODY-OF-TWO
  printf '#tag Class\nProtected Class %s\n' "$1"
  method One "Sub One()" "$2"
  method Two "Sub Two()" "$3"
  printf 'End Class\n#tag EndClass\n'
}
klass Moved "a = 1" "b = 1" >"$moves/Moved.xojo_code"
klass Renamed "c = 1" "d = 1" >"$moves/Old.xojo_code"
klass Gone "e = 1" "f = 1" >"$moves/Gone.xojo_code"
mc first
mkdir "$moves/Sub"
git -C "$moves" mv Moved.xojo_code Sub/Moved.xojo_code
klass Moved "a = 2" "b = 1" >"$moves/Sub/Moved.xojo_code"
git -C "$moves" mv Old.xojo_code New.xojo_code
klass Renamed "c = 1" "d = 2" >"$moves/New.xojo_code"
git -C "$moves" rm -q Gone.xojo_code
klass Fresh "g = 1" "h = 1" >"$moves/Fresh.xojo_code"
mc "moved, renamed, replaced"
"$cli" -q --hotspots -f csv "$moves" >"$work/moves.csv"
changes() { awk -F, -v o="$1" -v n="$2" '$1 == o && $2 == n { print $8 }' "$work/moves.csv"; }
[[ "$(changes Moved One),$(changes Moved Two)" == "2,1" ]] || fail "a moved file: $(changes Moved One),$(changes Moved Two)"
[[ "$(changes Renamed One),$(changes Renamed Two)" == "1,2" ]] || fail "a renamed file: $(changes Renamed One),$(changes Renamed Two)"
[[ "$(changes Fresh One),$(changes Fresh Two)" == "1,1" ]] || fail "a new file took a deleted one's history"

finish "--hotspots counts each member's changes and authors through moves, renames, branches, signatures and spellings"
