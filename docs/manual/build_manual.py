#!/usr/bin/env python3
"""Builds the user manual Tarnwick.pdf from the Markdown chapters of this folder.

pandoc turns the chapters (NN-*.md, in the order of their numbers) into one HTML
page with a table of contents; WeasyPrint lays that page out on A4 with manual.css
and embeds the fonts. Pictures are looked up in the images folder. A picture that
does not exist yet is replaced by a visible placeholder box, so that the manual can
be built while the screenshots are still being made; with --require-images a
missing picture stops the build instead, naming every missing file.

The PDF is written to a temporary name beside the output and renamed over it when
complete, so a failed build never leaves a half-written manual behind.
"""

import argparse
import html
import os
import re
import subprocess
import sys
import tempfile
import unicodedata
from pathlib import Path

TITLE = "利用者マニュアル"
SUBTITLE = "大きな CSV ファイル・テキストファイルのソートとマージ"

IMG_TAG = re.compile(r'<img\s+src="([^"]+)"([^>]*)>')
CHAPTER_HEADING = re.compile(r'<h1\s+data-number="([^"]+)"([^>]*)>(.*?)</h1>', re.S)
CODE_BLOCK = re.compile(r"<pre([^>]*)>(.*?)</pre>", re.S)
# Columns of half-width characters that one line of a code block holds at the
# stylesheet's 8.4pt (the text width less the block's padding and borders, with a
# little to spare), and the smallest size a block is shrunk to.
CODE_COLUMNS = 104
CODE_POINTS = 8.4
CODE_SMALLEST_POINTS = 6.0


def chapter_files(source_dir):
    """The chapter files, in the order of their leading numbers."""
    files = sorted(source_dir.glob("[0-9][0-9]-*.md"))
    if not files:
        sys.exit(f"build_manual: no chapters (NN-*.md) in {source_dir}")
    return files


def referenced_pictures(chapters):
    """File names of the pictures the chapters show, in order of appearance."""
    names = []
    for chapter in chapters:
        for match in re.finditer(r"!\[[^\]]*\]\(([^)\s]+)", chapter.read_text(encoding="utf-8")):
            name = Path(match.group(1)).name
            if name not in names:
                names.append(name)
    return names


def run_pandoc(pandoc, chapters, source_dir, edition):
    command = [
        pandoc,
        "--from=markdown+east_asian_line_breaks",
        "--to=html5",
        f"--template={source_dir / 'template.html'}",
        "--toc",
        "--toc-depth=2",
        "--number-sections",
        # Every table takes the full width, its columns sized by the dashes of its
        # separator line.
        "--columns=10",
        "--wrap=none",
        "--metadata", f"title={TITLE}",
        "--metadata", f"pagetitle=Tarnwick {TITLE}",
        "--metadata", f"subtitle={SUBTITLE}",
        "--metadata", f"edition={edition}",
    ] + [str(c) for c in chapters]
    result = subprocess.run(command, capture_output=True, text=True, encoding="utf-8")
    if result.returncode != 0:
        sys.exit(f"build_manual: pandoc failed:\n{result.stderr}")
    if result.stderr.strip():
        sys.stderr.write(result.stderr)
    return result.stdout


def resolve_pictures(page, images_dir):
    """Points each picture at its file, or puts a placeholder box in its place.
    Returns the page and the names of the missing pictures."""
    missing = []

    def replace(match):
        name = Path(html.unescape(match.group(1))).name
        path = images_dir / name
        if path.is_file():
            return f'<img src="{path.resolve().as_uri()}"{match.group(2)}>'
        missing.append(name)
        return (
            '<div class="missing-picture">'
            f"画面写真 <code>{html.escape(name)}</code> はまだありません"
            "</div>"
        )

    return IMG_TAG.sub(replace, page), missing


def label_chapters(page):
    """Gives each chapter heading its plain title in data-title, for the running
    header of its pages ("第N章　title")."""

    def label(match):
        text = re.sub(r'<span\s+class="header-section-number">[^<]*</span>', "", match.group(3))
        title = html.unescape(re.sub(r"<[^>]+>", "", text)).strip()
        return (f'<h1 data-number="{match.group(1)}" data-title="{html.escape(title)}"'
                f"{match.group(2)}>{match.group(3)}</h1>")

    return CHAPTER_HEADING.sub(label, page)


def columns(word):
    """The width of a word in half-width columns (a full-width character takes two)."""
    return sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in word)


def shrink_code_blocks(page):
    """A code block whose longest line is wider than the text is set in a smaller size,
    just small enough for that line to fit unbroken, so that a long command is never
    cut inside a word (a copied command keeps its words whole). A line too long even
    at the smallest size wraps at spaces only (manual.css)."""

    def shrink(match):
        text = html.unescape(re.sub(r"<[^>]+>", "", match.group(2)))
        widest = max((columns(line) for line in text.split("\n")), default=0)
        if widest <= CODE_COLUMNS:
            return match.group(0)
        points = max(CODE_SMALLEST_POINTS, CODE_POINTS * CODE_COLUMNS / widest)
        fits = widest * points <= CODE_COLUMNS * CODE_POINTS + 0.01
        style = f"font-size: {points:.2f}pt" + ("; white-space: pre" if fits else "")
        return f'<pre{match.group(1)} style="{style}">{match.group(2)}</pre>'

    return CODE_BLOCK.sub(shrink, page)


def run_weasyprint(weasyprint, page_html, stylesheet, base_dir, output):
    output.parent.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="manual-", dir=output.parent) as work:
        page_path = Path(work) / "Tarnwick.html"
        page_path.write_text(page_html, encoding="utf-8")
        pdf_path = Path(work) / "Tarnwick.pdf"
        command = [
            weasyprint,
            "--encoding", "utf-8",
            "--base-url", str(base_dir),
            "--stylesheet", str(stylesheet),
            str(page_path),
            str(pdf_path),
        ]
        result = subprocess.run(command, capture_output=True, text=True, encoding="utf-8")
        # WeasyPrint reports CSS it ignores on standard error; any such line means the
        # stylesheet does not do what it says, so it fails the build.
        problems = [line for line in result.stderr.splitlines() if line.strip()]
        if result.returncode != 0 or problems or not pdf_path.is_file():
            sys.exit("build_manual: weasyprint failed:\n" + result.stderr)
        os.replace(pdf_path, output)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-dir", type=Path, required=True)
    parser.add_argument("--images-dir", type=Path, required=True)
    parser.add_argument("--output", type=Path, required=True)
    parser.add_argument("--html", type=Path, help="also keep the HTML page here")
    parser.add_argument("--edition", default="")
    parser.add_argument("--pandoc", default="pandoc", help="the pandoc program")
    parser.add_argument("--weasyprint", default="weasyprint", help="the weasyprint program")
    parser.add_argument("--require-images", action="store_true",
                        help="fail when a picture the chapters show is missing")
    args = parser.parse_args()

    chapters = chapter_files(args.source_dir)
    if args.require_images:
        absent = [n for n in referenced_pictures(chapters) if not (args.images_dir / n).is_file()]
        if absent:
            sys.exit("build_manual: the manual needs these pictures in "
                     f"{args.images_dir}, which are missing:\n  " + "\n  ".join(absent))

    page = run_pandoc(args.pandoc, chapters, args.source_dir, args.edition)
    page = label_chapters(page)
    page = shrink_code_blocks(page)
    page, missing = resolve_pictures(page, args.images_dir)
    for name in missing:
        print(f"build_manual: picture {name} is missing; a placeholder box stands in its place")
    if args.html:
        args.html.parent.mkdir(parents=True, exist_ok=True)
        args.html.write_text(page, encoding="utf-8")
    run_weasyprint(args.weasyprint, page, args.source_dir / "manual.css", args.source_dir,
                   args.output)


if __name__ == "__main__":
    main()
