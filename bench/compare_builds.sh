#!/bin/sh
# Compares two builds of the programs on the same generated data: the cost of a change,
# measured as the ratio of the medians (after / before) of several runs of each case.
# The runs of the two builds alternate, so that a change in the machine's load falls
# on both alike; the processor time (user + system) is the steadier measure on a shared
# machine, the wall time is printed beside it. Not a test: nothing is asserted.
#
# The cases, on the CSV of bench/gen_csv.py (read as lines by Linesift):
#   rs_str    Rowsift key(2,8)             one chunk, a string key of few ties
#   rs_key    Rowsift key(2)               one chunk, the same key without a length
#   rs_num    Rowsift key(5)attr(A;I)      one chunk, a number key
#   rs_date   Rowsift key(6,10)            one chunk, the date: many equal keys
#   rs_m25    Rowsift key(2,8) /M 25       many runs and their merge
#   ls_whole  Linesift                     whole lines, one chunk
#   ls_key    Linesift (3,8)               a column key, one chunk
#   ls_ties   Linesift (1,3)               a column key of many equal keys
#   rw_8      Rowweave, 8 sorted inputs    the merge of a user's inputs
#   rw_256    Rowweave, 256 sorted inputs  the widest merge of one pass
#
# usage: bench/compare_builds.sh BIN_BEFORE BIN_AFTER [SIZE_MB] [ROUNDS]
#   SIZE_MB  input size (default 200); ROUNDS  runs of each case and build (default 5)
#   COMPARE_CASES  the cases to run, by name, separated by spaces (default all)
# The data goes to $BENCH_DIR (default /tmp/tarnwick-bench). Needs /usr/bin/time.
#
# With BENCH_MEASURE=instructions each case runs once per build under valgrind's
# callgrind instead (child processes included, the sorts on one thread: /J 1), and the
# instructions executed are compared: slow, but the count does not move with the load
# of a shared machine, where the times may scatter by tens of percent.
set -e
here="$(cd "$(dirname "$0")" && pwd)"
before="$1"
after="$2"
size="${3:-200}"
rounds="${4:-5}"
work="${BENCH_DIR:-/tmp/tarnwick-bench}"
[ -n "$before" ] && [ -n "$after" ] || {
  echo "usage: $0 BIN_BEFORE BIN_AFTER [SIZE_MB] [ROUNDS]" >&2
  exit 2
}
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }
mkdir -p "$work/tmp"
export TMP="$work/tmp"
data="$work/sales_${size}MB.csv"
[ -f "$data" ] || { echo "generating $data ..."; python3 "$here/gen_csv.py" "$data" "$size"; }
inputs="$work/compare8-$size"
[ -f "$inputs.def" ] || python3 "$here/split_sorted_csv.py" "$data" 8 "$inputs" 2
wide="$work/compare256-$size"
[ -f "$wide.def" ] || python3 "$here/split_sorted_csv.py" "$data" 256 "$wide" 2
cat "$data" > /dev/null
times="$work/compare-times.txt"
: > "$times"

# run BUILD CASE: runs one case once with the programs of BUILD ("before" or "after")
# and appends "CASE BUILD cpu wall" (or "CASE BUILD instructions") to the times.
run() {
  build="$1"
  name="$2"
  if [ "$build" = before ]; then bin="$before"; else bin="$after"; fi
  case "$name" in
    rs_str) set -- "$bin/Rowsift" "$data" "$work/out.csv" "key(2,8)" ;;
    rs_key) set -- "$bin/Rowsift" "$data" "$work/out.csv" "key(2)" ;;
    rs_num) set -- "$bin/Rowsift" "$data" "$work/out.csv" "key(5)attr(A;I)" ;;
    rs_date) set -- "$bin/Rowsift" "$data" "$work/out.csv" "key(6,10)" ;;
    rs_m25) set -- "$bin/Rowsift" "$data" "$work/out.csv" "key(2,8)" /M 25 ;;
    ls_whole) set -- "$bin/Linesift" "$data" "$work/out.csv" ;;
    ls_key) set -- "$bin/Linesift" "$data" "$work/out.csv" "(3,8)" ;;
    ls_ties) set -- "$bin/Linesift" "$data" "$work/out.csv" "(1,3)" ;;
    rw_8) set -- "$bin/Rowweave" "$inputs.def" "$work/out.csv" "(2,8)" ;;
    rw_256) set -- "$bin/Rowweave" "$wide.def" "$work/out.csv" "(2,8)" ;;
  esac
  if [ "$measure" = instructions ]; then
    case "$name" in rs_* | ls_*) set -- "$@" /J 1 ;; esac
    valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=/dev/null "$@" \
      > /dev/null 2> "$work/stderr.txt" || {
      echo "$name ($build) failed:" >&2
      cat "$work/stderr.txt" >&2
      exit 1
    }
    count=$(sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/stderr.txt" | awk '{s += $1} END {printf "%.0f\n", s}')
    echo "$name $build $count" >> "$times"
    return
  fi
  /usr/bin/time -f "%U %S %e" -o "$work/time.txt" "$@" > /dev/null 2> "$work/stderr.txt" || {
    echo "$name ($build) failed:" >&2
    cat "$work/stderr.txt" >&2
    exit 1
  }
  read -r user sys wall < "$work/time.txt"
  echo "$name $build $(echo "$user + $sys" | bc) $wall" >> "$times"
}

measure="${BENCH_MEASURE:-time}"
if [ "$measure" = instructions ]; then
  command -v valgrind > /dev/null || { echo "needs valgrind" >&2; exit 2; }
  rounds=1
fi

cases="${COMPARE_CASES:-rs_str rs_key rs_num rs_date rs_m25 ls_whole ls_key ls_ties rw_8 rw_256}"
round=1
while [ "$round" -le "$rounds" ]; do
  echo "round $round of $rounds ..."
  for name in $cases; do
    # Which build goes first alternates from round to round.
    if [ $((round % 2)) = 1 ]; then
      run before "$name"
      run after "$name"
    else
      run after "$name"
      run before "$name"
    fi
  done
  round=$((round + 1))
done
rm -f "$work/out.csv" "$work/time.txt" "$work/stderr.txt"

python3 - "$times" "$measure" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
if sys.argv[2] == "instructions":
    print("%-9s %16s %16s %8s" % ("case", "before", "after", "ratio"))
    for name in dict.fromkeys(r[0] for r in rows):
        b = sum(int(r[2]) for r in rows if r[0] == name and r[1] == "before")
        a = sum(int(r[2]) for r in rows if r[0] == name and r[1] == "after")
        print("%-9s %16d %16d %8.3f" % (name, b, a, a / b))
    sys.exit(0)
names = []
for name, *_ in rows:
    if name not in names:
        names.append(name)
def median(name, build, column):
    return statistics.median(float(r[column]) for r in rows if r[0] == name and r[1] == build)
print("%-9s %12s %12s %10s %12s %12s %10s" % ("case", "cpu before", "cpu after", "cpu ratio",
                                              "wall before", "wall after", "wall ratio"))
for name in names:
    cb, ca = median(name, "before", 2), median(name, "after", 2)
    wb, wa = median(name, "before", 3), median(name, "after", 3)
    print("%-9s %11.2fs %11.2fs %10.3f %11.2fs %11.2fs %10.3f" % (name, cb, ca, ca / cb, wb, wa, wa / wb))
PY
