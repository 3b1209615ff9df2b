#!/usr/bin/env bash
# What a change did to a Xojo project's line counts, for a CI job: counts
# the folder at the base commit (a git worktree, so the checkout is left
# alone) and in the working tree, and writes the Markdown comparison to the
# job summary ($GITHUB_STEP_SUMMARY) or, outside GitHub Actions, to standard
# output.
#
#   ci-compare.sh BASE [FOLDER] [-- tallywick-cli options...]
#
# BASE is any commit git can name: a branch, a tag or a hash (never an
# option: a BASE that starts with "-" is refused). In a shallow checkout
# that does not hold it, it is fetched from origin (depth 1). FOLDER
# (default ".") is a folder of the same git working tree, given relative to
# the current folder or absolute. The options go to both counts, so
# exclusions and --by apply to each side alike; an --exclude-from that reads
# standard input or a pipe is read once and given to both. --format, -o
# and --compare are this script's own. TALLYWICK_CLI names the program
# (default: tallywick-cli from PATH). The exit status is tallywick-cli's
# (0, or 1 when a file could not be read), 2 for a usage error, a base that
# cannot be had, or a summary that cannot be written.
set -euo pipefail

usage() {
    echo "usage: ${0##*/} BASE [FOLDER] [-- tallywick-cli options...]" >&2
    exit 2
}

[[ $# -ge 1 && $1 != -- ]] || usage
if [[ -z $1 ]]; then
    # The action's default base exists only for pull requests.
    echo "${0##*/}: no base commit given (outside a pull request, name one)" >&2
    exit 2
fi
base=$1
shift
if [[ $base == -* ]]; then
    echo "${0##*/}: '$base' is not a commit name (a BASE never starts with '-')" >&2
    exit 2
fi
folder=.
if [[ $# -gt 0 && $1 != -- ]]; then
    folder=$1
    shift
fi
if [[ $# -gt 0 ]]; then
    [[ $1 == -- ]] || usage
    shift
fi
options=("$@")
cli=${TALLYWICK_CLI:-tallywick-cli}

top=$(git rev-parse --show-toplevel) || { echo "${0##*/}: not inside a git working tree" >&2; exit 2; }
# FOLDER must lie in this working tree: its place there is its place in the base.
if [[ ! -d $folder ]]; then
    echo "${0##*/}: '$folder' is not a folder" >&2
    exit 2
fi
folder_top=$(git -C "$folder" rev-parse --show-toplevel 2>/dev/null) || folder_top=
if [[ $folder_top != "$top" ]]; then
    echo "${0##*/}: '$folder' is not a folder of this git working tree ($top)" >&2
    exit 2
fi
folder_prefix=$(git -C "$folder" rev-parse --show-prefix)

work=$(mktemp -d)
# shellcheck disable=SC2317 # called by the trap
cleanup() {
    git worktree remove --force "$work/base" >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# An --exclude-from that reads standard input or a pipe can be read only
# once: its patterns are kept in a file both counts read.
kept=0
for ((i = 0; i < ${#options[@]}; i++)); do
    value='' at=''
    case ${options[i]} in
        --exclude-from=*) value=${options[i]#--exclude-from=} at=$i ;;
        --exclude-from) if ((i + 1 < ${#options[@]})); then value=${options[i + 1]} at=$((i + 1)); fi ;;
    esac
    [[ -n $at ]] || continue
    if [[ $value == - || ( -e $value && ! -f $value ) ]]; then
        kept=$((kept + 1))
        if [[ $value == - ]]; then cat >"$work/exclude-$kept"; else cat -- "$value" >"$work/exclude-$kept"; fi
        if [[ $at == "$i" ]]; then options[i]="--exclude-from=$work/exclude-$kept"; else options[at]="$work/exclude-$kept"; fi
    fi
done

if ! commit=$(git rev-parse --verify --quiet --end-of-options "$base^{commit}"); then
    # A shallow checkout of the head only: fetch the base by itself.
    if ! git fetch --quiet --no-tags --depth=1 origin --end-of-options "$base" >&2; then
        echo "${0##*/}: cannot find or fetch the base '$base'" >&2
        exit 2
    fi
    commit=$(git rev-parse --verify "FETCH_HEAD^{commit}")
fi

git worktree add --quiet --detach "$work/base" "$commit" >&2

# A folder the base does not have yet counts as empty: every file is added.
base_folder="$work/base/$folder_prefix"
if [[ ! -d $base_folder ]]; then
    base_folder="$work/empty"
    mkdir "$base_folder"
fi
# ${options[@]+...}: an empty list is no error for older bash (macOS).
status=0
"$cli" ${options[@]+"${options[@]}"} --format json -o "$work/base.json" -- "$base_folder" || status=$?
if [[ $status -gt 1 ]]; then
    exit "$status"
fi
"$cli" ${options[@]+"${options[@]}"} --compare "$work/base.json" --format markdown -o "$work/comparison.md" -- "$folder" || status=$?
if [[ $status -gt 1 ]]; then
    exit "$status"
fi
# A name for Markdown: its special characters as themselves.
markdown() { sed -e 's/[\\`*_{}<>()#+!|[]/\\&/g' -e 's/]/\\]/g' <<<"$1"; }
summary() {
    echo "### Line counts: $(markdown "$base") (${commit:0:12}) → this change"
    echo
    cat "$work/comparison.md"
}
# Standard output as it is: opened again by name, a file that the caller
# redirects to would be written from its start.
if [[ -n ${GITHUB_STEP_SUMMARY:-} ]]; then
    if ! summary >>"$GITHUB_STEP_SUMMARY"; then
        echo "${0##*/}: cannot write the job summary '$GITHUB_STEP_SUMMARY'" >&2
        exit 2
    fi
else
    summary
fi
exit "$status"
