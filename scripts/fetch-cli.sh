#!/usr/bin/env bash
# The action's first step: fetches the tallywick-cli release download for
# this runner's system and architecture (named by release-names.sh), checks
# it against the .sha256 beside it, unpacks it and names the program in
# $GITHUB_ENV as TALLYWICK_CLI.
# Environment: VERSION (the release; empty: the tag the action is used at,
# ACTION_REF), REPOSITORY (where the releases are: owner/name), SERVER
# (github.server_url), RUNNER_OS, RUNNER_ARCH, RUNNER_TEMP, GITHUB_ENV.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fail() {
  echo "::error title=Tallywick::$*"
  exit 1
}

version=${VERSION:-}
if [[ -z $version ]]; then
  ref=${ACTION_REF:-}
  [[ $ref =~ ^v([0-9]+\.[0-9]+\.[0-9]+)$ ]] \
    || fail "the action is used at '${ref:-an unknown ref}', which is not a release tag: use it at one (uses: ${REPOSITORY:-OWNER/tallywick}@v$(bash "$here/release-names.sh" version)) or give it version:"
  version=${BASH_REMATCH[1]}
fi
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "'$version' is not a release version (such as 1.2.0)"
[[ -n ${REPOSITORY:-} ]] || fail "the action's repository is not known"
asset=$(bash "$here/release-names.sh" cli-asset "${RUNNER_OS:-}" "${RUNNER_ARCH:-}" "$version" 2>&1) || fail "$asset"
url="${SERVER:-https://github.com}/$REPOSITORY/releases/download/v$version"
dir="${RUNNER_TEMP:-$(mktemp -d)}/tallywick-cli"
rm -rf "$dir"
mkdir -p "$dir"
cd "$dir"
curl -fsSL --retry 3 -o "$asset" "$url/$asset" || fail "cannot fetch $url/$asset"
curl -fsSL --retry 3 -o "$asset.sha256" "$url/$asset.sha256" || fail "cannot fetch $url/$asset.sha256"
if command -v sha256sum >/dev/null; then
  sha256sum -c "$asset.sha256" >/dev/null || fail "$asset does not match its .sha256"
else
  shasum -a 256 -c "$asset.sha256" >/dev/null || fail "$asset does not match its .sha256"
fi
case $asset in
  *.zip) "$(command -v python3 || command -v python)" -m zipfile -e "$asset" . ;;
  *) tar -xzf "$asset" ;;
esac
program=$(find "$dir" -type f \( -name tallywick-cli -o -name tallywick-cli.exe \) | head -n 1)
[[ -n $program ]] || fail "$asset holds no tallywick-cli"
chmod +x "$program"
"$program" --version
echo "TALLYWICK_CLI=$program" >>"$GITHUB_ENV"
