#!/usr/bin/env python3
"""Checks the built user manual through the text of its pages (pdftotext).

- The pages are A4 and every font is embedded.
- The table of contents lists the troubleshooting, recipes, speed, quick reference and
  glossary chapters.
- The table of contents lists a chapter for each of the five programs, and the page
  it gives for the chapter is the page where the chapter begins: that page holds the
  chapter's heading, and the page before it belongs to another chapter.
- Each program's chapter holds the sections a reader looks for in it.
- No page ends with a section heading or a table's head row (with --manual-dir, which
  names the chapters' Markdown sources where the headings and table heads are read):
  a heading or a table head alone at the bottom of a page, its text on the next (a
  heading or head row that wrapped onto two lines counts too).

Exits with status 1 and what is wrong when anything is.
"""

import argparse
import re
import subprocess
import sys
from pathlib import Path

# Each program and words its chapter must hold (section titles).
PROGRAM_SECTIONS = {
    "Rowsift": ["書式", "オプション", "キー指定", "メモリと作業フォルダ", "標準出力モード",
                "ワイド文字モード", "終了コード"],
    "Linesift": ["書式", "オプション", "キー指定", "メモリと作業フォルダ", "標準出力モード",
                 "終了コード"],
    "Rowweave": ["書式", "オプション", "キー指定"],
    "Lineweave": ["書式", "オプション", "キー指定"],
    "Siftguide": ["CSV のページ", "TEXT のページ", "バージョン情報"],
}
# The chapters a reader turns to beside the programs' own.
READER_CHAPTERS = ["困ったときは", "使い方の例", "速く終わらせるには", "早見表", "用語集"]
A4_POINTS = (595.28, 841.89)
TOC_CHAPTER = re.compile(r"^\s*第(\d+)章\s+(.+?)\s*\.{3,}\s*(\d+)\s*$")
SECTION_HEADING = re.compile(r"^#{2,4}\s+(.+?)\s*(\{#[^}]*\})?\s*$")
TABLE_RULE = re.compile(r"^\|?\s*:?-{3,}")
SECTION_NUMBER = re.compile(r"^\d+(\.\d+)+")
MARKUP = re.compile(r"[`*]|<br>")


def run(command):
    result = subprocess.run(command, capture_output=True, text=True, encoding="utf-8")
    if result.returncode != 0:
        sys.exit(f"check_chapters: {' '.join(command)} failed:\n{result.stderr}")
    return result.stdout


def squeeze(text):
    return "".join(ch for ch in text if not ch.isspace())


def page_texts(pdf, layout):
    options = ["-layout"] if layout else []
    pages = run(["pdftotext", *options, "-enc", "UTF-8", pdf, "-"]).split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def check_pages(pdf, problems):
    info = run(["pdfinfo", pdf])
    size = re.search(r"Page size:\s+([\d.]+) x ([\d.]+) pts", info)
    if not size or any(abs(float(v) - a) > 1 for v, a in zip(size.groups(), A4_POINTS)):
        problems.append(f"the pages are not A4: {size.group(0) if size else 'no page size'}")
    fonts = run(["pdffonts", pdf]).splitlines()[2:]
    if not fonts:
        problems.append("the PDF has no fonts")
    for line in fonts:
        # Columns: name, type (may hold spaces), encoding, emb, sub, uni, object ID.
        fields = line.split()
        if len(fields) >= 6 and fields[-5] != "yes":
            problems.append(f"font not embedded: {fields[0]}")


def toc_chapters(layout_pages):
    """Chapters of the table of contents: number -> (title, page)."""
    chapters = {}
    for page in layout_pages[:8]:
        for line in page.splitlines():
            match = TOC_CHAPTER.match(line)
            if match:
                chapters[int(match.group(1))] = (match.group(2).strip(" ."), int(match.group(3)))
    return chapters


def check_chapters(pdf, problems):
    layout_pages = page_texts(pdf, layout=True)
    pages = [squeeze(p) for p in page_texts(pdf, layout=False)]
    chapters = toc_chapters(layout_pages)
    if not chapters:
        problems.append("no chapters found in the table of contents")
        return
    titles = [title for title, _ in chapters.values()]
    for title in READER_CHAPTERS:
        if title not in titles:
            problems.append(f"the table of contents has no chapter {title}")
    starts = sorted((page, number) for number, (_, page) in chapters.items())
    for program, sections in PROGRAM_SECTIONS.items():
        found = [(n, t, p) for n, (t, p) in chapters.items() if t.startswith(program + "：")]
        if not found:
            problems.append(f"the table of contents has no chapter for {program}")
            continue
        number, title, page = found[0]
        if not 1 <= page <= len(pages):
            problems.append(f"chapter {number} ({program}) points to page {page} of {len(pages)}")
            continue
        heading = squeeze(f"第{number}章{title}")
        if heading not in pages[page - 1]:
            problems.append(f"page {page} does not hold the heading of chapter {number}: {title}")
        if page >= 2 and squeeze(f"第{number}章") in pages[page - 2][:12]:
            problems.append(f"chapter {number} ({program}) already runs on page {page - 1}, "
                            f"before the page {page} that the table of contents gives")
        following = [p for p, _ in starts if p > page]
        end = following[0] - 1 if following else len(pages)
        body = "".join(pages[page - 1:end])
        for section in sections:
            if squeeze(section) not in body:
                problems.append(f"chapter {number} ({program}, pages {page}-{end}) "
                                f"has no section {section}")


def headings_and_table_heads(manual_dir):
    """The squeezed texts of every section heading and of every table's head row."""
    headings, heads = set(), set()
    for chapter in sorted(Path(manual_dir).glob("[0-9][0-9]-*.md")):
        lines = chapter.read_text(encoding="utf-8").splitlines()
        for i, line in enumerate(lines):
            match = SECTION_HEADING.match(line)
            if match:
                headings.add(squeeze(MARKUP.sub("", match.group(1))))
            if i > 0 and TABLE_RULE.match(line) and lines[i - 1].lstrip().startswith("|"):
                cells = [MARKUP.sub("", c) for c in lines[i - 1].strip().strip("|").split("|")]
                heads.add(squeeze("".join(cells)))
    return headings, heads


def last_lines(page, count):
    """The last lines of a page's text above its page number, at most count of them."""
    lines = [line for line in page.splitlines() if line.strip()]
    while lines and lines[-1].strip().isdigit():
        lines.pop()
    return lines[-count:]


def ends_with_heading(lines, headings):
    """The heading a page ends with, or None. A heading carries its section number
    (which tells it from a line of text that happens to say the same words), and a
    long one may have wrapped onto a second line."""
    for taken in (lines[-1:], lines[-2:]):
        if not taken or not SECTION_NUMBER.match(taken[0].strip()):
            continue
        text = squeeze(SECTION_NUMBER.sub("", taken[0].strip())) + squeeze("".join(taken[1:]))
        if text in headings:
            return " ".join(line.strip() for line in taken)
    return None


def ends_with_table_head(lines, heads):
    """The table head row a page ends with, or None. A head whose cells wrapped onto
    a second line shows their pieces interleaved, so two lines count as the head when
    they hold exactly its characters."""
    for taken in (lines[-1:], lines[-2:]):
        text = squeeze("".join(taken))
        if text and any(sorted(text) == sorted(head) for head in heads):
            return " ".join(line.strip() for line in taken)
    return None


def check_page_bottoms(pdf, manual_dir, problems):
    headings, heads = headings_and_table_heads(manual_dir)
    for number, page in enumerate(page_texts(pdf, layout=True), start=1):
        lines = last_lines(page, 2)
        heading = ends_with_heading(lines, headings)
        head = None if heading else ends_with_table_head(lines, heads)
        if heading:
            problems.append(f"page {number} ends with the heading {heading}")
        elif head:
            problems.append(f"page {number} ends with a table's head row: {head}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("pdf")
    parser.add_argument("--manual-dir", help="the chapters' Markdown sources")
    args = parser.parse_args()
    problems = []
    check_pages(args.pdf, problems)
    check_chapters(args.pdf, problems)
    if args.manual_dir:
        check_page_bottoms(args.pdf, args.manual_dir, problems)
    if problems:
        print(f"check_chapters: {args.pdf}:", file=sys.stderr)
        print("\n".join("  " + p for p in problems), file=sys.stderr)
        return 1
    print(f"check_chapters: {args.pdf}: A4, fonts embedded, a chapter for each program, "
          "no heading or table head alone at a page bottom")
    return 0


if __name__ == "__main__":
    sys.exit(main())
