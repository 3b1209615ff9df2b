#!/usr/bin/env bash
# What --history and --hotspots do with odd input: dates that are no dates,
# a folder git does not track or ignores, work that HEAD does not hold,
# a folder name with a line break beside its namesakes, a report that would
# replace a project file, a damaged object, a commit time past 64 bits, a
# TMPDIR that does not exist, a git in the current folder, no git at all.
# Nothing ends the program, and nothing is left behind.
# Usage: test_history_faults.sh TALLYWICK_CLI
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
source "$(dirname "$0")/../support/checks.sh"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=Ann GIT_AUTHOR_EMAIL=ann@example.com GIT_COMMITTER_NAME=Ann GIT_COMMITTER_EMAIL=ann@example.com

repo=$work/repo
git init -q -b main "$repo"
commit() { git -C "$repo" add -A && git -C "$repo" commit -q -m "$1"; }
printf 'x = 1\n' >"$repo/A.xojo_code"
mkdir -p "$repo/Sub" "$repo/Subway" "$repo/Sub"$'\n'"way"
printf 'a = 1\nb = 2\n' >"$repo/Sub/S.xojo_code"
printf 'c = 1\nd = 2\ne = 3\n' >"$repo/Subway/W.xojo_code"
printf 'f = 1\n' >"$repo/Sub"$'\n'"way/N.xojo_code"
commit one
printf 'x = 2\ny = 3\n' >"$repo/A.xojo_code"
commit two

# Dates: refused with the value named (exit 2); the forms people use are read.
while IFS='|' read -r option value want; do
  status=0
  "$cli" -q --history -f csv "$option=$value" "$repo" >"$work/out" 2>"$work/err" || status=$?
  if [[ $want == refused ]]; then
    [[ $status == 2 ]] && grep -qF "'$value' is not a date" "$work/err" \
      || fail "$option=$value: exit $status, $(cat "$work/err")"
  else
    [[ $status == 0 && $(($(wc -l <"$work/out") - 1)) == "$want" ]] \
      || fail "$option=$value: exit $status, $(($(wc -l <"$work/out") - 1)) commits, not $want"
  fi
done <<'TABLE'
--since|banana|refused
--since|2020-13-45|refused
--since|2021-02-29|refused
--until|2020-01-01T25:00|refused
--until|yesterday-ish|refused
--since|2000-01-01|2
--since|2 weeks ago|2
--since|3.days.ago|2
--until|@0|0
--until|2000-01-01T00:00:00+02:00|0
--since|2999-01-01|0
TABLE
status=0
"$cli" -q --hotspots --since=banana "$repo" >/dev/null 2>"$work/err" || status=$?
[[ $status == 2 ]] || fail "--hotspots --since=banana: exit $status"

# A folder with a line break in its name is that folder, not Sub/ or Subway/.
got=$("$cli" -q --history -f csv "$repo/Sub"$'\n'"way" | tail -n 1 | cut -d, -f3-4)
[[ $got == "1,1" ]] || fail "the folder with a line break gives '$got', not one file of one line"
got=$("$cli" -q --history -f csv "$repo/Sub" | tail -n 1 | cut -d, -f3-4)
[[ $got == "1,2" ]] || fail "Sub gives '$got'"

# A folder git does not track, or ignores: exit 2 and why.
mkdir "$repo/Loose" "$repo/Build"
printf 'x = 1\n' >"$repo/Loose/L.xojo_code"
printf 'x = 1\n' >"$repo/Build/B.xojo_code"
printf 'Build/\n' >"$repo/.gitignore"
for mode in --history --hotspots; do
  status=0
  "$cli" -q $mode "$repo/Loose" >/dev/null 2>"$work/err" || status=$?
  [[ $status == 2 ]] && grep -q 'is not tracked by git' "$work/err" || fail "$mode of an untracked folder: $status $(cat "$work/err")"
  status=0
  "$cli" -q $mode "$repo/Build" >/dev/null 2>"$work/err" || status=$?
  [[ $status == 2 ]] && grep -q 'is ignored by git' "$work/err" || fail "$mode of an ignored folder: $status $(cat "$work/err")"
done
# Work HEAD does not hold is named under the history (and on standard error for CSV).
"$cli" --history "$repo" >"$work/out.txt"
grep -q 'Not in HEAD, so not in the history: 2 project files' "$work/out.txt" || fail "work outside HEAD is not named: $(tail -n 3 "$work/out.txt")"
"$cli" --history -f csv "$repo" 2>"$work/err" >/dev/null
grep -q 'Not in HEAD' "$work/err" || fail "work outside HEAD is not named for CSV"
rm -rf "$repo/Loose" "$repo/Build" "$repo/.gitignore"

# A report never replaces a project file of the folder read.
before=$(sha256sum "$repo/A.xojo_code")
for mode in --history --hotspots; do
  status=0
  (cd "$repo" && "$cli" -q $mode -o A.xojo_code . 2>"$work/err") || status=$?
  [[ $status == 2 && $(sha256sum "$repo/A.xojo_code") == "$before" ]] && grep -q 'one of the files being counted' "$work/err" \
    || fail "$mode -o A.xojo_code: exit $status, $(cat "$work/err")"
done
"$cli" -q --history -o "$work/history.xojo_code" "$repo" || fail "a report outside the folder is refused"

# A damaged object (its bytes, not its name): the history goes on, exit 1,
# git's message whole; the hotspots list HEAD's members and say what they missed.
cp -r "$repo" "$work/damaged"
blob=$(git -C "$work/damaged" rev-parse HEAD~1:A.xojo_code)
object="$work/damaged/.git/objects/${blob:0:2}/${blob:2}"
chmod u+w "$object"
printf 'not zlib at all' >"$object"
status=0
"$cli" -q --history -f csv "$work/damaged" >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 && $(($(wc -l <"$work/out") - 1)) == 2 ]] || fail "a damaged object: exit $status, $(cat "$work/out")"
grep -q "$blob" "$work/err" && grep -q 'corrupt\|inflate\|unable' "$work/err" || fail "git's message is not given: $(cat "$work/err")"
status=0
"$cli" -q --hotspots -f csv "$work/damaged" >"$work/out" 2>"$work/err" || status=$?
[[ $status == 1 ]] && grep -q "$blob" "$work/err" || fail "--hotspots with a damaged object: exit $status, $(cat "$work/err")"

# A commit time past 64 bits, and a TMPDIR that is not there: no abort.
raw=$(git -C "$repo" cat-file commit HEAD | sed -E 's/^(committer .*> )[0-9]+ /\199999999999999999999 /')
odd=$(printf '%s\n' "$raw" | git -C "$repo" hash-object -t commit -w --stdin)
git -C "$repo" update-ref refs/heads/odd "$odd"
for mode in --history --hotspots; do
  status=0
  TMPDIR=$work/no/such/folder "$cli" -q $mode --rev odd "$repo" >/dev/null 2>"$work/err" || status=$?
  [[ $status == 0 ]] || fail "$mode with an odd commit time and no TMPDIR: exit $status, $(cat "$work/err")"
done
# (The folders of the tests' own helpers, made meanwhile by tests run beside
# this one, aside.)
[[ -z $(find "${TMPDIR:-/tmp}" -maxdepth 1 -name 'tallywick-*' ! -name 'tallywick-plain-*' ! -name 'tallywick-test-*' \
  ! -name 'tallywick-disk-*' -newer "$repo/A.xojo_code" 2>/dev/null) ]] \
  || fail "files left in the temporary folder"

# git is taken from the PATH's folders only, never from the current one,
# and its absence is said.
mkdir "$work/here"
printf '#!/bin/sh\ntouch "%s/ran"\n' "$work" >"$work/here/git"
chmod +x "$work/here/git"
(cd "$work/here" && PATH=".:$PATH" "$cli" -q --history "$repo" >/dev/null) || fail "--history with . on the PATH"
(cd "$work/here" && PATH=":$PATH" "$cli" -q --history "$repo" >/dev/null) || fail "--history with an empty PATH entry"
[[ ! -e "$work/ran" ]] || fail "a git in the current folder was run"
status=0
PATH=$work/no-git "$cli" -q --history "$repo" >/dev/null 2>"$work/err" || status=$?
[[ $status == 2 ]] && grep -q 'git is not on the PATH' "$work/err" || fail "without git: exit $status, $(cat "$work/err")"

finish "odd dates, folders, reports, objects, times, TMPDIR and PATHs are answered, never an abort"
