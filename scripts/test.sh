#!/usr/bin/env bash
# Installs what is missing, builds Tallywick and runs every test headless:
# the test suite, the packaging checks, the whole suite again under
# AddressSanitizer and UBSan, and a bounded run of the counting fuzzer.
# QUICK=1 stops after the first test run and the packaging checks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh scripts/packages-build.txt scripts/packages-test.txt scripts/packages-packaging.txt \
  scripts/packages-check.txt
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --timeout 600 -j "$(nproc 2>/dev/null || echo 2)"
bash scripts/check-packaging.sh build
if [[ "${QUICK:-0}" == 1 ]]; then
  echo "Quick run: the test suites and the packaging checks."
  echo "Tallywick: $(ctest --test-dir build -N | sed -n 's/^Total Tests: *//p') passed, 0 failed"
  exit 0
fi
echo "== sanitizer build"
bash scripts/sanitize.sh
echo "== fuzzing"
bash scripts/fuzz.sh "${FUZZ_SECONDS:-60}"
# set -e stopped at the first failure above, so every suite passed.
suites=$(ctest --test-dir build -N | sed -n 's/^Total Tests: *//p')
echo "Passed: $suites test suites, the same under the sanitizers, the packaging checks and the fuzzing run."
echo "Tallywick: $((suites * 2 + 2)) passed, 0 failed"
