#!/bin/sh
# Benchmark of Rowsift against GNU sort (one thread, its default buffer) and cp on
# one generated Shift_JIS CSV file, all in one go. Prints wall times, peak memory
# and the ratios the targets are stated in:
#   string key on field 2:  Rowsift key(2,8)          vs  LC_ALL=C sort -t, -k2,2
#   number key on field 5:  Rowsift key(5)attr(A;I)   vs  LC_ALL=C sort -t, -k5,5n
#   Rowsift's peak memory as a multiple of the input size.
# Each command runs three times (after one warm-up read of the file); the best wall
# time counts, with the processor time (user + system) and the peak memory of that
# run. On a busy machine the processor times are the steadier measure.
# GNU sort splits at every comma, also inside the quoted amounts of field 4, so its
# field 5 is not always the price: the comparison is one of cost, not of results.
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
    "$timer" -f "%e %M %U %S" -o "$work/time.txt" "$@" > /dev/null 2> "$work/stderr.txt" || {
      echo "$name failed:" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    }
    read -r secs kb user sys < "$work/time.txt"
    if [ -z "$best" ] || [ "$(echo "$secs < $best" | bc)" = 1 ]; then
      best="$secs"
      peak="$kb"
      cpu="$(echo "$user + $sys" | bc)"
    fi
  done
  printf "%-16s %7.2f s wall  %7.2f s cpu  %6d MB peak\n" "$name" "$best" "$cpu" "$((peak / 1024))"
  eval "time_$name=$best"
  eval "cpu_$name=$cpu"
  eval "peak_$name=$peak"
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
echo "string key: Rowsift / GNU sort = $(ratio "$time_rowsift_string" "$time_sort_string") wall, $(ratio "$cpu_rowsift_string" "$cpu_sort_string") cpu (target 0.4)"
echo "number key: Rowsift / GNU sort = $(ratio "$time_rowsift_number" "$time_sort_number") wall, $(ratio "$cpu_rowsift_number" "$cpu_sort_number") cpu (target 0.4)"
echo "Rowsift / cp: string $(ratio "$time_rowsift_string" "$time_cp"), number $(ratio "$time_rowsift_number" "$time_cp")"
echo "peak memory / input: string $(ratio "$((peak_rowsift_string * 1024))" "$bytes"), number $(ratio "$((peak_rowsift_number * 1024))" "$bytes") (target 2)"
rm -f "$work/out.csv" "$work/sorted.csv" "$work/copy.csv" "$work/time.txt" "$work/stderr.txt"
