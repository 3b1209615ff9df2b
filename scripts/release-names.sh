#!/usr/bin/env bash
# The one place release names are made: the project's version (from the
# project() line of CMakeLists.txt) and the name of the command line's
# download for a system and architecture, as the release publishes it and
# the GitHub action fetches it.
#   release-names.sh version
#   release-names.sh repository      where the releases and the action live
#   release-names.sh cli-asset OS ARCH [VERSION]
# OS: Linux, macOS or Windows (as $RUNNER_OS names them); ARCH: X64 or
# ARM64 (as $RUNNER_ARCH), or x86_64, aarch64 or arm64 (as uname -m). A
# system with no download is an error that says which there are.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

version() {
  local v
  v=$(sed -n 's/^project(Tallywick VERSION \([0-9]*\.[0-9]*\.[0-9]*\).*/\1/p' "$root/CMakeLists.txt")
  [[ -n $v ]] || { echo "release-names.sh: no version in CMakeLists.txt" >&2; exit 1; }
  echo "$v"
}

case ${1:-} in
  version)
    version ;;
  repository)
    # The README's workflow example uses the action from here.
    echo "brennock-software/tallywick" ;;
  cli-asset)
    [[ $# -ge 3 ]] || { echo "usage: release-names.sh cli-asset OS ARCH [VERSION]" >&2; exit 2; }
    os=$2 arch=$3 v=${4:-$(version)}
    case $arch in
      X64 | x86_64 | amd64 | AMD64) arch=x86_64 ;;
      ARM64 | aarch64 | arm64) arch=arm64 ;;
    esac
    case $os/$arch in
      Linux/x86_64) echo "tallywick-cli-$v-linux-x86_64.tar.gz" ;;
      Linux/arm64) echo "tallywick-cli-$v-linux-aarch64.tar.gz" ;;
      macOS/arm64) echo "tallywick-cli-$v-macos-arm64.tar.gz" ;;
      Windows/x86_64) echo "tallywick-cli-$v-windows-x86_64.zip" ;;
      *)
        echo "release-names.sh: no tallywick-cli is published for $os on $arch (there are: Linux x86-64 and" \
          "arm64, macOS on Apple silicon, Windows x86-64); give the action a tallywick-cli of your own (cli:)" >&2
        exit 1 ;;
    esac ;;
  *)
    echo "usage: release-names.sh version | repository | cli-asset OS ARCH [VERSION]" >&2
    exit 2 ;;
esac
