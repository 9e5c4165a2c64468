#!/usr/bin/env python3
"""Makes the Japanese manual pages of the five programs from the usage manual.

Each program's section of docs/Zuva.doc.txt (the lines between two "@Program" lines)
becomes Program.1.gz: the section's first line gives the NAME line, its 【書式】 block
the SYNOPSIS, and the whole section is kept as preformatted text, so that the page
says exactly what the program prints when it is started without arguments. The
pages are compressed as Debian wants them (gzip -9, no file name, no time stamp).

Usage: make_manpages.py ZUVA_DOC_TXT OUTPUT_FOLDER VERSION
"""

import gzip
import sys
from pathlib import Path

PROGRAMS = ["Rowsift", "Rowweave", "Linesift", "Lineweave", "Siftguide"]
HEADING_OPEN, HEADING_CLOSE = "【", "】"


def section_of(text, program):
    """The lines between the two "@program" lines of the usage manual."""
    lines = text.splitlines()
    marks = [i for i, line in enumerate(lines) if line.strip() == "@" + program]
    if len(marks) != 2:
        raise SystemExit(f"make_manpages.py: no section @{program} in the usage manual")
    return lines[marks[0] + 1:marks[1]]


def roff_text(line):
    """One line of text as roff reads it literally."""
    line = line.replace("\\", "\\e")
    if line.startswith((".", "'")):
        line = "\\&" + line
    return line


def blocks_of(section):
    """(heading, lines) pairs: the 【...】 headings of a section and what follows each."""
    blocks, heading, body = [], None, []
    for line in section[1:]:
        if line.startswith(HEADING_OPEN) and HEADING_CLOSE in line:
            if heading is not None or any(body):
                blocks.append((heading, body))
            heading, body = line.strip()[1:-1], []
        else:
            body.append(line)
    blocks.append((heading, body))
    return blocks


def trim(lines):
    while lines and not lines[0].strip():
        lines = lines[1:]
    while lines and not lines[-1].strip():
        lines = lines[:-1]
    return lines


def manual_page(program, section, version):
    title = section[0].strip()
    summary = title.split("―", 1)[1].strip() if "―" in title else title
    out = [
        f'.TH {program.upper()} 1 "" "Tarnwick {version}" "Tarnwick"',
        ".SH 名前",
        f"{program} \\- {roff_text(summary)}",
    ]
    for heading, body in blocks_of(section):
        body = trim(body)
        if heading is None and not body:
            continue
        out.append(f".SH {roff_text(heading)}" if heading else ".SH 説明")
        out.append(".nf")
        out.extend(roff_text(line) for line in body)
        out.append(".fi")
    out += [".SH 関連項目", "ユーザーマニュアル /usr/share/doc/tarnwick/Tarnwick.pdf"]
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) != 4:
        raise SystemExit(__doc__)
    text = Path(sys.argv[1]).read_text(encoding="utf-8")
    folder = Path(sys.argv[2])
    folder.mkdir(parents=True, exist_ok=True)
    for program in PROGRAMS:
        page = manual_page(program, section_of(text, program), sys.argv[3])
        with open(folder / f"{program}.1.gz", "wb") as raw:
            with gzip.GzipFile(filename="", mode="wb", fileobj=raw, compresslevel=9,
                               mtime=0) as packed:
                packed.write(page.encode("utf-8"))


if __name__ == "__main__":
    main()
