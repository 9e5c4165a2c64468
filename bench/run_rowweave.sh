#!/bin/sh
# Benchmark of the merge, on the generated CSV of about 200 MB (bench/gen_csv.py):
#   1. Rowweave merging 256 sorted inputs against 8 sorted inputs of the same records:
#      the cost per record of the wide merge over the narrow one (target: at most 2).
#   2. Rowsift with a memory budget that gives at least 8 runs (so its runs go through
#      Rowweave) against GNU sort with the same budget and key (target: at most 0.6).
# Prints the wall times and the two ratios. Not a test: nothing is asserted.
#
# usage: bench/run_rowweave.sh [BIN_FOLDER] [WORK_FOLDER] [SIZE_MB]
#   BIN_FOLDER: the built programs (default: build/bin of the source tree)
#   WORK_FOLDER: where the data is made and kept between runs (default: /tmp/tw-bench)
set -e
here="$(cd "$(dirname "$0")" && pwd)"
bin="${1:-$here/../build/bin}"
work="${2:-/tmp/tw-bench}"
size="${3:-200}"
budget=25  # megabytes: about 8 or more runs of the 200 MB input
mkdir -p "$work"
csv="$work/data-$size.csv"

if [ ! -f "$csv" ]; then
  echo "generating $csv ..."
  python3 "$here/gen_csv.py" "$csv" "$size" 1
fi
for k in 8 256; do
  if [ ! -f "$work/in$k-$size.def" ]; then
    echo "splitting into $k sorted inputs ..."
    python3 "$here/split_sorted_csv.py" "$csv" "$k" "$work/in$k-$size" 2
  fi
done

# Wall time of a command in seconds (best of three runs, to damp noise).
best_of_three() {
  best=""
  for run in 1 2 3; do
    start=$(date +%s.%N)
    "$@" > /dev/null
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

# Processor time (user + system) of a command in seconds, best of three runs: on a
# machine that other work shares, it tells the cost of the work better than the wall.
best_cpu_of_three() {
  best=""
  for run in 1 2 3; do
    /usr/bin/time -o "$work/time.txt" -f "%U %S" "$@" > /dev/null 2>&1
    t=$(tail -n 1 "$work/time.txt" | awk '{print $1 + $2}')
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
  done
  echo "$best"
}

records=$(python3 -c "
import sys
sys.path.insert(0, '$here')
from split_sorted_csv import records
print(sum(1 for _ in records(open('$csv', 'rb').read())))")

t8=$(best_of_three "$bin/Rowweave" "$work/in8-$size.def" "$work/out8.csv" "(2,8)")
t256=$(best_of_three "$bin/Rowweave" "$work/in256-$size.def" "$work/out256.csv" "(2,8)")
c8=$(best_cpu_of_three "$bin/Rowweave" "$work/in8-$size.def" "$work/out8.csv" "(2,8)")
c256=$(best_cpu_of_three "$bin/Rowweave" "$work/in256-$size.def" "$work/out256.csv" "(2,8)")
cmp "$work/out8.csv" "$work/out256.csv" > /dev/null 2>&1 && same=yes || same="no (ties may differ)"
rm -f "$work/out8.csv" "$work/out256.csv"
echo "records: $records"
echo "Rowweave   8 inputs: wall ${t8} s, cpu ${c8} s ($(echo "$c8 * 1000000000 / $records" | bc) ns/record)"
echo "Rowweave 256 inputs: wall ${t256} s, cpu ${c256} s ($(echo "$c256 * 1000000000 / $records" | bc) ns/record)"
echo "same output: $same"
echo "ratio 256/8, wall (target <= 2): $(echo "scale=2; $t256 / $t8" | bc -l)"
echo "ratio 256/8, cpu per record (target <= 2): $(echo "scale=2; $c256 / $c8" | bc -l)"

if [ -x "$bin/Rowsift" ]; then
  export TMP="$work"
  tr=$(best_of_three "$bin/Rowsift" "$csv" "$work/sorted.csv" "key(2,8)" /M "$budget")
  tg=$(best_of_three env LC_ALL=C sort --parallel=1 -S "${budget}M" -T "$work" -t, -k2,2 \
    -o "$work/gnusorted.csv" "$csv")
  rm -f "$work/sorted.csv" "$work/gnusorted.csv"
  echo "Rowsift /M $budget: ${tr} s"
  echo "GNU sort -S ${budget}M: ${tg} s"
  echo "ratio Rowsift/sort (target <= 0.6): $(echo "scale=2; $tr / $tg" | bc -l)"
else
  echo "no Rowsift in $bin: sort comparison skipped"
fi
