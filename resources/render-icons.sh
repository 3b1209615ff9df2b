#!/usr/bin/env bash
# Renders every icon file from resources/tallywick.svg:
#   resources/icons/tallywick-<N>.png   N = 16 24 32 48 64 128 256 (hicolor theme)
#   resources/windows/tallywick.ico     16/32/48 px at 8 and 32 bpp, 256 px at 32 bpp
#   resources/macos/Tallywick.icns      16 to 1024 px, standard and @2x
# The results are committed, so a build needs none of these tools.
# Needs rsvg-convert (Debian: librsvg2-bin) and python3.
set -euo pipefail
cd "$(dirname "$0")"
command -v rsvg-convert >/dev/null || { echo "render-icons: rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for size in 16 24 32 48 64 128 256 512 1024; do
  rsvg-convert --width "$size" --height "$size" --format png tallywick.svg -o "$tmp/tallywick-$size.png"
done
for size in 16 24 32 48 64 128 256; do
  cp "$tmp/tallywick-$size.png" "icons/tallywick-$size.png"
done
python3 make-icon-files.py "$tmp" windows/tallywick.ico macos/Tallywick.icns
echo "render-icons: wrote icons/*.png, windows/tallywick.ico, macos/Tallywick.icns"
