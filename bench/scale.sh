#!/usr/bin/env bash
# Scale benchmark: builds Tallywick, makes the scale fixtures under
# build/scale/ (kept between runs, except the 500 MB file unless KEEP=1),
# and for each fixture measures the window's run on the offscreen platform
# and the command line: wall time and peak memory (GNU time), the longest
# time the window went without handling events, and whether the counts
# match an independent Python count. Saving the report of the 100,000-file
# run is measured too. Ends with a table; exits 1 when a check failed.
#
#   bash bench/scale.sh            # KEEP=1 keeps the 500 MB file
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh scripts/packages-build.txt scripts/packages-bench.txt
bash scripts/build.sh

gen=bench/gen_scale.py
out=build/scale
bench=build/bin/tallywick_bench
cli=build/bin/tallywick-cli
freeze_limit_ms=100
mkdir -p "$out"
export QT_QPA_PLATFORM=offscreen

# make NAME ARGS...: generates build/scale/NAME once; a stamp marks it done.
make_fixture() {
  local name=$1
  shift
  if [[ -f $out/$name.stamp && -d $out/$name ]]; then
    echo "fixture $name: reused"
    return
  fi
  rm -rf "${out:?}/$name" "$out/$name.stamp"
  local t0=$SECONDS
  local made
  made=$(python3 "$gen" "$@" "$out/$name")
  echo "$made" > "$out/$name.stamp"
  echo "fixture $name: $made ($((SECONDS - t0)) s)"
}

mkdir -p "$out/empty"
make_fixture many many --files 100000 --folders 1000
make_fixture flat many --files 100000 --folders 1
make_fixture deep deep --depth 300
# One-letter folders nested until the path nears the 4,096-byte limit.
make_fixture deepest deep --depth 1900 --name a
make_fixture big big --mb 500
make_fixture longname longname
make_fixture badnames badnames

# timed OUTFILE CMD...: runs CMD under GNU time; sets wall (s), peak (MB), rc.
timed() {
  local into=$1
  shift
  local tf
  tf=$(mktemp)
  set +e
  /usr/bin/time -f '%e %M' -o "$tf" "$@" > "$into" 2>&1
  rc=$?
  set -e
  read -r wall kb < <(tail -n 1 "$tf")
  peak=$(awk -v k="$kb" 'BEGIN { printf "%.1f", k / 1024 }')
  rm -f "$tf"
}

largest_file_mb() {
  find "$1" -type f -printf '%s\n' | sort -n | tail -n 1 | awk '{ printf "%.1f", $1 / 1e6 }'
}

# The process's own footprint: a window run over an empty folder.
timed "$out/empty.log" "$bench" --window-only "$out/empty"
base_mb=$peak
echo "baseline: window run over an empty folder peaks at $base_mb MB"

problems=()
rows=()
run_fixture() {
  local name=$1 dir=$out/$1
  shift
  local log=$out/$name.window.log
  echo
  echo "== $name"

  local expect
  expect=$(python3 "$gen" count "$dir")
  echo "reference count: $expect"

  timed "$log" "$bench" --window-only "$@" "$dir"
  local w_wall=$wall w_peak=$peak w_rc=$rc
  sed 's/^/  /' "$log"
  local freeze run_ms summary files code comment total
  freeze=$(sed -n 's/^window run.*longest time without handling events \([0-9.]*\) ms$/\1/p' "$log")
  run_ms=$(sed -n 's/^window run ([a-z]*): \([0-9.]*\) ms.*/\1/p' "$log")
  summary=$(grep '^summary: ' "$log" || true)
  files=$(sed -n 's/.*Files Processed: \([0-9]*\).*/\1/p' <<< "$summary")
  code=$(sed -n 's/.*Total Code Lines: \([0-9]*\).*/\1/p' <<< "$summary")
  comment=$(sed -n 's/.*Total Comment Lines: \([0-9]*\).*/\1/p' <<< "$summary")
  total=$(sed -n 's/.*| Total Lines: \([0-9]*\).*/\1/p' <<< "$summary")
  local got="files=$files code=$code comment=$comment total=$total"
  if [[ $w_rc -ne 0 ]]; then
    problems+=("$name: the window run failed with exit code $w_rc")
  elif [[ $got != "$expect" ]]; then
    problems+=("$name: window counts $got, reference $expect")
  else
    echo "counts: match the reference"
  fi
  local flag=""
  if [[ -z $freeze ]] || awk -v f="$freeze" -v l="$freeze_limit_ms" 'BEGIN { exit !(f > l) }'; then
    flag=" FROZEN"
    problems+=("$name: the window went ${freeze:-?} ms without handling events (limit $freeze_limit_ms ms)")
  fi
  echo "window: process ${w_wall} s, run ${run_ms:-?} ms, peak ${w_peak} MB, longest freeze ${freeze:-?} ms${flag}"
  local big_mb
  big_mb=$(largest_file_mb "$dir")
  # The run holds the list of discovered files and one result row per file
  # by design, so the allowance grows by 1 KB per file on top of the largest
  # file and 30 MB.
  local files_kb
  files_kb=$(awk -v n="${files:-0}" 'BEGIN { printf "%.1f", n / 1024 }')
  if awk -v p="$w_peak" -v b="$base_mb" -v f="$big_mb" -v n="$files_kb" 'BEGIN { exit !(p - b > f + 30 + n) }'; then
    problems+=("$name: window peak $w_peak MB is more than the baseline $base_mb MB + largest file $big_mb MB + 30 MB + 1 KB per file")
  fi

  local save
  save=$(sed -n 's/^save report: \([0-9.]*\) ms, \([0-9]*\) bytes, longest time without handling events \([0-9.]*\) ms$/\1 \2 \3/p' "$log")
  if [[ -n $save ]]; then
    read -r s_ms s_bytes s_freeze <<< "$save"
    local s_flag=""
    if awk -v f="$s_freeze" -v l="$freeze_limit_ms" 'BEGIN { exit !(f > l) }'; then
      s_flag=" FROZEN"
      problems+=("$name: saving the report went $s_freeze ms without handling events (limit $freeze_limit_ms ms)")
    fi
    save_row="save report ($files rows): ${s_ms} ms, $s_bytes bytes, longest freeze ${s_freeze} ms${s_flag}"
    echo "$save_row"
  fi

  local c_wall="-" c_peak="-"
  if [[ -x $cli ]]; then
    timed "$out/$name.cli.log" "$cli" --quiet "$dir"
    c_wall=$wall
    c_peak=$peak
    echo "command line: ${c_wall} s, peak ${c_peak} MB, exit code $rc"
    [[ $rc -eq 0 ]] || problems+=("$name: the command line exited with $rc ($(head -c 300 "$out/$name.cli.log"))")
  else
    echo "command line: not built"
  fi
  rows+=("$(printf '%-10s %8s %9s %9s %10s %8s %8s' "$name" "${files:-?}" "$w_wall" "$w_peak" "${freeze:-?}${flag}" \
    "$c_wall" "$c_peak")")
}

save_row=""
run_fixture many --save-report "$out/many-report.txt"
run_fixture flat
run_fixture deep
run_fixture deepest
run_fixture big
run_fixture longname
run_fixture badnames
rm -f "$out/many-report.txt"

if [[ ${KEEP:-0} != 1 ]]; then
  rm -rf "${out:?}/big" "$out/big.stamp"
fi

echo
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), warm cache"
echo "window = tallywick_bench --window-only (offscreen); CLI = tallywick-cli --quiet; times are process wall times"
printf '%-10s %8s %9s %9s %10s %8s %8s\n' fixture files "window s" "window MB" "freeze ms" "CLI s" "CLI MB"
printf '%s\n' "${rows[@]}"
[[ -n $save_row ]] && echo "$save_row"
[[ -x $cli ]] || echo "command line: not built"
echo "baseline (empty folder): window $base_mb MB"
if [[ ${#problems[@]} -gt 0 ]]; then
  echo
  echo "PROBLEMS:"
  printf '  %s\n' "${problems[@]}"
  exit 1
fi
echo "all counts match the reference; no freeze over $freeze_limit_ms ms"
