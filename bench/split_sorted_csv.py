#!/usr/bin/env python3
"""Splits a CSV file into K sorted inputs for the Rowweave benchmark.

Records are read as the CSV programs read them (a line feed ends a record unless a
quoted field is open), dealt out to the K outputs in turn, and each output is sorted
by the bytes of one field (unsigned, as a string key compares them), so that the
merge switches inputs at almost every record. Writes PREFIX.000 ... and a list file
PREFIX.def naming them.

usage: split_sorted_csv.py INPUT K PREFIX FIELD
"""
import os
import sys


def records(data):
    start = 0
    quotes = 0
    at = 0
    size = len(data)
    while at < size:
        lf = data.find(b"\n", at)
        if lf < 0:
            lf = size
        quotes += data.count(b'"', at, lf)
        at = lf + 1
        if quotes % 2 == 0:
            yield data[start:lf + 1]
            start = at
            quotes = 0
    if start < size:
        yield data[start:]


def field(record, number):
    """The raw bytes of field `number` (from 1), quotes kept; empty when missing."""
    quoted = False
    current = 1
    begin = 0
    for i, byte in enumerate(record):
        if byte == 0x22:
            quoted = not quoted
        elif byte == 0x2C and not quoted:
            if current == number:
                return record[begin:i]
            current += 1
            begin = i + 1
    if current == number:
        return record[begin:].rstrip(b"\r\n")
    return b""


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    source, count, prefix, number = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
    with open(source, "rb") as f:
        data = f.read()
    parts = [[] for _ in range(count)]
    for i, record in enumerate(records(data)):
        parts[i % count].append(record)
    names = []
    for n, part in enumerate(parts):
        part.sort(key=lambda r: field(r, number).strip(b" "))
        name = "{}.{:03d}".format(prefix, n)
        with open(name, "wb") as out:
            out.write(b"".join(part))
        names.append(os.path.abspath(name))
    with open(prefix + ".def", "wb") as out:
        out.write("".join(n + "\r\n" for n in names).encode())


if __name__ == "__main__":
    main()
