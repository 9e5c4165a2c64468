#!/usr/bin/env python3
"""Checks that the user manual lists every message the programs can show.

Every string literal that holds a non-ASCII character in the programs' C++ sources
(the .cpp and .h files of common/, sortcore/, rowsift/, linesift/, merge/ and
siftguide/, test files left out) is a text the user can see: the Japanese messages,
settings lines and stamps of the console programs and the wizard's message boxes.
Literals that the compiler joins ("abc" "def") are joined first, escapes are
decoded, and printf conversions (%s, %02d, %c, ...) stand for any text.

- A literal of the programs' logic must appear in one cell of a table of the
  messages chapter (10-messages.md), where its placeholders may be written as
  <ファイル名> or nn. White space does not count, so a message may be split over
  lines of a cell with <br>.
- A literal of a wizard front end (a subfolder of siftguide/, such as its Win32 or
  Qt windows) is a screen text: it must appear in the wizard's chapter or in the
  messages chapter, without the "&" that marks an access key.

Only literals whose non-ASCII characters are written as they read count: bytes given
as escapes ("\xE3\x83\xBB") are conversion data, not texts for the user.
- With --pdf, the longest fixed piece of every literal must also appear in the text
  of the built PDF, so that the table reached the document.

Exits with status 1 and the list of what is missing when anything is.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

SOURCE_DIRS = ["common", "sortcore", "rowsift", "linesift", "merge", "siftguide"]
SOURCE_SUFFIXES = {".cpp", ".h"}
MESSAGES_CHAPTER = "10-messages.md"
WIZARD_CHAPTER = "09-siftguide.md"

# A printf conversion of the programs' formats.
CONVERSION = re.compile(r"%[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXcsfeEgGp]")
# A string literal with its optional encoding prefix; raw strings are handled apart.
STRING_START = re.compile(r'(?:u8|u|U|L)?"')
RAW_START = re.compile(r'(?:u8|u|U|L)?R"([^(\s]*)\(')
ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "0": "\0", "\\": "\\", '"': '"', "'": "'",
           "a": "\a", "b": "\b", "f": "\f", "v": "\v", "?": "?"}


def is_test_file(path):
    name = path.name.lower()
    return "test" in name or name.startswith("fake")


def source_files(root):
    for folder in SOURCE_DIRS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix in SOURCE_SUFFIXES and path.is_file() and not is_test_file(path):
                yield path


def is_front_end(root, path):
    """A file in a subfolder of siftguide/: a window front end of the wizard."""
    relative = path.relative_to(root).parts
    return relative[0] == "siftguide" and len(relative) > 2


def decode_escapes(body):
    out = []
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\" or i + 1 >= len(body):
            out.append(c)
            i += 1
            continue
        e = body[i + 1]
        if e in "uU":
            width = 4 if e == "u" else 8
            out.append(chr(int(body[i + 2:i + 2 + width], 16)))
            i += 2 + width
        elif e == "x":
            m = re.match(r"[0-9A-Fa-f]+", body[i + 2:])
            out.append(chr(int(m.group(0), 16)))
            i += 2 + len(m.group(0))
        elif e in "01234567":
            m = re.match(r"[0-7]{1,3}", body[i + 1:])
            out.append(chr(int(m.group(0), 8)))
            i += 1 + len(m.group(0))
        else:
            out.append(ESCAPES.get(e, e))
            i += 2
    return "".join(out)


def string_literals(text):
    """The string literals of a C++ source, adjacent ones joined: (value, line, and
    whether non-ASCII characters are written in it as they are)."""
    literals = []
    pending = None  # [value, line] of the literal being joined
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
            continue
        if text.startswith("/*", i):
            end = text.find("*/", i + 2)
            i = n if end < 0 else end + 2
            continue
        if c.isspace():
            i += 1
            continue
        raw = RAW_START.match(text, i)
        plain = None if raw else STRING_START.match(text, i)
        ident_before = i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_")
        if (raw or plain) and not ident_before:
            line = text.count("\n", 0, i) + 1
            if raw:
                closing = ")" + raw.group(1) + '"'
                end = text.find(closing, raw.end())
                body = text[raw.end():end]
                value = body
                i = end + len(closing)
            else:
                j = plain.end()
                while text[j] != '"':
                    j += 2 if text[j] == "\\" else 1
                body = text[plain.end():j]
                value = decode_escapes(body)
                i = j + 1
            direct = not body.isascii()
            if pending is None:
                pending = [value, line, direct]
            else:
                pending[0] += value
                pending[2] = pending[2] or direct
            continue
        if pending is not None:
            literals.append(tuple(pending))
            pending = None
        if c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        i += 1
    if pending is not None:
        literals.append(tuple(pending))
    return literals


def without_accelerators(label):
    """A screen text as shown: "&A" marks the underlined access key A, "&&" is "&"."""
    return re.sub(r"&(&?)", r"\1", label)


def squeeze(text):
    """Text without white space (ideographic spaces included)."""
    return "".join(ch for ch in text if not ch.isspace())


def fixed_pieces(message):
    """The parts of a message between its printf conversions, without white space."""
    pieces = CONVERSION.split(message)
    return [squeeze(p.replace("%%", "%")) for p in pieces]


def message_pattern(message):
    pieces = fixed_pieces(message)
    return re.compile(".+?".join(re.escape(p) for p in pieces), re.S)


def markdown_cells(chapter_text):
    """The cells of the chapter's tables, as plain text without white space."""
    cells = []
    for line in chapter_text.splitlines():
        line = line.strip()
        if not line.startswith("|") or set(line) <= set("|-: "):
            continue
        row = line.replace("\\|", "\0")
        for cell in row.strip("|").split("|"):
            cell = cell.replace("\0", "|").replace("<br>", "").replace("`", "")
            cells.append(squeeze(cell))
    return cells


def plain_markdown(text):
    return squeeze(text.replace("`", "").replace("<br>", "").replace("\\|", "|"))


def pdf_text(pdf):
    result = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", str(pdf), "-"],
                            capture_output=True, text=True, encoding="utf-8")
    if result.returncode != 0:
        sys.exit(f"check_messages: pdftotext failed on {pdf}:\n{result.stderr}")
    return squeeze(result.stdout)


def describe(path, root, line, message):
    shown = message.replace("\n", "\\n")
    return f"  {path.relative_to(root)}:{line}: {shown}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-root", type=Path, required=True)
    parser.add_argument("--manual-dir", type=Path, required=True)
    parser.add_argument("--pdf", type=Path, help="the built manual, to find the messages in")
    args = parser.parse_args()

    root = args.source_root.resolve()
    messages_md = (args.manual_dir / MESSAGES_CHAPTER).read_text(encoding="utf-8")
    wizard_md = (args.manual_dir / WIZARD_CHAPTER).read_text(encoding="utf-8")
    table_cells = markdown_cells(messages_md)
    screen_text = plain_markdown(wizard_md) + "\0" + plain_markdown(messages_md)
    document = pdf_text(args.pdf) if args.pdf else None

    checked = 0
    missing_table, missing_screen, missing_pdf = [], [], []
    for path in source_files(root):
        text = path.read_text(encoding="utf-8")
        front_end = is_front_end(root, path)
        for message, line, direct in string_literals(text):
            # A text for the user is written as it reads; bytes given as escapes
            # (conversion tables and the like) are data, not messages.
            if not direct or not squeeze(message):
                continue
            checked += 1
            if front_end:
                message = without_accelerators(message)
            pattern = message_pattern(message)
            if front_end:
                if not pattern.search(screen_text):
                    missing_screen.append(describe(path, root, line, message))
            elif not any(pattern.search(cell) for cell in table_cells):
                missing_table.append(describe(path, root, line, message))
            if document is not None:
                longest = max(fixed_pieces(message), key=len)
                if longest not in document:
                    missing_pdf.append(describe(path, root, line, message))

    failed = False
    if checked == 0:
        print("check_messages: no message literals found in the sources", file=sys.stderr)
        failed = True
    if missing_table:
        print(f"Messages missing from the table of {MESSAGES_CHAPTER}:", file=sys.stderr)
        print("\n".join(missing_table), file=sys.stderr)
        failed = True
    if missing_screen:
        print(f"Wizard screen texts missing from {WIZARD_CHAPTER} and {MESSAGES_CHAPTER}:",
              file=sys.stderr)
        print("\n".join(missing_screen), file=sys.stderr)
        failed = True
    if missing_pdf:
        print(f"Messages missing from the text of {args.pdf}:", file=sys.stderr)
        print("\n".join(missing_pdf), file=sys.stderr)
        failed = True
    if failed:
        return 1
    where = " and in the PDF" if document is not None else ""
    print(f"check_messages: all {checked} message literals are in the manual{where}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
