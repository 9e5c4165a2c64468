#!/bin/sh
# Benchmark of Rowsift against GNU sort (one thread, its default buffer) and cp on
# one generated Shift_JIS CSV file, all in one go. Prints wall times, peak memory
# and the ratios the targets are stated in:
#   string key on field 2:  Rowsift key(2,8)          vs  LC_ALL=C sort -t, -k2,2
#   number key on field 5:  Rowsift key(5)attr(A;I)   vs  LC_ALL=C sort -t, -k5,5n
#   Rowsift's peak memory as a multiple of the input size.
# Each command runs three times (after one warm-up read of the file); the best wall
# time counts, and the peak memory of that run.
#
# usage: bench/run_rowsift.sh [SIZE_MB] [BIN_DIR]
#   SIZE_MB  input size in megabytes (default 200)
#   BIN_DIR  folder of the built Rowsift (default build/linux/bin)
# The data and outputs go to $BENCH_DIR (default /tmp/tarnwick-bench).
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
size="${1:-200}"
bin="${2:-$root/build/linux/bin}"
work="${BENCH_DIR:-/tmp/tarnwick-bench}"
timer=/usr/bin/time
[ -x "$timer" ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
[ -x "$bin/Rowsift" ] || { echo "no Rowsift in $bin (build it first)" >&2; exit 2; }
mkdir -p "$work/tmp"
data="$work/sales_${size}MB.csv"
if [ ! -f "$data" ]; then
  echo "generating $data ..."
  python3 "$root/bench/gen_csv.py" "$data" "$size"
fi
bytes=$(wc -c < "$data")
cat "$data" > /dev/null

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
  eval "peak_$(echo "$name" | tr -c 'a-zA-Z0-9\n' '_')=$peak"
}

export TMP="$work/tmp"
echo "input: $data ($bytes bytes)"
measure cp cp "$data" "$work/copy.csv"
measure rowsift_string "$bin/Rowsift" "$data" "$work/out.csv" "key(2,8)"
measure sort_string env LC_ALL=C sort --parallel=1 -t, -k2,2 "$data" -o "$work/sorted.csv"
measure rowsift_number "$bin/Rowsift" "$data" "$work/out.csv" "key(5)attr(A;I)"
measure sort_number env LC_ALL=C sort --parallel=1 -t, -k5,5n "$data" -o "$work/sorted.csv"

ratio() { echo "scale=3; $1 / $2" | bc; }
echo
echo "string key: Rowsift / GNU sort = $(ratio "$time_rowsift_string" "$time_sort_string") (target 0.4)"
echo "number key: Rowsift / GNU sort = $(ratio "$time_rowsift_number" "$time_sort_number") (target 0.4)"
echo "Rowsift / cp: string $(ratio "$time_rowsift_string" "$time_cp"), number $(ratio "$time_rowsift_number" "$time_cp")"
echo "peak memory / input: string $(ratio "$((peak_rowsift_string * 1024))" "$bytes"), number $(ratio "$((peak_rowsift_number * 1024))" "$bytes") (target 2)"
rm -f "$work/out.csv" "$work/sorted.csv" "$work/copy.csv" "$work/time.txt" "$work/stderr.txt"
