#!/usr/bin/env bash
# --history and --hotspots give the same bytes whatever git settings the
# user, the repository and the environment hold: a global and a repository
# configuration that change what git log prints (signatures shown and
# checked by a program of the repository's choosing, combined merge diffs,
# UTF-16 output, renames and copies, colour, relative paths, an order file,
# an external diff, an fsmonitor hook), and a hook's environment (GIT_DIR
# and GIT_OBJECT_DIRECTORY naming another repository, an index, a work
# tree, configuration given through the environment, another language).
# No program the settings name is ever run.
# Usage: test_git_settings.sh TALLYWICK_CLI GENERATOR
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
generator=$2
source "$(dirname "$0")/../support/checks.sh"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1

repo=$work/repo
python3 "$generator" "$repo" --files 20 --commits 30 --seed 5 >/dev/null
# Signed commits on top (a signature header git would check with gpg.program).
sign_head() {
  local raw
  raw=$(git -C "$repo" cat-file commit HEAD | awk '
    /^committer / && !done { print; print "gpgsig -----BEGIN PGP SIGNATURE-----"; print " iQEzBAABCAAdFiEE"; print " -----END PGP SIGNATURE-----"; done = 1; next }
    { print }')
  git -C "$repo" update-ref HEAD "$(printf '%s\n' "$raw" | git -C "$repo" hash-object -t commit -w --stdin)"
}
for i in 1 2 3; do
  printf 'x = %s\n' "$i" >"$repo/Signed.xojo_code"
  git -C "$repo" add -A
  GIT_COMMITTER_DATE="@$((1800000000 + i)) +0000" git -C "$repo" -c user.name=S -c user.email=s@example.com commit -q -m "signed $i"
  sign_head
done
git -C "$repo" reset -q --hard HEAD
mkdir -p "$repo/Sub"
cp "$repo"/Signed.xojo_code "$repo/Sub/In.xojo_code"
git -C "$repo" add -A
git -C "$repo" -c user.name=S -c user.email=s@example.com commit -q -m "sub"

# Programs the settings name leave a mark when they run.
marks=$work/marks
mkdir "$marks"
for tool in gpg external fsmonitor pager textconv; do
  printf '#!/bin/sh\ntouch "%s/%s"\nexit 1\n' "$marks" "$tool" >"$work/$tool.sh"
  chmod +x "$work/$tool.sh"
done
hostile() { # the settings, as git config lines
  cat <<CONFIG
[log]
  showSignature = true
  diffMerges = combined
  showRoot = false
  follow = true
  abbrevCommit = true
  decorate = full
  date = relative
  mailmap = false
[i18n]
  logOutputEncoding = UTF-16
[diff]
  renames = copies
  relative = true
  orderFile = $work/no-such-order-file
  external = $work/external.sh
  noprefix = true
  mnemonicPrefix = true
  ignoreSubmodules = all
[diff "xojo"]
  textconv = $work/textconv.sh
[core]
  quotePath = true
  pager = $work/pager.sh
  fsmonitor = $work/fsmonitor.sh
  abbrev = 7
[color]
  ui = always
[gpg]
  program = $work/gpg.sh
[format]
  pretty = oneline
[pager]
  log = $work/pager.sh
CONFIG
}
echo '*.xojo_code diff=xojo' >"$repo/.git/info/attributes"

runs() { # every run compared, its output to stdout
  local mode
  for mode in "--history" "--history --breakdown" "--hotspots" "--history -f json" "--hotspots -f csv"; do
    # shellcheck disable=SC2086
    "$cli" -q $mode "$1" 2>&1 || echo "exit $?"
    # shellcheck disable=SC2086
    "$cli" -q $mode "$1/Sub" 2>&1 || echo "exit $?"
  done
}
( cd "$work" && runs "$repo" ) >"$work/clean.txt"
grep -q '^34 commits, first parents only' "$work/clean.txt" || fail "the signed commits are not all in the clean run"

hostile >"$work/global.config"
( cd "$work" && GIT_CONFIG_GLOBAL=$work/global.config runs "$repo" ) >"$work/global.txt"
cmp -s "$work/clean.txt" "$work/global.txt" || fail "a hostile global config changes the output: $(diff "$work/clean.txt" "$work/global.txt" | head -5)"

cp "$repo/.git/config" "$work/config.saved"
hostile >>"$repo/.git/config"
( cd "$work" && runs "$repo" ) >"$work/repository.txt"
cp "$work/config.saved" "$repo/.git/config"
cmp -s "$work/clean.txt" "$work/repository.txt" || fail "a hostile repository config changes the output: $(diff "$work/clean.txt" "$work/repository.txt" | head -5)"

other=$work/other
git init -q "$other"
printf 'y = 1\n' >"$other/Other.xojo_code"
git -C "$other" add -A
git -C "$other" -c user.name=O -c user.email=o@example.com commit -q -m other
(
  cd "$work"
  export GIT_DIR=$other/.git GIT_WORK_TREE=$other GIT_INDEX_FILE=$other/.git/index \
    GIT_OBJECT_DIRECTORY=$other/.git/objects GIT_ALTERNATE_OBJECT_DIRECTORIES=$other/.git/objects \
    GIT_CONFIG_PARAMETERS="'log.showsignature'='true' 'gpg.program'='$work/gpg.sh'" \
    GIT_CONFIG_COUNT=1 GIT_CONFIG_KEY_0=log.diffMerges GIT_CONFIG_VALUE_0=combined \
    GIT_NAMESPACE=elsewhere GIT_LITERAL_PATHSPECS=1 GIT_ICASE_PATHSPECS=1 GIT_PAGER=$work/pager.sh \
    GIT_EXTERNAL_DIFF=$work/external.sh GIT_DIFF_OPTS=--unified=0 GIT_CEILING_DIRECTORIES=$work \
    GIT_TRACE=1 LANGUAGE=de
  runs "$repo"
) >"$work/environment.txt"
cmp -s "$work/clean.txt" "$work/environment.txt" || fail "a hostile environment changes the output: $(diff "$work/clean.txt" "$work/environment.txt" | head -5)"

left=$(ls "$marks")
[[ -z "$left" ]] || fail "programs named by the settings were run: $left"
finish "--history and --hotspots give the same bytes under hostile global, repository and environment settings, and run nothing they name"
