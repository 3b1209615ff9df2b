#!/usr/bin/env bash
# A crafted 1.3 MB manifest (a chain of 64 modules with long names and
# thousands of classes in the deepest) costs memory in proportion to it:
# --members, --owners and --by project finish in a 300 MB address space.
# Usage: test_crafted_manifest.sh TALLYWICK_CLI
set -euo pipefail
cli=$1
source "$(dirname "$0")/../support/checks.sh"
project=$work/project
mkdir "$project"
python3 - "$project" <<'PY'
import sys
root = sys.argv[1]
lines = ["Type=Desktop"]
for i in range(1, 65):
    lines.append(f"Module={'M%02d' % i + 'x' * 4000};M{i}.xojo_code;&h{i:016X};&h{i - 1:016X};false")
for i in range(5000):
    lines.append(f"Class=C{i};C{i}.xojo_code;&h{100000 + i:016X};&h{64:016X};false")
for i in range(200):
    with open(f"{root}/C{i}.xojo_code", "w") as f:
        f.write(f"#tag Class\nProtected Class C{i}\n#tag Method, Flags = &h0\nSub Run()\n  x = 1\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n")
open(f"{root}/Big.xojo_project", "w").write("\n".join(lines) + "\n")
PY
(($(stat -c %s "$project/Big.xojo_project") > 400000)) || fail "the manifest is smaller than meant"
# AddressSanitizer reserves terabytes of address space: under it the
# time limit alone holds (the old code took 25 s there too).
limit=300000
if ! (ulimit -v "$limit" && "$cli" --version >/dev/null 2>&1) 2>/dev/null; then limit=unlimited; fi
for mode in "--members" "--owners" "--by project"; do
  status=0
  # shellcheck disable=SC2086
  (ulimit -v "$limit" && timeout 20 "$cli" -q $mode "$project" >"$work/out" 2>"$work/err") || status=$?
  [[ $status == 0 ]] || fail "$mode on the crafted manifest: exit $status, $(head -c 300 "$work/err")"
done
finish "a crafted manifest costs memory in proportion to it"
