# Shared by the package tests (sourced): a named check that counts passes and
# failures, the fixtures, and the checks of a sort result.
#
#   pass NAME / fail NAME DETAIL    count one check
#   expect NAME COMMAND...          passes when COMMAND succeeds
#   finish                          prints "N passed, N failed" and exits 1 on a failure
passed=0
failed=0
fixtures="$(cd "$(dirname "$0")/../tests" && pwd)"
source_root="$(cd "$fixtures/../.." && pwd)"

pass() {
  passed=$((passed + 1))
  echo "ok    $1"
}

fail() {
  failed=$((failed + 1))
  echo "FAIL  $1"
  [ -z "$2" ] || printf '%s\n' "$2" | sed 's/^/      /'
}

expect() {
  name="$1"
  shift
  if "$@" >/dev/null 2>&1; then pass "$name"; else fail "$name" "command: $*"; fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit $?
}

# The usage text a program must print: its section of the usage manual (the lines
# between its first two marker lines), without carriage returns.
usage_section() {
  awk -v name="@$1" '$0 == name { n++; next } n == 1 { print }' "$source_root/docs/Zuva.doc.txt"
}

# Writes a CSV file of `count` records "number,key,text" whose field 2 is a random
# integer: a few megabytes that a sort with /M 1 must split into several runs.
make_large_csv() {
  awk -v n="$2" 'BEGIN {
    srand(20261102)
    for (i = 1; i <= n; i++)
      printf "%d,%d,record %d of the large input with some text to make it longer\r\n",
             i, int(rand() * 1000000000), i
  }' >"$1"
}

# True when `sorted` holds the records of `input` (as a multiset) in ascending order of
# field 2 as a number.
sorted_by_field2() {
  LC_ALL=C sort "$1" >"$1.lines" && LC_ALL=C sort "$2" >"$2.lines" &&
    cmp -s "$1.lines" "$2.lines" && LC_ALL=C sort -c -s -t, -k2,2n "$2"
}

# The version the packages carry: major.minor of project(Tarnwick VERSION ...).
project_version() {
  sed -n 's/^project(Tarnwick VERSION \([0-9]*\.[0-9]*\).*/\1/p' "$source_root/CMakeLists.txt"
}
