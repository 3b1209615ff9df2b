#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages named in the given lists when any is
# missing. Usage: scripts/setup.sh scripts/packages-build.txt [more lists...]
set -euo pipefail

wanted=()
for list in "$@"; do
  while read -r pkg _; do
    [[ -z "$pkg" || "$pkg" == \#* ]] && continue
    wanted+=("$pkg")
  done < "$list"
done

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
known() { apt-cache show "$1" >/dev/null 2>&1; }

missing=()
alternatives=()
for pkg in "${wanted[@]}"; do
  if [[ "$pkg" == *"|"* ]]; then
    IFS='|' read -r -a choices <<< "$pkg"
    have=0
    for c in "${choices[@]}"; do installed "$c" && have=1 && break; done
    [[ $have -eq 1 ]] || alternatives+=("$pkg")
  elif ! installed "$pkg"; then
    missing+=("$pkg")
  fi
done
[[ ${#missing[@]} -eq 0 && ${#alternatives[@]} -eq 0 ]] && exit 0

echo "Installing missing packages: ${missing[*]} ${alternatives[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "apt-get is not available: install these packages by hand: ${missing[*]}" >&2
  exit 1
fi
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  if command -v sudo >/dev/null 2>&1; then
    as_root=(sudo)
  else
    echo "Installing packages needs root; run as root or install sudo: ${missing[*]}" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
for alt in "${alternatives[@]}"; do
  IFS='|' read -r -a choices <<< "$alt"
  chosen=""
  for c in "${choices[@]}"; do known "$c" && chosen=$c && break; done
  if [[ -z "$chosen" ]]; then
    echo "None of these packages is available: $alt" >&2
    exit 1
  fi
  missing+=("$chosen")
done
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
