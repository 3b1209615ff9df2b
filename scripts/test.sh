#!/usr/bin/env bash
# The full test run, headless: installs what is missing, builds, runs the test
# suites, checks the packaging, runs the suites again under AddressSanitizer
# and UBSan, and fuzzes the counting rule for a bounded time (FUZZ_SECONDS,
# default 60). QUICK=1 stops after the test suites and the packaging checks.
#
# The screen gets one line per stage (wall time, CPU time, result); each
# stage's full output goes to build/logs/<stage>.log and is shown only when
# the stage fails. The last line counts what passed and what failed.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cd "$TALLYWICK_ROOT"
logs=build/logs
mkdir -p "$logs"
rm -f "$logs"/*.log

passed=0
failed=0

# stage NAME COMMAND... : runs COMMAND with its output in $logs/NAME.log and
# prints one line; on failure prints the log's end and stops the run.
stage() {
  local name=$1; shift
  local log=$logs/$name.log status=0 wall user sys
  # bash's time keyword: wall, user and system seconds of the whole stage.
  { TIMEFORMAT='%R %U %S'; time "$@" >"$log" 2>&1; } 2>"$log.time" || status=$?
  read -r wall user sys <"$log.time"
  rm -f "$log.time"
  wall=$(printf '%.0f' "$wall")
  local cpu
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.0f", u + s }')
  local note=""
  [[ -n "${stage_note:-}" ]] && note=$($stage_note "$log")
  if [[ $status -eq 0 ]]; then
    printf '%-16s %4ss  (cpu %4ss)  ok%s\n' "$name" "$wall" "$cpu" "${note:+  $note}"
    return 0
  fi
  printf '%-16s %4ss  (cpu %4ss)  FAILED (exit %s)%s\n' "$name" "$wall" "$cpu" "$status" "${note:+  $note}"
  echo "---- last 150 lines of $log ----"
  tail -n 150 "$log"
  echo "---- end of $log ----"
  finish 1
}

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
fuzz_note() {
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$1" | tail -n 1)
  [[ -n "$runs" ]] && echo "$runs inputs, no findings" || echo "see the log"
}

finish() {
  local status=$1
  for log in "$logs"/tests.log "$logs"/sanitizer-tests.log; do
    local p=0 f=0
    [[ -f "$log" ]] && read -r p f < <(ctest_counts "$log") || true
    passed=$((passed + p)); failed=$((failed + f))
  done
  if [[ $status -ne 0 && $failed -eq 0 ]]; then failed=1; fi
  echo "Tallywick: $passed passed, $failed failed"
  exit "$status"
}

run_ctest() { ctest --test-dir "$1" --output-on-failure --timeout 600 -j "$jobs"; }

stage_note=""
stage packages bash scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt \
  scripts/packages-packaging.txt scripts/packages-check.txt
stage build bash scripts/build.sh
stage_note=ctest_note
stage tests run_ctest build
stage_note=""
stage packaging bash scripts/check-packaging.sh build
passed=$((passed + 1))
if [[ "${QUICK:-0}" == 1 ]]; then
  finish 0
fi
stage sanitizer-build bash scripts/sanitize.sh build
stage_note=ctest_note
stage sanitizer-tests bash scripts/sanitize.sh test
stage_note=""
stage fuzz-build bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}" build
stage_note=fuzz_note
stage fuzz bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}" run
passed=$((passed + 1))
finish 0
