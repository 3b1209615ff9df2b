#!/usr/bin/env bash
# The full test run, headless: installs what is missing, builds, runs the test
# suites, checks the packaging, builds the command line without Qt and runs
# its tests there, cross-builds the core and its plain tests for
# Windows and runs them under Wine, runs the suites again under AddressSanitizer
# and UBSan, and fuzzes the counting rule for a bounded time (FUZZ_SECONDS,
# default 60). QUICK=1 stops after the test suites and the packaging checks.
#
# The screen gets one line per stage (wall time, CPU time, result); each
# stage's full output goes to build/logs/<stage>.log and is shown only when
# the stage fails. The last line counts what passed and what failed.
#
# The fuzzer keeps one core busy for a fixed time whatever else runs, so it
# runs beside the test suites and the packaging checks, which leave a core
# mostly idle, rather than after them.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log
fuzz_seconds=${FUZZ_SECONDS:-60}
passed=0
failed=0

# run_stage NAME NOTE COMMAND... : runs COMMAND with its output in
# $logs/NAME.log and prints one line: name, wall and CPU seconds (bash's time
# keyword: user + system of the whole stage), result, and what NOTE (a
# function given the log, or "-") says. Returns COMMAND's status.
run_stage() {
  local name=$1 note_fn=$2; shift 2
  local log=$logs/$name.log status=0 wall user sys note=""
  { TIMEFORMAT='%R %U %S'; time "$@" >"$log" 2>&1; } 2>"$log.time" || status=$?
  read -r wall user sys <"$log.time"
  rm -f "$log.time"
  [[ "$note_fn" != - ]] && note=$($note_fn "$log")
  printf '%-16s %4.0fs  (cpu %4.0fs)  %s%s\n' "$name" "$wall" "$(awk -v u="$user" -v s="$sys" 'BEGIN { print u + s }')" \
    "$([[ $status -eq 0 ]] && echo ok || echo "FAILED (exit $status)")" "${note:+  $note}"
  return "$status"
}

# Shows the end of a failed stage's log and ends the run.
failed_stage() {
  local log=$logs/$1.log
  echo "---- last 150 lines of $log ----"
  tail -n 150 "$log"
  echo "---- end of $log ----"
  finish 1
}

stage() { run_stage "$@" || failed_stage "$1"; }

# Suites passed and failed in a ctest log ("P F"), or nothing without a summary.
ctest_counts() {
  sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\2 \1/p' "$1" | tail -n 1 |
    awk '{ print $1 - $2, $2 }'
}
ctest_note() {
  local p f
  read -r p f < <(ctest_counts "$1") || { echo "no ctest summary"; return; }
  echo "$p of $((p + f)) suites passed"
}
gtest_note() {
  local passed
  # Wine's console ends its lines with CR LF.
  passed=$(tr -d '\r' <"$1" | sed -nE 's/^\[  PASSED  \] ([0-9]+) tests?\./\1/p' | tail -n 1)
  if grep -q '^tallywick-cli.exe under Wine: the same rows' "$1"; then
    echo "$passed plain tests passed under Wine; tallywick-cli.exe gives the Linux rows"
  else
    echo "$passed plain tests passed under Wine"
  fi
}
fuzz_note() {
  local runs targets
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | awk '{ n += $1 } END { if (NR) print n }')
  targets=$(grep -c '^stat::number_of_executed_units:' "$1" || true)
  [[ -n "$runs" ]] && echo "$runs inputs to $targets targets, ${fuzz_seconds}s each, no findings" || echo "see the log"
}

# Prints the closing line (test suites from both ctest runs, plus one each
# for the packaging checks and the fuzzing run) and exits with STATUS.
finish() {
  local status=$1 log p f
  # A failure while the fuzzer runs still waits for it (it is bounded).
  [[ -n "${fuzz_pid:-}" ]] && wait "$fuzz_pid" 2>/dev/null
  for log in "$logs"/tests.log "$logs"/no-qt.log "$logs"/sanitizer-tests.log; do
    p=0 f=0
    [[ -f "$log" ]] && { read -r p f < <(ctest_counts "$log") || true; }
    passed=$((passed + p)); failed=$((failed + f))
  done
  if [[ $status -ne 0 && $failed -eq 0 ]]; then failed=1; fi
  echo "Tallywick: $passed passed, $failed failed"
  exit "$status"
}

run_ctest() { ctest --test-dir "$1" --output-on-failure --timeout 600 -j "$jobs"; }

stage packages - bash scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt \
  scripts/packages-packaging.txt scripts/packages-check.txt scripts/packages-windows.txt
stage build - bash scripts/build.sh
fuzz_pid=""
if [[ "${QUICK:-0}" != 1 ]]; then
  stage fuzz-build - bash scripts/fuzz.sh "$fuzz_seconds" build
  run_stage fuzz fuzz_note bash scripts/fuzz.sh "$fuzz_seconds" run >"$logs/fuzz.line" &
  fuzz_pid=$!
fi
stage tests ctest_note run_ctest build
stage packaging - bash scripts/check-packaging.sh build
passed=$((passed + 1))
stage no-qt ctest_note bash scripts/no-qt.sh
stage windows gtest_note bash scripts/windows.sh
passed=$((passed + 1))
if [[ -n "$fuzz_pid" ]]; then
  fuzz_status=0
  wait "$fuzz_pid" || fuzz_status=$?
  fuzz_pid=""
  cat "$logs/fuzz.line"
  [[ $fuzz_status -eq 0 ]] || failed_stage fuzz
  passed=$((passed + 1))
  stage sanitizer-build - bash scripts/sanitize.sh build
  stage sanitizer-tests ctest_note bash scripts/sanitize.sh test
fi
finish 0
