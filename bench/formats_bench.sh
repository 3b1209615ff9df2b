#!/usr/bin/env bash
# Reading a project in binary or XML format against counting its text twin,
# side by side in one run: the median of N runs of the command line on each.
# Usage: bench/formats_bench.sh [CLI] [RUNS]
set -euo pipefail
cd "$(dirname "$0")/.."
cli=${1:-build/bin/tallywick-cli}
runs=${2:-21}
data=tests/data/formats
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_of() { # prints the median wall time in microseconds of the command line on its arguments
  for _ in $(seq "$runs"); do
    s=$(date +%s%N); "$cli" -q --members "$@" >/dev/null 2>&1 || true; e=$(date +%s%N)
    echo $(((e - s) / 1000))
  done | median
}
printf '%-34s %12s %12s %7s\n' pair "other (us)" "text (us)" ratio
for pair in "constraintkit/binary|constraintkit/text/Xojo Projects" "fsd/xml|fsd/text" "mbs/228/binary|mbs/228/text"; do
  other=${pair%%|*}; text=${pair#*|}
  o=$(time_of "$data/$other"); t=$(time_of "$data/$text")
  printf '%-34s %12s %12s %7.2f\n' "$other" "$o" "$t" "$(echo "$o / $t" | bc -l)"
done
