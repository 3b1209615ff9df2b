#!/usr/bin/env bash
# The command line's release archive runs with nothing else installed: it is
# unpacked into an empty root (no /lib, /dev or /proc) and run there, by
# chroot (as root) or in a user namespace, on real projects; its rows must
# be those of the build it was packed from, and a report it saves there
# must be whole. Its checksum file must verify it and catch a changed byte.
# Usage: test_cli_archive.sh CLI_ARCHIVE_SCRIPT TALLYWICK_CLI PROJECT...
# Exit 77 (skipped) where neither chroot nor a user namespace is allowed.
set -euo pipefail
pack=$1
cli=$2
shift 2
build=$(dirname "$(dirname "$cli")")
source "$(dirname "$0")/../support/checks.sh"

bash "$pack" "$build" "$work/dist" >/dev/null
archive=$(ls "$work"/dist/tallywick-cli-*-linux-*.tar.gz)
# The name the release publishes is the one the action asks for.
wanted=$(bash "$(dirname "$pack")/release-names.sh" cli-asset Linux "$(uname -m)")
[[ $(basename "$archive") == "$wanted" ]] || fail "the archive is named $(basename "$archive"), the action asks for $wanted"
(cd "$work/dist" && sha256sum --quiet -c "$(basename "$archive").sha256") || fail "the checksum file does not verify the archive"
cp "$archive" "$work/changed.tar.gz"
# One bit of one byte flipped.
python3 -c 'import sys; p = sys.argv[1]; b = bytearray(open(p, "rb").read()); b[100] ^= 1; open(p, "wb").write(b)' \
  "$work/changed.tar.gz"
sed "s|  .*|  $work/changed.tar.gz|" "$archive.sha256" >"$work/changed.sha256"
if sha256sum --quiet -c "$work/changed.sha256" >/dev/null 2>&1; then
  fail "the checksum file verifies an archive with a changed byte"
fi

root=$work/root
mkdir "$root"
tar -xzf "$archive" -C "$root"
program=$(cd "$root" && ls -d tallywick-cli-*/tallywick-cli)
[[ -x "$root/$program" ]] || fail "the archive holds no runnable tallywick-cli"
for f in LICENSE tallywick-cli.1; do
  [[ -s "$root/$(dirname "$program")/$f" ]] || fail "the archive lacks $f"
done
n=0
for project in "$@"; do
  n=$((n + 1))
  cp -r "$project" "$root/project$n"
done

if [[ $(id -u) == 0 ]]; then
  inside() { chroot "$root" "/$program" "$@"; }
elif unshare -r true 2>/dev/null; then
  inside() { unshare -r chroot "$root" "/$program" "$@"; }
else
  echo "SKIP: neither chroot (root) nor a user namespace is allowed here"
  exit 77
fi

for i in $(seq 1 "$n"); do
  for format in csv markdown; do
    if ! diff <(inside -q -f "$format" --eol lf "/project$i") <("$cli" -q -f "$format" --eol lf "$root/project$i") \
      >"$work/diff"; then
      fail "project $i, $format: the archive's program counts otherwise than the build"
      head -20 "$work/diff"
    fi
  done
  inside -q --breakdown -o "/report$i.txt" "/project$i" || fail "project $i: the archive's program could not save a report"
  normal() { sed -e 's/^Generated: .*/Generated: -/' -e 's/^Project Path: .*/Project Path: -/' "$@"; }
  if ! diff <(normal "$root/report$i.txt") <("$cli" -q --breakdown "$root/project$i" | normal) >"$work/diff"; then
    fail "project $i: the report saved in the empty root differs"
    head -20 "$work/diff"
  fi
done
left=$(find "$root" -maxdepth 1 -name '.report*' | wc -l)
[[ $left == 0 ]] || fail "$left temporary files left beside the saved reports"

finish "the archive's tallywick-cli runs in an empty root and counts $n projects as the build does"
