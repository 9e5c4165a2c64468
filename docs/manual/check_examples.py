#!/usr/bin/env python3
"""Checks that the examples of the user manual show what the programs really print.

The chapters hold shell sessions: lines that begin with "$ " are commands, and what
they print is either written under them in the same block or shown in the "screen"
block that follows. This script makes the example files in an empty folder, runs
every command of the chapters named below with the built programs first on PATH
(standard error and standard output together, as a terminal shows them), and
compares what they print with the manual. Sorted data that goes to standard output
in code page 932 is compared as the manual shows it, converted to readable text. A result file that the text shows after
a given sentence is compared too (code page 932 shown as UTF-8, CR LF as one line
end). Dates and times are masked on both sides.

A command whose block has no output of its own and no screen block after it is run
for its effect only (it prepares files for the next ones).

Exits with status 1 and the differences when an example no longer matches.
"""

import argparse
import difflib
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

CHAPTERS = ["03-tutorial.md", "04-rowsift.md", "05-linesift.md", "07-rowweave.md",
            "08-lineweave.md", "13-troubleshooting.md", "14-recipes.md"]
# Result files that the text shows: (chapter, the sentence before the block, file).
RESULT_FILES = [
    ("03-tutorial.md", "の中身は次のとおりです", "sales_sorted.csv"),
    ("04-rowsift.md", "結果の `first_by_code.csv` は次のとおりです", "first_by_code.csv"),
    ("05-linesift.md", "結果の `orders_by_amount.txt` は次のとおりです", "orders_by_amount.txt"),
    ("07-rowweave.md", "結果の `all_sorted.csv` は次のとおりです", "all_sorted.csv"),
    ("08-lineweave.md", "結果の `all.log` は、日時の順に一つにまとまります", "all.log"),
]
# Files of the examples whose content the chapters show in a block after a sentence:
# (chapter, sentence, nth block after it, file name, encoding).
SHOWN_FILES = [
    ("05-linesift.md", "`orders.txt` (Shift_JIS) があるとします", 0, "orders.txt", "cp932"),
    ("07-rowweave.md", "リストファイル `branches.lst` に", 0, "branches.lst", "ascii"),
    ("08-lineweave.md", "行全体の順にソート済みです", 0, "day1.log", "ascii"),
    ("08-lineweave.md", "行全体の順にソート済みです", 1, "day2.log", "ascii"),
    ("08-lineweave.md", "リストファイル `logs.lst` に", 0, "logs.lst", "ascii"),
    ("13-troubleshooting.md", "1 行目が見出し) を使います", 0, "scores.csv", "cp932"),
    ("14-recipes.md", "次のファイル `visits.csv` (Shift_JIS) を例にします", 0, "visits.csv", "cp932"),
]
TIME = re.compile(r"\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}")


class Block:
    """A fenced code block of a chapter."""

    def __init__(self, start, lines, screen):
        self.start = start    # index of the line after the opening fence
        self.lines = lines    # the block's lines, without indentation
        self.screen = screen  # inside a "::: screen" division


def code_blocks(text):
    lines = text.splitlines()
    blocks = []
    i = 0
    previous = ""
    while i < len(lines):
        stripped = lines[i].strip()
        if stripped.startswith("```"):
            indent = len(lines[i]) - len(lines[i].lstrip())
            body = []
            i += 1
            while i < len(lines) and not lines[i].strip().startswith("```"):
                body.append(lines[i][indent:])
                i += 1
            blocks.append(Block(i - len(body), body, previous == "::: screen"))
        if stripped:
            previous = stripped
        i += 1
    return lines, blocks


def write_lines(path, lines, encoding):
    path.write_bytes("".join(line + "\r\n" for line in lines).encode(encoding))


def block_after(chapter_lines, blocks, sentence, nth=0):
    at = next((n for n, line in enumerate(chapter_lines) if sentence in line), None)
    if at is None:
        sys.exit(f"check_examples: the sentence {sentence!r} is gone from the manual")
    following = [b for b in blocks if b.start > at]
    return following[nth]


def make_fixtures(folder, source_root, chapters):
    shutil.copy(source_root / "samples" / "sales.csv", folder / "sales.csv")
    sales = (folder / "sales.csv").read_bytes()
    (folder / "wide.csv").write_bytes(b"\xff\xfe" + sales.decode("cp932").encode("utf-16-le"))
    body = sales.split(b"\n", 1)[1]
    (folder / "east.csv").write_bytes(body)
    write_lines(folder / "west.csv", [
        '2001,AB-00017,小林 誠,"30,000",3000.00,2026/11/02,',
        '2002,XC-00420,加藤 恵,"5,000",125.00,2026/11/04,',
        '2003,MK-10001,吉田 亮,"120,000",1200.00,2026/11/06,'], "cp932")
    write_lines(folder / "bad.lst", ["east_sorted.csv", "north_sorted.csv"], "ascii")
    write_lines(folder / "items.txt", ["A-100|ボールペン|120", "B-200|ノート|250",
                                       "A-050|消しゴム|80"], "cp932")
    generator = random.Random(1)
    with open(folder / "big.csv", "w", newline="") as big:
        for i in range(100000):
            code = "".join(generator.choice("ABCDEFGH") for _ in range(8))
            big.write("%d,%s,%d\r\n" % (i, code, generator.randint(1, 999999)))
    for chapter, sentence, nth, name, encoding in SHOWN_FILES:
        lines, blocks = chapters[chapter]
        write_lines(folder / name, block_after(lines, blocks, sentence, nth).lines, encoding)


STEP_MARK = "@@manual-example-step@@"


def run_session(commands, folder, bin_dir):
    """Runs the commands one after the other in one shell, as typed at a prompt (so
    that "echo $?" sees the status of the command before it); returns the lines that
    each printed."""
    env = dict(os.environ)
    env["PATH"] = str(bin_dir) + os.pathsep + env.get("PATH", "")
    env["TMP"] = str(folder / "work")
    script = "".join(f'status=$?; echo "{STEP_MARK}"; (exit $status); {command}\n'
                     for command in commands)
    result = subprocess.run(["sh", "-c", "{ " + script + "} 2>&1"], cwd=folder, env=env,
                            capture_output=True)
    lines = [decoded(line) for line in result.stdout.replace(b"\r\n", b"\n").splitlines()]
    outputs = []
    for line in lines:
        if line == STEP_MARK:
            outputs.append([])
        elif outputs:
            outputs[-1].append(line)
    return outputs


def decoded(line):
    """A line as the manual shows it: the programs' messages are UTF-8 on Linux, while
    sorted data on standard output is code page 932, shown converted."""
    try:
        return line.decode("utf-8")
    except UnicodeDecodeError:
        return line.decode("cp932", errors="replace")


def masked(lines):
    return [TIME.sub("<日時>", line) for line in lines]


def compare(what, expected, actual, problems):
    expected, actual = masked(expected), masked(actual)
    if expected != actual:
        diff = difflib.unified_diff(expected, actual, "manual", "programs", lineterm="")
        problems.append(f"{what}:\n    " + "\n    ".join(diff))


def transcript(block):
    """The commands of a block, each with the lines printed under it."""
    steps = []
    for line in block.lines:
        if line.startswith("$ "):
            steps.append((line[2:], []))
        elif steps:
            steps[-1][1].append(line)
    return steps


def check_chapter(name, lines, blocks, folder, bin_dir, problems):
    for index, block in enumerate(blocks):
        steps = transcript(block)
        if not steps:
            continue
        following = blocks[index + 1] if index + 1 < len(blocks) else None
        shown_below = following is not None and following.screen and not block.screen
        outputs = run_session([command for command, _ in steps], folder, bin_dir)
        if len(outputs) != len(steps):
            problems.append(f"{name}: the commands of the block at line {block.start} "
                            "did not all run")
            continue
        for number, ((command, printed), output) in enumerate(zip(steps, outputs)):
            if printed or block.screen:
                compare(f"{name}: $ {command}", printed, output, problems)
            elif shown_below and number == len(steps) - 1:
                compare(f"{name}: $ {command}", following.lines, output, problems)


def check_result_files(chapters, folder, problems):
    for chapter, sentence, name in RESULT_FILES:
        lines, blocks = chapters[chapter]
        expected = block_after(lines, blocks, sentence).lines
        path = folder / name
        if not path.is_file():
            problems.append(f"{chapter}: the examples made no {name}")
            continue
        actual = path.read_bytes().decode("cp932").replace("\r\n", "\n").splitlines()
        compare(f"{chapter}: the content of {name}", expected, actual, problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source-root", type=Path, required=True)
    parser.add_argument("--manual-dir", type=Path, required=True)
    parser.add_argument("--bin-dir", type=Path, required=True)
    args = parser.parse_args()

    chapters = {name: code_blocks((args.manual_dir / name).read_text(encoding="utf-8"))
                for name in CHAPTERS}
    problems = []
    with tempfile.TemporaryDirectory(prefix="manual-examples-") as work:
        folder = Path(work)
        (folder / "work").mkdir()
        make_fixtures(folder, args.source_root.resolve(), chapters)
        for name in CHAPTERS:
            lines, blocks = chapters[name]
            check_chapter(name, lines, blocks, folder, args.bin_dir.resolve(), problems)
        check_result_files(chapters, folder, problems)
    if problems:
        print("The manual's examples differ from what the programs print:", file=sys.stderr)
        print("\n".join(problems), file=sys.stderr)
        return 1
    print("check_examples: every example of the manual matches the programs")
    return 0


if __name__ == "__main__":
    sys.exit(main())
