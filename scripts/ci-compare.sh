#!/usr/bin/env bash
# What a change did to a Xojo project, for a CI job: counts the folder at
# the base commit and in the working tree, and writes a review (a verdict
# on method code, complexity and copies, the largest changes, the members,
# owners, copies, renames and files folded below) to the job summary
# ($GITHUB_STEP_SUMMARY) or, outside GitHub Actions, to standard output.
#
#   ci-compare.sh [SCRIPT OPTIONS] BASE [FOLDER] [-- tallywick-cli options...]
#
# Script options (before BASE):
#   --fail-if CONDITION  exit 1 when the change meets it (method-code>N,
#                        method-code>N%, code>N, code>N%, complexity>N,
#                        member-code>N, copies>N, new-copies); repeatable
#   --top N              the largest changes shown above the folds (default 5)
#   --annotations        in GitHub Actions: annotations on the members that
#                        tripped a condition or grew most (workflow commands
#                        on standard output)
#   --sarif FILE         also a SARIF log of the same, for code scanning
#   --out DIR            keep the results in DIR: base.json and head.json (both
#                        runs, with their members), review.json, review.md
#
# BASE is any commit git can name: a branch, a tag or a hash, short or full
# (never an option: a BASE that starts with "-" is refused). In a shallow
# checkout that does not hold it, it is fetched from origin; a short hash
# is looked for in the history fetched without file contents. FOLDER
# (default ".") is a folder of the same git working tree, given relative to
# the current folder or absolute; only its files are taken out of the base
# (into a folder of this script's own: the checkout, the index and the
# worktrees are left alone). The tallywick-cli options go to both counts,
# so exclusions apply to each side alike; an --exclude-from that reads
# standard input or a pipe is read once and given to both; --by adds the
# subtotals, folded. TALLYWICK_CLI names the program (default: tallywick-cli
# from PATH). In GitHub Actions the figures also go to $GITHUB_OUTPUT.
# The exit status: 0; 1 when a condition failed, a file could not be read
# or FOLDER holds no project files; 2 for a usage error, a base that cannot
# be had, or a summary that cannot be written.
set -euo pipefail

me=${0##*/}
usage() {
    echo "usage: $me [--fail-if CONDITION]... [--top N] [--annotations] [--sarif FILE] [--out DIR] BASE [FOLDER] [-- tallywick-cli options...]" >&2
    exit 2
}
fail_usage() {
    echo "$me: $*" >&2
    exit 2
}

conditions=()
top=5
annotations=0
sarif=
out=
while [[ $# -gt 0 && $1 == --* && $1 != -- ]]; do
    case $1 in
        --fail-if) [[ $# -ge 2 ]] || usage; conditions+=("$2"); shift 2 ;;
        --fail-if=*) conditions+=("${1#--fail-if=}"); shift ;;
        --top) [[ $# -ge 2 ]] || usage; top=$2; shift 2 ;;
        --top=*) top=${1#--top=}; shift ;;
        --annotations) annotations=1; shift ;;
        --sarif) [[ $# -ge 2 ]] || usage; sarif=$2; shift 2 ;;
        --sarif=*) sarif=${1#--sarif=}; shift ;;
        --out) [[ $# -ge 2 ]] || usage; out=$2; shift 2 ;;
        --out=*) out=${1#--out=}; shift ;;
        *) break ;;
    esac
done
[[ $top =~ ^[1-9][0-9]{0,5}$ ]] || fail_usage "--top needs a whole number from 1 up, not '$top'"
[[ $# -ge 1 && $1 != -- ]] || usage
if [[ -z $1 ]]; then
    # The action's default base exists only for pull requests.
    fail_usage "no base commit given (outside a pull request, name one)"
fi
base=$1
shift
if [[ $base == -* ]]; then
    fail_usage "'$base' is not a commit name (a BASE never starts with '-')"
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

top_dir=$(git rev-parse --show-toplevel 2>/dev/null) || fail_usage "not inside a git working tree"
# FOLDER must lie in this working tree: its place there is its place in the base.
[[ -d $folder ]] || fail_usage "'$folder' is not a folder"
folder_top=$(git -C "$folder" rev-parse --show-toplevel 2>/dev/null) || folder_top=
[[ $folder_top == "$top_dir" ]] || fail_usage "'$folder' is not a folder of this git working tree ($top_dir)"
folder_prefix=$(git -C "$folder" rev-parse --show-prefix)
# Everything below runs from the top: annotations name files from there.
cd "$top_dir"
folder=${folder_prefix:-.}
folder=${folder%/}

work=$(mktemp -d)
# shellcheck disable=SC2317 # called by the trap
cleanup() { rm -rf "$work"; }
trap cleanup EXIT
results=${out:-$work/results}
mkdir -p "$results" || fail_usage "cannot make the folder '$results'"

# The options as the counts take them: patterns read once from standard
# input or a pipe kept in a file; --by only for the table of files; this
# script's own options refused.
kept=0
review_options=()
file_options=()
for ((i = 0; i < ${#options[@]}; i++)); do
    option=${options[i]}
    case $option in
        --format | --format=* | -f | -f* | --output | --output=* | -o | -o* | --compare | --compare=* | --review \
            | --fail-if | --fail-if=* | --annotations | --annotations=* | --sarif | --sarif=*)
            fail_usage "'$option' is this script's own: give it before BASE, or leave it out" ;;
        --by)
            ((i + 1 < ${#options[@]})) || usage
            file_options+=("$option" "${options[i + 1]}")
            i=$((i + 1))
            continue ;;
        --by=*)
            file_options+=("$option")
            continue ;;
        --exclude-from | --exclude-from=*)
            if [[ $option == --exclude-from ]]; then
                ((i + 1 < ${#options[@]})) || usage
                i=$((i + 1))
                value=${options[i]}
            else
                value=${option#--exclude-from=}
            fi
            if [[ $value == - || (-e $value && ! -f $value) ]]; then
                kept=$((kept + 1))
                if [[ $value == - ]]; then cat >"$work/exclude-$kept"; else cat -- "$value" >"$work/exclude-$kept"; fi
                value=$work/exclude-$kept
            fi
            review_options+=("--exclude-from=$value")
            file_options+=("--exclude-from=$value")
            continue ;;
    esac
    review_options+=("$option")
    file_options+=("$option")
done

# The base: as it is named, else fetched by itself (a shallow checkout of
# the head alone); a short hash is looked for in the history, fetched
# without file contents where the server allows.
resolve() { git rev-parse --verify --quiet --end-of-options "$1^{commit}"; }
if ! commit=$(resolve "$base"); then
    fetched=0
    if [[ $base =~ ^[0-9a-fA-F]{4,39}$ ]]; then
        if [[ $(git rev-parse --is-shallow-repository) == true ]]; then
            git fetch --quiet --no-tags --filter=blob:none --unshallow origin >&2 2>/dev/null && fetched=1
        else
            git fetch --quiet --no-tags --filter=blob:none origin >&2 2>/dev/null && fetched=1
        fi
        [[ $fetched == 1 ]] && commit=$(resolve "$base") || commit=
    elif git fetch --quiet --no-tags --depth=1 origin --end-of-options "$base" >&2; then
        commit=$(resolve FETCH_HEAD) || commit=
    fi
    [[ -n $commit ]] || fail_usage "cannot find or fetch the base '$base'"
fi

# Only FOLDER's files of the base, written as a checkout writes them, into
# a folder of our own, through an index of our own.
base_folder=$work/base
mkdir -p "$base_folder"
if git cat-file -e "$commit:$folder_prefix" 2>/dev/null; then
    GIT_INDEX_FILE=$work/index git read-tree "$commit:$folder_prefix"
    GIT_INDEX_FILE=$work/index git checkout-index --all --force --prefix="$base_folder/"
fi
# (A folder the base does not have yet counts as empty: every file is added.)

status=0
"$cli" ${review_options[@]+"${review_options[@]}"} --review --format json -o "$results/base.json" -- "$base_folder" \
    2>"$work/base.err" || status=$?
if [[ $status -gt 1 ]]; then
    cat "$work/base.err" >&2
    exit "$status"
fi
status=0
"$cli" ${review_options[@]+"${review_options[@]}"} --review --format json -o "$results/head.json" -- "$folder" || status=$?
[[ $status -gt 1 ]] && exit "$status"
gates=()
for c in ${conditions[@]+"${conditions[@]}"}; do gates+=(--fail-if "$c"); done
extra=()
[[ $annotations == 1 ]] && extra+=(--annotations "$work/annotations")
[[ -n $sarif ]] && extra+=(--sarif "$sarif")
status=0
"$cli" ${review_options[@]+"${review_options[@]}"} --review --compare "$results/base.json" --top "$top" \
    ${gates[@]+"${gates[@]}"} ${extra[@]+"${extra[@]}"} --format markdown -o "$results/review.md" -q -- "$folder" || status=$?
[[ $status -gt 1 ]] && exit "$status"
"$cli" ${review_options[@]+"${review_options[@]}"} --review --compare "$results/base.json" \
    ${gates[@]+"${gates[@]}"} --format json -o "$results/review.json" -q -- "$folder" || true
# Subtotals, when --by asks for them (the review lists the files itself).
by=0
for option in ${file_options[@]+"${file_options[@]}"}; do [[ $option == --by* ]] && by=1; done
if [[ $by == 1 ]]; then
    "$cli" ${file_options[@]+"${file_options[@]}"} --compare "$results/base.json" --format markdown -o "$work/files.md" -q \
        -- "$folder" || true
fi

# A name for Markdown: its special characters as themselves.
markdown() { sed -e 's/[\\`*_{}<>()#+!|[]/\\&/g' -e 's/]/\\]/g' <<<"$1"; }
short() { git rev-parse --short=12 "$1"; }
base_name=$base
[[ $base =~ ^[0-9a-fA-F]{4,40}$ ]] && base_name=$(short "$commit")
head_name=${GITHUB_HEAD_REF:-$(git symbolic-ref --quiet --short HEAD 2>/dev/null || echo HEAD)}
summary() {
    local where=""
    [[ $folder != . ]] && where=" in $(markdown "$folder")"
    if [[ $base_name == "$(short "$commit")" ]]; then
        echo "### Tallywick review$where: $(markdown "$base_name") → $(markdown "$head_name") ($(short HEAD))"
    else
        echo "### Tallywick review$where: $(markdown "$base_name") ($(short "$commit")) → $(markdown "$head_name") ($(short HEAD))"
    fi
    echo
    cat "$results/review.md"
    if [[ -s $work/files.md ]]; then
        echo
        echo "<details><summary>Subtotals</summary>"
        echo
        cat "$work/files.md"
        echo
        echo "</details>"
    fi
}
summary >"$results/summary.md"

# The figures for later steps.
if [[ -n ${GITHUB_OUTPUT:-} ]]; then
    # (Windows runners name Python python.)
    "$(command -v python3 || command -v python)" - "$results/review.json" "$results" "$status" >>"$GITHUB_OUTPUT" <<'PY'
import json, sys, uuid
review_path, results, status = sys.argv[1:4]
d = json.load(open(review_path, encoding="utf-8"))
r = d["review"]
failed = [g["condition"] for g in r["gates"] if g["failed"]]
def put(name, value):
    value = str(value)
    if "\n" in value:
        mark = "EOF_" + uuid.uuid4().hex
        print(f"{name}<<{mark}\n{value}\n{mark}")
    else:
        print(f"{name}={value}")
put("verdict", d["verdict"])
put("method-code-before", r["methodCode"]["before"])
put("method-code-after", r["methodCode"]["after"])
put("method-code-change", r["methodCode"]["diff"])
put("layout-change", r["layoutAndMetadata"]["diff"])
put("complexity-change", r["complexity"]["diff"])
put("largest-complexity", r["largestComplexity"]["after"])
put("copied-lines-change", r["redundantLines"]["diff"])
put("members-added", sum(1 for m in r["members"] if m["status"] == "added"))
put("members-removed", sum(1 for m in r["members"] if m["status"] == "removed"))
put("members-changed", sum(1 for m in r["members"] if m["status"] == "changed"))
put("gate", "failed" if failed else "passed")
put("failed-conditions", "\n".join(failed))
put("results", results)
put("exit-status", status)
PY
fi

if [[ $annotations == 1 && -s $work/annotations && ${GITHUB_ACTIONS:-} == true ]]; then
    cat "$work/annotations"
fi
# Standard output as it is: opened again by name, a file that the caller
# redirects to would be written from its start.
if [[ -n ${GITHUB_STEP_SUMMARY:-} ]]; then
    if ! cat "$results/summary.md" >>"$GITHUB_STEP_SUMMARY"; then
        fail_usage "cannot write the job summary '$GITHUB_STEP_SUMMARY'"
    fi
else
    cat "$results/summary.md"
fi
exit "$status"
