#!/bin/sh
# Writes docs/benchmarks.md and docs/images/benchmarks.png: the table of the
# performance goals, each ratio measured on this machine in this one run (medians of
# pairs, see bench/report_measure.py), Rowsift against GNU sort on several record
# shapes, the plot of wall time against input size with the growth exponents, and how
# far one machine goes (the 4 GB sort and what 100 GB would take). The sections that
# were measured by hand with bench/compare_builds.sh are kept as they stand.
#
# usage: bench/report.sh [BIN_DIR]
#   BIN_DIR  folder of the built programs (default build/linux/bin)
# Environment:
#   BENCH_DIR      where the data is made and kept (default /tmp/tarnwick-bench)
#   REPORT_SIZES   sizes in MB of the plot's sweep (default "50 100 200 400 800");
#                  200 is always made, the table needs it
#   REPORT_ROUNDS  pairs per ratio (default 3)
#   REPORT_4GB=1   measure the 4 GB external sort as well (it takes a quarter of an
#                  hour or more, and about 20 GB of disk in BENCH_DIR); its figures are
#                  kept in bench/results_4gb.json with their date and reused until the
#                  next such run
# Needs /usr/bin/time, iconv and python3-matplotlib (scripts/setup.sh bench); uses DuckDB when its
# command-line program or Python module is installed.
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

# The inputs. The sales file of the largest size is generated, each smaller size is
# its beginning, cut at the end of a record (a line end followed by the digits of the
# next record's id; quoted line ends inside a record are never followed by one).
largest=$(printf '%s\n' $sizes 200 | sort -n | tail -n 1)
big="$work/sales_${largest}MB.csv"
[ -f "$big" ] || { echo "generating $big ..."; "$python" "$root/bench/gen_csv.py" "$big" "$largest"; }
for size in $sizes 200; do
  file="$work/sales_${size}MB.csv"
  [ -f "$file" ] || "$python" - "$big" "$file" "$size" <<'PY'
import re, sys
src, dst, size = sys.argv[1], sys.argv[2], int(sys.argv[3]) * 1000000
data = open(src, "rb").read(size + 1)
ends = [m.end() for m in re.finditer(rb"\r\n(?=[0-9])", data[:size + 1])]
open(dst, "wb").write(data[:ends[-1]] if ends and len(data) > size else data)
PY
done
for shape in short long ties; do
  file="$work/${shape}_200MB.csv"
  [ -f "$file" ] || { echo "generating $file ..."; "$python" "$root/bench/gen_csv.py" "$file" 200 1 --shape "$shape"; }
done
utf8="$work/sales_200MB.utf8.csv"
[ -f "$utf8" ] || iconv -f CP932 -t UTF-8 "$work/sales_200MB.csv" > "$utf8"

# The 4 GB file: twenty copies of the 200 MB file, the letters and digits of each copy
# rotated by its number (Shift_JIS second bytes in A-Z stay in A-Z, so the text stays
# valid), so that the copies' keys differ.
if [ "${REPORT_4GB:-0}" = 1 ] && [ ! -f "$work/sales_4GB.csv" ]; then
  echo "making $work/sales_4GB.csv ..."
  "$python" - "$work/sales_200MB.csv" "$work/sales_4GB.csv" <<'PY'
import sys
upper, digits = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ", b"0123456789"
data = open(sys.argv[1], "rb").read()
with open(sys.argv[2], "wb") as out:
    for n in range(20):
        table = bytes.maketrans(upper + digits,
                                upper[n % 26:] + upper[:n % 26] + digits[n % 10:] + digits[:n % 10])
        out.write(data.translate(table))
PY
fi

for file in "$work"/*.csv; do cat "$file" > /dev/null; done
measured="$work/report-measured.json"
REPORT_SIZES="$sizes" "$python" "$root/bench/report_measure.py" "$bin" "$work" "$measured"
write_report() {
  "$python" "$root/bench/report_plot.py" "$measured" "$root/bench/results_4gb.json" "$root/docs" \
    "$(date +%Y-%m-%d)" "$(nproc) cores, $(uptime | sed 's/.*load average: //') load average at the end"
  echo "wrote $root/docs/benchmarks.md and $root/docs/images/benchmarks.png"
}
# The report is written first without a new 4 GB figure, so that a long 4 GB run that
# is stopped leaves the rest of it.
write_report
if [ "${REPORT_4GB:-0}" = 1 ]; then
  "$python" "$root/bench/report_measure.py" "$bin" "$work" "$work/report-4gb.json" --4gb
  cp "$work/report-4gb.json" "$root/bench/results_4gb.json"
  write_report
fi
