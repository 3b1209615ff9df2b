#!/usr/bin/env bash
# The GitHub action, its steps run as the runner runs them: each step's
# "run" and "env" are taken from action.yml and its ${{ }} expressions
# filled in as GitHub fills them (inputs with their defaults, the github
# context, the review step's outputs). Against a stand-in for github.com:
# the release download for the runner is fetched by the name the release
# publishes and checked against its .sha256; the review runs with options
# one a line (spaces kept) and conditions one a line; the comment is posted
# once and then edited, never repeated. Faults: a ref that is no release
# tag, a runner with no download, a download that does not match its
# checksum, a folder given absolute or leading out.
#   test_action.sh REPOSITORY_ROOT TALLYWICK_CLI
set -euo pipefail
root=$1
cli=$2
source "$(dirname "$0")/../support/checks.sh"
export GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
export GIT_AUTHOR_NAME=t GIT_AUTHOR_EMAIL=t@example.com GIT_COMMITTER_NAME=t GIT_COMMITTER_EMAIL=t@example.com
unset GITHUB_STEP_SUMMARY GITHUB_OUTPUT GITHUB_ENV GITHUB_ACTIONS TALLYWICK_CLI

version=$(bash "$root/scripts/release-names.sh" version)
# The release, as the release job publishes it (the program of this build).
downloads=$work/downloads/v$version
mkdir -p "$downloads" "$work/pack/tallywick-cli-$version"
cp "$cli" "$work/pack/tallywick-cli-$version/tallywick-cli"
asset=$(bash "$root/scripts/release-names.sh" cli-asset Linux X64)
tar -C "$work/pack" -czf "$downloads/$asset" "tallywick-cli-$version"
(cd "$downloads" && sha256sum "$asset" >"$asset.sha256")

python3 "$root/tests/ci/fake_github.py" "$work/downloads" secret-token "$work/comments.json" >"$work/port" &
server=$!
trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do [[ -s $work/port ]] && break; sleep 0.1; done
port=$(cat "$work/port")

repo=$work/repo
git init -q -b main "$repo"
mkdir -p "$repo/Desktop Project" "$repo/Web Project"
printf '#tag Module\nProtected Module Tools\n\t#tag Method, Flags = &h0\n\t\tSub Run()\n\t\t  x = 1\n\t\tEnd Sub\n\t#tag EndMethod\nEnd Module\n#tag EndModule\n' \
  >"$repo/Desktop Project/Tools.xojo_code"
printf 'w = 1\n' >"$repo/Web Project/Page.xojo_code"
git -C "$repo" add -A && git -C "$repo" commit -qm base
grow() { # N: Run gets N more decisions
  {
    printf '#tag Module\nProtected Module Tools\n\t#tag Method, Flags = &h0\n\t\tSub Run()\n\t\t  x = 1\n'
    for i in $(seq "$1"); do printf '\t\t  If x > %s Then\n\t\t    x = 0\n\t\t  End If\n' "$i"; done
    printf '\t\tEnd Sub\n\t#tag EndMethod\nEnd Module\n#tag EndModule\n'
  } >"$repo/Desktop Project/Tools.xojo_code"
  printf 'w = 2\n' >>"$repo/Web Project/Page.xojo_code"
  git -C "$repo" add -A && git -C "$repo" commit -qm "grow $1"
}
grow 3
base=$(git -C "$repo" rev-parse main~1)

# Runs the action's steps. INPUTS: name=value lines; CONTEXT: the github
# context's values the action reads; the rest of the environment is the
# runner's. Prints each step's standard output; the first failing step's
# status is the result, as a job's.
run_action() { # INPUTS_FILE ACTION_REF
  python3 - "$root/action.yml" "$1" "$2" "$work" "$port" "$repo" <<'PY'
import os, re, subprocess, sys, yaml
action_file, inputs_file, action_ref, work, port, repo = sys.argv[1:7]
action = yaml.safe_load(open(action_file, encoding="utf-8"))
given = {}
lines = open(inputs_file, encoding="utf-8").read().splitlines()
i = 0
while i < len(lines):
    if lines[i].endswith("<<END"):
        end = lines.index("END", i + 1)
        given[lines[i][:-5]] = "\n".join(lines[i + 1:end])
        i = end + 1
    else:
        name, v = lines[i].split("=", 1)
        given[name] = v
        i += 1
github = {
    "action_ref": action_ref, "action_repository": "owner/tallywick", "server_url": f"http://127.0.0.1:{port}",
    "event.pull_request.base.sha": given.pop("base-sha", ""), "event.pull_request.number": "7", "token": "secret-token",
}
outputs = {}
def value(expr):
    expr = expr.strip()
    if expr.startswith("inputs."):
        name = expr[7:]
        return given.get(name, str(action["inputs"][name].get("default", "")))
    if expr.startswith("github."):
        return github[expr[7:]]
    if expr.startswith("steps.review.outputs."):
        return outputs.get(expr[len("steps.review.outputs."):], "")
    raise SystemExit(f"an expression the test does not know: {expr}")
def fill(s):
    # Defaults may hold expressions of their own.
    for _ in range(3):
        s = re.sub(r"\$\{\{(.*?)\}\}", lambda m: value(m.group(1)), s)
    return s
def condition(expr):
    expr = fill(expr.replace("${{", "").replace("}}", "")) if "${{" in expr else expr
    e = expr.replace("!cancelled()", "True")
    e = re.sub(r"inputs\.([a-z-]+)", lambda m: repr(value("inputs." + m.group(1))), e)
    e = re.sub(r"github\.([a-z_.]+)", lambda m: repr(value("github." + m.group(1))), e)
    e = re.sub(r"steps\.review\.outputs\.([a-z-]+)", lambda m: repr(value("steps.review.outputs." + m.group(1))), e)
    return bool(eval(e.replace("&&", " and ").replace("||", " or ")))
env = dict(os.environ)
env.update({"GITHUB_ACTION_PATH": os.path.dirname(os.path.abspath(action_file)), "RUNNER_TEMP": f"{work}/runner",
            "GITHUB_ENV": f"{work}/runner/env", "GITHUB_ACTIONS": "true", "GITHUB_REPOSITORY": "owner/repo",
            "GITHUB_API_URL": f"http://127.0.0.1:{port}/api", "GITHUB_STEP_SUMMARY": f"{work}/runner/summary.md"})
env.setdefault("RUNNER_OS", "Linux")
env.setdefault("RUNNER_ARCH", "X64")
os.makedirs(f"{work}/runner", exist_ok=True)
status = 0
for step in action["runs"]["steps"]:
    if "if" in step and not condition(str(step["if"])):
        continue
    if status != 0 and "cancelled()" not in str(step.get("if", "")):
        continue
    step_env = dict(env)
    if os.path.exists(env["GITHUB_ENV"]):
        for line in open(env["GITHUB_ENV"], encoding="utf-8").read().splitlines():
            k, v = line.split("=", 1)
            step_env[k] = v
    for k, v in (step.get("env") or {}).items():
        step_env[k] = fill(str(v))
    out_file = f"{work}/runner/output-{step.get('id', 'x')}"
    open(out_file, "w").close()
    step_env["GITHUB_OUTPUT"] = out_file
    r = subprocess.run(["bash", "-eo", "pipefail", "-c", fill(step["run"])], cwd=repo, env=step_env)
    if step.get("id") == "review":
        lines = open(out_file, encoding="utf-8").read().splitlines()
        i = 0
        while i < len(lines):
            if "<<" in lines[i] and "=" not in lines[i].split("<<")[0]:
                name, mark = lines[i].split("<<", 1)
                end = lines.index(mark, i + 1)
                outputs[name] = "\n".join(lines[i + 1:end])
                i = end + 1
            else:
                name, v = lines[i].split("=", 1)
                outputs[name] = v
                i += 1
        with open(f"{work}/runner/outputs", "w", encoding="utf-8") as f:
            for k, v in outputs.items():
                f.write(f"{k}={v!r}\n")
    if r.returncode != 0 and status == 0:
        status = r.returncode
sys.exit(status)
PY
}

# A pull request's run: options one a line, a "- " list line, a value with
# a space; two conditions; the comment asked for.
cat >"$work/inputs" <<EOF
base-sha=$base
folder=.
comment=true
options<<END
--exclude=Web Project/
- --formats
- text
END
fail-if<<END
complexity>3
  method-code>500
END
EOF
status=0
run_action "$work/inputs" "v$version" >"$work/run1.out" 2>"$work/run1.err" || status=$?
[[ $status == 1 ]] || fail "a tripped condition: the action ended with $status: $(cat "$work/run1.err" "$work/run1.out")"
grep -q "^tallywick-cli $version\$" "$work/run1.out" || fail "the release's program was not fetched and run: $(cat "$work/run1.out")"
grep -q '^::error file=Desktop Project/Tools.xojo_code,line=4,title=Tallywick gate complexity>3::' "$work/run1.out" \
  || fail "no annotation on Run's line: $(cat "$work/run1.out")"
grep -qF ':x: **Gate failed:** `complexity>3`' "$work/runner/summary.md" || fail "the summary names no failed gate"
grep -qF 'Page.xojo' "$work/runner/summary.md" && fail "'--exclude=Web Project/' lost its space"
grep -qx "gate='failed'" "$work/runner/outputs" || fail "the outputs: $(cat "$work/runner/outputs")"
grep -qx "failed-conditions='complexity>3'" "$work/runner/outputs" || fail "the failed conditions: $(cat "$work/runner/outputs")"
python3 - "$work/comments.json" <<'PY' || fail "the comment: $(cat "$work/comments.json")"
import json, sys
c = json.load(open(sys.argv[1]))
assert len(c) == 1 and c[0]["issue"] == 7, c
assert c[0]["body"].startswith("<!-- tallywick-review: . -->\n### Tallywick review"), c[0]["body"][:200]
assert "complexity>3" in c[0]["body"]
PY

# The next push: the comment is edited, not repeated.
grow 1
run_action "$work/inputs" "v$version" >"$work/run2.out" 2>&1 || true
python3 - "$work/comments.json" <<'PY' || fail "a second run repeated the comment: $(cat "$work/comments.json")"
import json, sys
c = json.load(open(sys.argv[1]))
assert len(c) == 1, len(c)
assert ":white_check_mark: Every gate passed" in c[0]["body"], c[0]["body"][:400]
PY

# Faults, each a clear error before anything is counted.
expect_failure() { # WHAT EXPECTED_TEXT INPUTS ACTION_REF [ENV...]
  local what=$1 text=$2 inputs=$3 ref=$4
  shift 4
  local status=0
  env "$@" bash -c "$(declare -f run_action); $(declare -p work port repo root); run_action '$inputs' '$ref'" \
    >"$work/fault.out" 2>&1 || status=$?
  [[ $status != 0 ]] && grep -qF -- "$text" "$work/fault.out" \
    || fail "$what: status $status, $(cat "$work/fault.out")"
}
printf 'base-sha=%s\n' "$base" >"$work/plain"
expect_failure "a ref that is no release tag" "which is not a release tag" "$work/plain" main
expect_failure "a runner with no download" "no tallywick-cli is published for macOS on x86_64" "$work/plain" "v$version" \
  RUNNER_OS=macOS RUNNER_ARCH=X64
cp "$downloads/$asset.sha256" "$work/sum"
sed -i 's/^./0/' "$downloads/$asset.sha256"
expect_failure "a download that does not match" "does not match its .sha256" "$work/plain" "v$version"
cp "$work/sum" "$downloads/$asset.sha256"
printf 'base-sha=%s\nfolder=%s\n' "$base" "$repo" >"$work/absolute"
expect_failure "an absolute folder" "is absolute" "$work/absolute" "v$version"
printf 'base-sha=%s\nfolder=../elsewhere\n' "$base" >"$work/outside"
expect_failure "a folder leading out" "leads out of the repository" "$work/outside" "v$version"

finish "the action: fetched by its tag, options and conditions one a line, comment kept up to date"
