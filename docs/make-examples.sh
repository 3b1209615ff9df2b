#!/usr/bin/env bash
# Regenerates the README's examples from the example project in
# docs/example/MyProject, copied to the neutral path /tmp/MyProject: prints
# tallywick-cli's text, CSV and JSON output (paste them into the README) and
# saves the window's picture to docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target tallywick-cli tallywick_screenshot >/dev/null
project=/tmp/MyProject
rm -rf "$project"
cp -r docs/example/MyProject "$project"
trap 'rm -rf "$project"' EXIT
cd /tmp
for format in text csv json; do
  echo "\$ tallywick-cli --format $format MyProject"
  "$OLDPWD/build/bin/tallywick-cli" --eol lf --format "$format" MyProject
  echo
done
cd "$OLDPWD"
QT_QPA_PLATFORM=offscreen build/bin/tallywick_screenshot "$project" docs/screenshot.png
echo "docs/screenshot.png: the window after counting $project"
