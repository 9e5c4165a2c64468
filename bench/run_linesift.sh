#!/bin/sh
# Benchmark of Linesift against GNU sort (one thread) on the generated Shift_JIS CSV
# file read as text lines. Prints wall times, peak memory and the ratios the targets
# are stated in:
#   whole lines:        Linesift                 vs  LC_ALL=C sort (its default buffer)
#   column key (3,8):   Linesift (3,8)           vs  LC_ALL=C sort -t<SOH> -k1.3,1.10
#                       (a field separator that never occurs: the key counts from the
#                       start of the line)
#   many runs:          Linesift /M <budget>     vs  LC_ALL=C sort -S <same bytes>
#                       (a budget of a tenth of the input: at least 8 runs)
# Each command runs three times (after one warm-up read of the file); the best wall
# time counts, and the peak memory of that run. Linesift's peak includes the Lineweave
# it starts for the merge.
#
# usage: bench/run_linesift.sh [SIZE_MB] [BIN_DIR]
#   SIZE_MB  input size in megabytes (default 200)
#   BIN_DIR  folder of the built Linesift and Lineweave (default build/linux/bin)
# The data and outputs go to $BENCH_DIR (default /tmp/tarnwick-bench).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${1:-200}"
bin="${2:-$root/build/linux/bin}"
work="${BENCH_DIR:-/tmp/tarnwick-bench}"
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -x "$bin/Linesift" ] || { echo "no Linesift in $bin (build it first)" >&2; exit 2; }
[ -x "$bin/Lineweave" ] || { echo "no Lineweave in $bin (build it first)" >&2; exit 2; }
mkdir -p "$work/tmp"
data="$work/sales_${size}MB.csv"
if [ ! -f "$data" ]; then
  echo "generating $data ..."
  python3 "$root/bench/gen_csv.py" "$data" "$size"
fi
bytes=$(wc -c < "$data")
cat "$data" > /dev/null

# A budget of a tenth of the input, in whole megabytes (at least 1).
budget_mb=$((bytes / 10000000))
[ "$budget_mb" -ge 1 ] || budget_mb=1
budget_bytes=$((budget_mb * 1000000))

# measure NAME COMMAND...: the best of three wall times and that run's peak memory.
measure() {
  name="$1"
  shift
  best=""
  for i in 1 2 3; do
    "$timer" -f "%e %M" -o "$work/time.txt" "$@" > /dev/null 2> "$work/stderr.txt" || {
      echo "$name failed:" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    }
    read -r secs kb < "$work/time.txt"
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc)" = 1 ]; then
      best="$secs"
      peak="$kb"
    fi
  done
  printf "%-28s %7.2f s  %8d MB peak\n" "$name" "$best" "$((peak / 1024))"
  eval "time_$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')=$best"
}

export TMP="$work/tmp"
export TMPDIR="$work/tmp"
soh="$(printf '\001')"
if grep -q "$soh" "$data"; then
  echo "the input holds the byte 0x01: no field separator that never occurs" >&2
  exit 2
fi
echo "input: $data ($bytes bytes); budget for many runs: $budget_mb MB"
measure linesift_whole "$bin/Linesift" "$data" "$work/out.txt"
measure sort_whole env LC_ALL=C sort --parallel=1 "$data" -o "$work/sorted.txt"
measure linesift_key "$bin/Linesift" "$data" "$work/out.txt" "(3,8)"
measure sort_key env LC_ALL=C sort --parallel=1 -t "$soh" -k1.3,1.10 "$data" -o "$work/sorted.txt"
measure linesift_runs "$bin/Linesift" "$data" "$work/out.txt" /M "$budget_mb"
measure sort_runs env LC_ALL=C sort --parallel=1 -S "${budget_bytes}b" "$data" -o "$work/sorted.txt"

# Each chunk of the budget becomes one run.
echo "runs with /M $budget_mb: $(( (bytes + budget_bytes - 1) / budget_bytes ))"

ratio() { echo "scale=3; $1 / $2" | bc; }
echo
echo "whole lines:  Linesift / GNU sort = $(ratio "$time_linesift_whole" "$time_sort_whole") (target 0.8)"
echo "key (3,8):    Linesift / GNU sort = $(ratio "$time_linesift_key" "$time_sort_key") (target 0.5)"
echo "many runs:    Linesift / GNU sort = $(ratio "$time_linesift_runs" "$time_sort_runs") (target 0.8)"
rm -f "$work/out.txt" "$work/sorted.txt" "$work/time.txt" "$work/stderr.txt"
