# Shared by the shell tests: a folder of the test's own, removed at the end,
# and checks that are counted rather than ending the test at the first one.
# Source it; then call fail "what is wrong" for each fault and finish
# "what was shown" at the end.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
finish() {
  if ((failures > 0)); then
    echo "$failures checks failed"
    exit 1
  fi
  echo "$*"
}
