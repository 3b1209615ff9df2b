#!/usr/bin/env bash
# scripts/ci-compare.sh in real git repositories: a base and a head commit,
# counted from a full clone and from a shallow one (which must fetch the
# base), with options for both sides, a folder the base does not have, the
# job summary file, and a base that does not exist.
#   test_ci_compare.sh SCRIPT TALLYWICK_CLI
set -euo pipefail
script=$1
export TALLYWICK_CLI=$2
unset GITHUB_STEP_SUMMARY

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
expect_line() { # file, exact line
    grep -qxF -- "$2" "$1" || fail "no line '$2' in $1:"$'\n'"$(cat "$1")"
}
expect_no() { # file, text
    if grep -qF -- "$2" "$1"; then fail "'$2' in $1"; fi
}

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.com GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.com

repo=$root/repo
git init -q -b main "$repo"
cd "$repo"
mkdir -p App/Vendor
printf 'Type=Desktop\nClass=App;App.xojo_code;&h1;&h0;false\n' >App/App.xojo_project
printf '#tag Class\nProtected Class App\n#tag Method, Flags = &h0\nSub Go()\n  x = 1\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n' \
    >App/App.xojo_code
printf "' gone soon\ny = 1\n" >App/Old.xojo_code
printf 'z = 1\n' >App/Vendor/Lib.xojo_code
git add -A
git commit -qm base
base=$(git rev-parse HEAD)
# The change: App gains two code lines, Old goes, New comes, Vendor grows,
# and a second project appears that the base does not have.
printf '#tag Class\nProtected Class App\n#tag Method, Flags = &h0\nSub Go()\n  x = 1\n  x = 2\n  x = 3\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n' \
    >App/App.xojo_code
git rm -q App/Old.xojo_code
printf "' new\nw = 1\n" >App/New.xojo_code
printf 'z = 2\n' >>App/Vendor/Lib.xojo_code
mkdir Tool
printf 'a = 1\nb = 2\n' >Tool/Tool.xojo_code
git add -A
git commit -qm head

# From a full clone, run inside a sub-folder: FOLDER is taken from there.
full=$root/full.md
(cd App && bash "$script" main~1 . -- --exclude Vendor/) >"$full"
expect_line "$full" "### Tallywick review in App: main~1 (${base:0:12}) → main ($(git rev-parse --short=12 HEAD))"
expect_line "$full" '**Method code +2 lines (+100.0 %), complexity unchanged, copied code unchanged; layout and metadata unchanged**'
expect_line "$full" '| App.Go | changed | +2 | 1 | App.xojo\_code |'
expect_line "$full" '| App.xojo\_code | changed | 3 → 5 (+2) | 0 → 0 (0) |'
expect_line "$full" '| New.xojo\_code | added | - → 1 (+1) | - → 1 (+1) |'
expect_line "$full" '| Old.xojo\_code | removed | 1 → - (-1) | 1 → - (-1) |'
expect_line "$full" '<details><summary>Files (1 file added, 1 removed, 1 changed, 0 renamed or moved)</summary>'
expect_no "$full" 'Lib.xojo'
[[ $(git worktree list | wc -l) -eq 1 ]] || fail "a worktree was left: $(git worktree list)"
[[ -z $(git status --porcelain) ]] || fail "the checkout changed: $(git status --porcelain)"

# A shallow clone of the head alone fetches the base by its hash; the
# comparison is the same, subtotals by project included.
shallow=$root/shallow
git clone -q --depth 1 "file://$repo" "$shallow"
[[ $(git -C "$shallow" rev-list --count HEAD) -eq 1 ]] || fail "the clone is not shallow"
(cd "$repo" && bash "$script" "$base" App -- --exclude Vendor/ --by project) >"$root/full-by.md"
(cd "$shallow" && bash "$script" "$base" App -- --exclude Vendor/ --by project) >"$root/shallow.md"
cmp -s "$root/full-by.md" "$root/shallow.md" || fail "shallow and full clones differ:"$'\n'"$(diff "$root/full-by.md" "$root/shallow.md")"
expect_line "$root/shallow.md" '| App.xojo\_project | 2 → 2 (0) | 5 → 7 (+2) | 0 → 0 (0) | 5 → 7 (+2) |'

# A folder the base lacks counts from nothing; the summary file keeps what
# earlier steps wrote.
summary=$root/summary.md
echo "earlier step" >"$summary"
(cd "$repo" && GITHUB_STEP_SUMMARY=$summary bash "$script" main~1 Tool) >"$root/stdout"
[[ ! -s $root/stdout ]] || fail "with a job summary, standard output got: $(cat "$root/stdout")"
[[ $(head -n 1 "$summary") == "earlier step" ]] || fail "the job summary lost what was in it"
expect_line "$summary" '| Tool.xojo\_code | added | - → 2 (+2) | - → 0 (0) |'

# A base that cannot be had is an error, and the summary stays as it was.
cp "$summary" "$root/before"
status=0
(cd "$shallow" && GITHUB_STEP_SUMMARY=$summary bash "$script" no-such-branch App 2>"$root/err") || status=$?
[[ $status -eq 2 ]] || fail "an unknown base gave exit status $status"
grep -qF "cannot find or fetch the base 'no-such-branch'" "$root/err" || fail "no reason given: $(cat "$root/err")"
cmp -s "$summary" "$root/before" || fail "a failed run wrote to the job summary"

# An empty base (the action's default outside a pull request) says so.
status=0
(cd "$repo" && bash "$script" "" App 2>"$root/err") || status=$?
[[ $status -eq 2 ]] || fail "an empty base gave exit status $status"
grep -qF "no base commit given" "$root/err" || fail "no reason for an empty base: $(cat "$root/err")"

# A BASE that looks like an option is refused before git sees it.
status=0
(cd "$repo" && bash "$script" "--upload-pack=touch $root/ran" App 2>"$root/err") || status=$?
[[ $status -eq 2 && ! -e $root/ran ]] || fail "a BASE like an option: exit $status, $(cat "$root/err")"

# FOLDER given absolute is the same folder; one outside the working tree is refused.
(cd "$repo" && bash "$script" main~1 "$repo/App" -- --exclude Vendor/) >"$root/absolute.md"
cmp -s "$full" "$root/absolute.md" || fail "an absolute FOLDER differs:"$'\n'"$(diff "$full" "$root/absolute.md")"
mkdir "$root/outside"
status=0
(cd "$repo" && bash "$script" main~1 "$root/outside" 2>"$root/err") || status=$?
[[ $status -eq 2 ]] && grep -q 'not a folder of this git working tree' "$root/err" || fail "a FOLDER outside: exit $status, $(cat "$root/err")"

# Patterns from standard input or a pipe apply to both counts.
(cd "$repo/App" && printf 'Vendor/\n' | bash "$script" main~1 . -- --exclude-from -) >"$root/stdin.md"
cmp -s "$full" "$root/stdin.md" || fail "--exclude-from - differs:"$'\n'"$(diff "$full" "$root/stdin.md")"
(cd "$repo/App" && bash "$script" main~1 . -- --exclude-from <(printf 'Vendor/\n')) >"$root/pipe.md"
cmp -s "$full" "$root/pipe.md" || fail "--exclude-from a pipe differs:"$'\n'"$(diff "$full" "$root/pipe.md")"

# A folder named like an option is a folder; a base name is Markdown-safe.
git -C "$repo" branch 'base_`x`|<b>' main~1
mkdir "$repo/-o"
printf 'q = 1\n' >"$repo/-o/Q.xojo_code"
(cd "$repo" && bash "$script" 'base_`x`|<b>' -o) >"$root/odd.md" || fail "a folder named -o fails"
expect_line "$root/odd.md" "### Tallywick review in -o: base\\_\\\`x\\\`\\|\\<b\\> (${base:0:12}) → main ($(git -C "$repo" rev-parse --short=12 HEAD))"
expect_line "$root/odd.md" '| Q.xojo\_code | added | - → 1 (+1) | - → 0 (0) |'
rm -rf "$repo/-o"

# A job summary that cannot be written is an error (exit 2), not a file error.
status=0
(cd "$repo" && GITHUB_STEP_SUMMARY=$root/no/such/folder/summary.md bash "$script" main~1 Tool 2>"$root/err") || status=$?
[[ $status -eq 2 ]] && grep -q 'cannot write the job summary' "$root/err" || fail "an unwritable summary: exit $status, $(cat "$root/err")"

# Usage errors.
for args in "" "-- --by project" "main~1 App --by project"; do
    status=0
    # shellcheck disable=SC2086
    (cd "$repo" && bash "$script" $args >/dev/null 2>&1) || status=$?
    [[ $status -eq 2 ]] || fail "arguments '$args' gave exit status $status"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "ci-compare: all checks passed"
