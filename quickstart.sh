#!/bin/sh
# Quick start: sets up the machine, builds the Linux programs and sorts the bundled
# Shift_JIS sample by amount (field 4, a number with thousands separators),
# descending, then by customer name, keeping its header row on top (/H). The result
# is shown converted to UTF-8.
set -e
root="$(cd "$(dirname "$0")" && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" linux >/dev/null
bin="$root/build/linux/bin"
out="$root/build/sales.sorted.csv"
"$bin/Rowsift" "$root/samples/sales.csv" "$out" 'key(4)attr(D;Z)' 'key(3,20)' /H
echo "--- sorted (shown in UTF-8):"
iconv -f CP932 -t UTF-8 "$out" | tr -d '\r'
