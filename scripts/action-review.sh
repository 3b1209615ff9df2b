#!/usr/bin/env bash
# The action's review step: reads the action's inputs from the environment
# and runs ci-compare.sh with them.
# Environment: BASE, FOLDER, OPTIONS (one argument a line; "- " before one
# is taken off, as in a YAML list), FAIL_IF (one condition a line), TOP,
# ANNOTATIONS ("true" or "false"), SARIF (a file, or empty), CLI (a
# tallywick-cli of the runner's own, or empty: TALLYWICK_CLI from the fetch).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "::error title=Tallywick::$*"
  exit 2
}
[[ -n ${CLI:-} ]] && export TALLYWICK_CLI=$CLI
folder=${FOLDER:-.}
# FOLDER is the repository's: relative to its top, and inside it.
[[ $folder != /* && $folder != [A-Za-z]:* ]] || fail "folder: '$folder' is absolute; give it relative to the repository's top"
[[ "/$folder/" != */../* ]] || fail "folder: '$folder' leads out of the repository"
top=$(git rev-parse --show-toplevel 2>/dev/null) || fail "the workspace is not a git checkout: run actions/checkout first"
cd "$top"
[[ -d $folder ]] || fail "folder: '$folder' is not a folder of the repository"

lines() { # the non-empty lines of $1, trimmed, a leading "- " taken off
  local line
  while IFS= read -r line || [[ -n $line ]]; do
    line=${line%$'\r'}
    line="${line#"${line%%[![:space:]]*}"}"
    line="${line%"${line##*[![:space:]]}"}"
    [[ $line == "- "* ]] && line=${line#- }
    [[ -n $line ]] && printf '%s\n' "$line"
  done <<<"$1"
}
args=()
while IFS= read -r c; do args+=(--fail-if "$c"); done < <(lines "${FAIL_IF:-}")
args+=(--top "${TOP:-5}" --out "${RUNNER_TEMP:-$(mktemp -d)}/tallywick-results")
[[ ${ANNOTATIONS:-true} == true ]] && args+=(--annotations)
[[ -n ${SARIF:-} ]] && args+=(--sarif "$SARIF")
options=()
while IFS= read -r o; do options+=("$o"); done < <(lines "${OPTIONS:-}")
exec bash "$here/ci-compare.sh" "${args[@]}" "${BASE:-}" "$folder" -- ${options[@]+"${options[@]}"}
