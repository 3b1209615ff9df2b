#!/usr/bin/env bash
# tallywick-cli.exe under Wine against the Linux build on the same tree:
# LF and CR LF files, a byte-order mark, names outside ASCII, a path past
# the classic 260-character limit, a project's list of files, and projects
# kept in Xojo's binary and XML formats, read item by item. Every
# format must give the same rows; the Windows text report ends its lines
# with CR LF; -o replaces an earlier file under a name outside ASCII and
# leaves nothing else behind.
# Usage: cli_under_wine.sh LINUX_CLI WINDOWS_CLI_EXE WINE
set -euo pipefail
linux=$1
exe=$2
wine=$3
source "$(dirname "$0")/../support/checks.sh"
tree=$work/tree
out=$work/out
mkdir "$tree" "$out"

mkdir -p "$tree/Project/Windows" "$tree/Project/Modules/日本" "$tree/Project/Smile😀"
printf '#tag Class\nProtected Class App\n#tag Method, Flags = &h0\nSub Run()\n  x = 1 // note\n\n  Return\nEnd Sub\n#tag EndMethod\nEnd Class\n#tag EndClass\n' \
  >"$tree/Project/App.xojo_code"
printf '#tag Module\r\nModule Util\r\n#tag Method, Flags = &h0\r\nFunction Twice(n As Integer) As Integer\r\n  '"'"' doubles\r\n  If n > 0 Then\r\n    Return n * 2\r\n  End If\r\nEnd Function\r\n#tag EndMethod\r\nEnd Module\r\n#tag EndModule\r\n' \
  >"$tree/Project/Modules/日本/Util.xojo_code"
printf '\xEF\xBB\xBF#tag Window\nBegin Window Café\n  Title = "Café"\nEnd\n#tag WindowCode\n#tag Event\nSub Open()\n  Me.Show\nEnd Sub\n#tag EndEvent\n#tag EndWindowCode\n' \
  >"$tree/Project/Windows/Café.xojo_window"
printf 'Sub Wave()\r\n  // 😀\r\n  x = "a ‘quoted’ word"\r\nEnd Sub\r\n' >"$tree/Project/Smile😀/Wave.xojo_code"
printf 'Type=Desktop\nClass=App;App.xojo_code;&h1;&h0;false\nModule=Util;Modules/日本/Util.xojo_code;&h2;&h0;false\nWindow=Café;Windows/Café.xojo_window;&h3;&h0;false\n' \
  >"$tree/Project/Project.xojo_project"
deep="$tree/Project/Deep"
while ((${#deep} < 300)); do deep="$deep/a-rather-long-folder-name"; done
mkdir -p "$deep"
printf 'x = 1\r\ny = 2\r\n' >"$deep/Far.xojo_code"
# Names Windows reads as devices, and folders ending in a dot or a space
# beside their namesakes: each is its own file, none is dropped.
mkdir -p "$tree/Project/Devices" "$tree/Project/Trail." "$tree/Project/Trail" "$tree/Project/Space "
for device in aux con COM1 nul LPT1; do printf 'x = 1\n' >"$tree/Project/Devices/$device.xojo_code"; done
printf 'a = 1\nb = 2\nc = 3\n' >"$tree/Project/Trail./Dotted.xojo_code"
printf 'd = 1\n' >"$tree/Project/Trail/Plain.xojo_code"
printf 'e = 1\nf = 2\n' >"$tree/Project/Space /Spaced.xojo_code"

# Projects in binary and XML format: their items are rows as on Linux.
formats=$(dirname "$0")/../data/formats
mkdir "$tree/Project/Formats"
cp "$formats"/constraintkit/binary/*.xojo_binary_project "$formats"/fsd/xml/*.xojo_xml_project "$tree/Project/Formats/"

win_root="Z:$tree/Project"
run_linux() { "$linux" -q "$@" "$tree/Project"; }
# The input as given names a folder's group: the same folder, by its
# Windows drive.
run_windows() { "$wine" "$exe" -q "$@" "$win_root" | sed "s|Z:$tree|$tree|g"; }

for opts in "-f csv" "-f csv --breakdown" "-f csv --members" "-f csv --by folder" "-f csv --by extension" \
  "-f csv --by project --breakdown" "-f markdown" "-f markdown --members --sort complexity"; do
  # shellcheck disable=SC2086
  if ! diff <(run_linux $opts --eol lf) <(run_windows $opts --eol lf) >"$out/diff"; then
    fail "tallywick-cli $opts differs under Wine:"
    head -20 "$out/diff"
  fi
done

# The text report: CR LF on Windows, the same lines as on Linux but for
# the time and the folder's own form.
run_windows >"$out/windows.txt"
if grep -q $'[^\r]$' "$out/windows.txt" || [[ $(grep -c $'\r$' "$out/windows.txt") -lt 10 ]]; then
  fail "the Windows text report does not end every line with CR LF"
fi
normal() { tr -d '\r' | sed -e 's/^Generated: .*/Generated: -/' -e 's/^Project Path: .*/Project Path: -/'; }
if ! diff <(run_linux | normal) <(normal <"$out/windows.txt") >"$out/diff"; then
  fail "the text report differs under Wine:"
  head -20 "$out/diff"
fi
grep -q '^Util.xojo_code' "$out/windows.txt" || fail "the text report lost a name outside ASCII's file"
grep -q '^Wave.xojo_code' "$out/windows.txt" || fail "the text report lost a file of a folder named with an emoji"
grep -q '^Far.xojo_code' "$out/windows.txt" || fail "the file past the 260-character limit was not counted"

# -o replaces an earlier report under a name outside ASCII.
report="$out/Résumé 報告.csv"
printf 'an earlier report\n' >"$report"
run_windows -f csv --eol lf -o "Z:$report"
if ! diff <(run_linux -f csv --eol lf) "$report" >"$out/diff"; then
  fail "-o under Wine wrote something else than the Linux output:"
  head -20 "$out/diff"
fi
left=$(find "$out" -mindepth 1 -maxdepth 1 -name '*Résumé*' | wc -l)
[[ $left == 1 ]] || fail "-o left $left files named like the report beside it"

# A report that cannot be written leaves the earlier one and says why.
if run_windows -o "Z:$out/no such folder/r.txt" 2>"$out/err"; then
  fail "-o into a folder that does not exist succeeded"
fi
grep -q 'cannot write' "$out/err" || fail "no reason for a report that could not be written: $(cat "$out/err")"

# The null device takes a report.
exe_path=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
(cd "$out" && "$wine" "$exe_path" -q -o NUL "$win_root" 2>"$out/err") || fail "-o NUL fails: $(cat "$out/err")"
[[ ! -e "$out/NUL" && ! -e "$out/nul" ]] || fail "-o NUL wrote a file named NUL"

finish "tallywick-cli.exe under Wine: the same rows as on Linux in every format checked"
