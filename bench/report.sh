#!/bin/sh
# Writes docs/benchmarks.md: a plot of wall time against input size (50 MB to 800 MB)
# for Rowsift, Linesift, GNU sort on one and on two threads, and cp of the input, and
# the table of the ratios the performance goals are stated in, all measured in this
# one run on this machine. Each ratio is the median of three runs of each side.
#
# usage: bench/report.sh [BIN_DIR]
#   BIN_DIR  folder of the built programs (default build/linux/bin)
# The data goes to $BENCH_DIR (default /tmp/tarnwick-bench); the 800 MB file and its
# sorts take a while. Needs /usr/bin/time, bc and Debian's python3-matplotlib.
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${1:-$root/build/linux/bin}"
work="${BENCH_DIR:-/tmp/tarnwick-bench}"
sizes="${REPORT_SIZES:-50 100 200 400 800}"
python=/usr/bin/python3
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
"$python" -c "import matplotlib" 2>/dev/null ||
  { echo "needs matplotlib (apt-get install python3-matplotlib)" >&2; exit 2; }
for p in Rowsift Linesift Rowweave Lineweave; do
  [ -x "$bin/$p" ] || { echo "no $p in $bin (build it first)" >&2; exit 2; }
done
mkdir -p "$work/tmp"
export TMP="$work/tmp" TMPDIR="$work/tmp"
results="$work/report-times.txt"
: > "$results"

# The inputs: one generated file of the largest size, and each smaller size as its
# beginning, cut at the end of a record (a line end followed by the digits of the
# next record's id; quoted line ends inside a record are never followed by one).
largest=$(echo "$sizes" | tr ' ' '\n' | sort -n | tail -n 1)
big="$work/sales_${largest}MB.csv"
[ -f "$big" ] || { echo "generating $big ..."; python3 "$root/bench/gen_csv.py" "$big" "$largest"; }
for size in $sizes; do
  file="$work/sales_${size}MB.csv"
  [ -f "$file" ] || "$python" - "$big" "$file" "$size" <<'PY'
import re, sys
src, dst, size = sys.argv[1], sys.argv[2], int(sys.argv[3]) * 1000000
data = open(src, "rb").read(size + 1)
ends = [m.end() for m in re.finditer(rb"\r\n(?=[0-9])", data[:size + 1])]
open(dst, "wb").write(data[:ends[-1]] if ends and len(data) > size else data)
PY
done

# wall NAME SIZE COMMAND...: runs the command once, appends "NAME SIZE seconds peakKB".
wall() {
  name="$1"
  size="$2"
  shift 2
  /usr/bin/time -f "%e %M" -o "$work/time.txt" "$@" > /dev/null 2> "$work/stderr.txt" || {
    echo "$name failed:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  read -r secs kb < "$work/time.txt"
  echo "$name $size $secs $kb" >> "$results"
}

# GNU sort with two threads and a buffer that holds the whole input (its best; its
# default buffer is measured beside it for the ratios).
sort2="env LC_ALL=C sort --parallel=2 -S 50%"

# The sweep of sizes for the plot (one run of each command at each size).
for size in $sizes; do
  data="$work/sales_${size}MB.csv"
  echo "size $size MB ..."
  cat "$data" > /dev/null
  wall cp "$size" cp "$data" "$work/copy.csv"
  wall rowsift "$size" "$bin/Rowsift" "$data" "$work/out.csv" "key(2,8)"
  wall linesift "$size" "$bin/Linesift" "$data" "$work/out.csv"
  wall sort1 "$size" env LC_ALL=C sort --parallel=1 -t, -k2,2 "$data" -o "$work/out.csv"
  wall sort2 "$size" $sort2 -t, -k2,2 "$data" -o "$work/out.csv"
  rm -f "$work/copy.csv" "$work/out.csv"
done

# The ratios at 200 MB: three runs of each command, the median wall time.
data="$work/sales_200MB.csv"
[ -f "$data" ] || { echo "the ratio table needs the 200 MB size" >&2; exit 2; }
soh="$(printf '\001')"
for round in 1 2 3; do
  echo "ratios, round $round ..."
  wall t_cp 200 cp "$data" "$work/copy.csv"
  wall t_rs_str 200 "$bin/Rowsift" "$data" "$work/out.csv" "key(2,8)"
  wall t_rs_num 200 "$bin/Rowsift" "$data" "$work/out.csv" "key(5)attr(A;I)"
  wall t_s1_str 200 env LC_ALL=C sort --parallel=1 -t, -k2,2 "$data" -o "$work/out.csv"
  wall t_s1_num 200 env LC_ALL=C sort --parallel=1 -t, -k5,5n "$data" -o "$work/out.csv"
  wall t_s2_str 200 $sort2 -t, -k2,2 "$data" -o "$work/out.csv"
  wall t_s2_num 200 $sort2 -t, -k5,5n "$data" -o "$work/out.csv"
  wall t_s2d_str 200 env LC_ALL=C sort --parallel=2 -t, -k2,2 "$data" -o "$work/out.csv"
  wall t_s2d_num 200 env LC_ALL=C sort --parallel=2 -t, -k5,5n "$data" -o "$work/out.csv"
  wall t_rs_m25 200 "$bin/Rowsift" "$data" "$work/out.csv" "key(2,8)" /M 25
  wall t_s1_m25 200 env LC_ALL=C sort --parallel=1 -S 25M -t, -k2,2 "$data" -o "$work/out.csv"
  wall t_ls_whole 200 "$bin/Linesift" "$data" "$work/out.csv"
  wall t_s1_whole 200 env LC_ALL=C sort --parallel=1 "$data" -o "$work/out.csv"
  wall t_ls_key 200 "$bin/Linesift" "$data" "$work/out.csv" "(3,8)"
  wall t_s1_key 200 env LC_ALL=C sort --parallel=1 -t "$soh" -k1.3,1.10 "$data" -o "$work/out.csv"
  rm -f "$work/copy.csv" "$work/out.csv"
done

# The merge: Rowweave on 256 inputs against 8 inputs, from its own benchmark.
echo "merge ..."
weave="$(sh "$root/bench/run_rowweave.sh" "$bin" "$work/weave" 200 | tee "$work/weave.txt")"
weave_ratio="$(echo "$weave" | sed -n 's/^ratio 256\/8, cpu per record.*: //p')"
echo "weave $weave_ratio" >> "$results"

"$python" "$root/bench/report_plot.py" "$results" "$root/docs" "$(date +%Y-%m-%d)" \
  "$(nproc) cores, $(uptime | sed 's/.*load average: //') load average at the end"
echo "wrote $root/docs/benchmarks.md and $root/docs/images/benchmarks.png"
