#!/usr/bin/env bash
# Packs the command line of a build as the release's download for Linux
# (named by scripts/release-names.sh, as the action fetches it)
# runners: DIST/tallywick-cli-<version>-linux-<arch>.tar.gz with the
# program (stripped; statically linked, so it runs with nothing else
# installed), its manual page and the licence, and a .sha256 beside it.
# For the Windows cross-build (a BUILD_DIR with bin/tallywick-cli.exe, one
# file that needs no DLL beside it) the same as
# DIST/tallywick-cli-<version>-windows-x86_64.zip. The archive's bytes
# depend only on its contents.
# Usage: scripts/cli-archive.sh BUILD_DIR DIST_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
dist=$2
if [[ -f $build/bin/tallywick-cli.exe ]]; then
  exe=$build/bin/tallywick-cli.exe
  version=$(sed -n 's/.*TALLYWICK_VERSION "\([^"]*\)".*/\1/p' "$build/generated/Version.h")
  [[ -n $version ]] || { echo "cli-archive.sh: no version in $build/generated/Version.h" >&2; exit 1; }
  name=$(bash "$root/scripts/release-names.sh" cli-asset Windows x86_64 "$version")
  name=${name%.zip}
  mkdir -p "$dist"
  python3 - "$exe" "$root" "$dist/$name.zip" "$name" <<'PY'
import sys, zipfile, re
exe, root, out, name = sys.argv[1:5]
text = open(root + "/resources/linux/debian/copyright", encoding="utf-8").read()
licence = text.split("\nLicense: ", 2)[2].split("\n", 1)[1]
licence = "\n".join("" if l == " ." else l[1:] for l in licence.splitlines()) + "\n"
with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as z:
    for arcname, data in ((f"{name}/tallywick-cli.exe", open(exe, "rb").read()),
                          (f"{name}/LICENSE.txt", licence.replace("\n", "\r\n").encode()),
                          (f"{name}/tallywick-cli.1", open(root + "/docs/man/tallywick-cli.1", "rb").read())):
        info = zipfile.ZipInfo(arcname, (1980, 1, 1, 0, 0, 0))
        info.external_attr = 0o644 << 16
        z.writestr(info, data, zipfile.ZIP_DEFLATED)
PY
  (cd "$dist" && sha256sum "$name.zip" >"$name.zip.sha256")
  echo "$dist/$name.zip"
  exit 0
fi
cli=$build/bin/tallywick-cli
[[ -x $cli ]] || { echo "cli-archive.sh: $cli not found: build it first" >&2; exit 1; }
if [[ "$(file -b "$cli")" != *"statically linked"* ]]; then
  echo "cli-archive.sh: $cli is not statically linked (configure with -DTALLYWICK_STATIC_CLI=ON)" >&2
  exit 1
fi
version=$("$cli" --version | awk '{print $2}')
name=$(bash "$root/scripts/release-names.sh" cli-asset Linux "$(uname -m)" "$version")
name=${name%.tar.gz}
mkdir -p "$dist"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir "$stage/$name"
strip -o "$stage/$name/tallywick-cli" "$cli"
cp "$root/docs/man/tallywick-cli.1" "$stage/$name/"
# The licence: the repository's LICENSE (the package's copyright file holds
# the same text, which the packaging check holds).
cp "$root/LICENSE" "$stage/$name/LICENSE"
[[ -s "$stage/$name/LICENSE" ]] || { echo "cli-archive.sh: no licence text found" >&2; exit 1; }
size=$(stat -c %s "$stage/$name/tallywick-cli")
if ((size > 5 * 1024 * 1024)); then
  echo "cli-archive.sh: tallywick-cli is $size bytes, more than 5 MB" >&2
  exit 1
fi
tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$stage" -cf - "$name" \
  | gzip -9n >"$dist/$name.tar.gz"
(cd "$dist" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
echo "$dist/$name.tar.gz ($size bytes of program)"
