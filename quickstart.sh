#!/bin/sh
# Quick start: installs only what the Linux console programs need (scripts/setup.sh
# quick: it names the packages it installs), builds the programs alone (not the
# tests nor the PDF manual) into build/linux/bin and sorts the bundled Shift_JIS
# sample by amount (field 4, a number with thousands separators), descending, then by
# customer name, keeping its header row on top (/H). The result is shown converted
# to UTF-8. Everything else (the wizard's Qt, the Windows build, the PDF tools) comes
# with `scripts/setup.sh all` or ./test.sh.
set -e
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh" quick
build="$root/build/linux"
echo "Building the programs into $build/bin"
cmake -S "$root" -B "$build" -G Ninja >/dev/null
ninja -C "$build" Rowsift Rowweave Linesift Lineweave manual >/dev/null
bin="$build/bin"
out="$root/build/sales.sorted.csv"
echo "Sorting samples/sales.csv:"
echo "  $bin/Rowsift samples/sales.csv build/sales.sorted.csv 'key(4)attr(D;Z)' 'key(3,20)' /H"
"$bin/Rowsift" "$root/samples/sales.csv" "$out" 'key(4)attr(D;Z)' 'key(3,20)' /H
echo "--- sorted (shown in UTF-8):"
iconv -f CP932 -t UTF-8 "$out" | tr -d '\r'
