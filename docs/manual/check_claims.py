#!/usr/bin/env python3
"""Checks that the options, defaults and limits of the manual's reference tables are
what the built programs do.

Two kinds of checks, both run against the programs in a temporary folder:

- Option spellings. Every spelling that an option table writes (the tables of the
  program chapters and the quick reference's table) is given to its program on a
  command that otherwise succeeds: it must end with status 0 and without the line
  that reports an unknown option. Where the quick reference marks an option as not
  available to a program ("－"), the program must report the spelling as unknown.
- Claims. Each claim names a sentence of a chapter that states a default or a limit
  (the sentence must still be there, so a claim cannot outlive its text) and a
  command whose exit status and settings or error lines show the claim.

Exits with status 1 and a line for each claim that does not hold.
"""

import argparse
import os
import random
import re
import subprocess
import sys
import tempfile
from dataclasses import dataclass, field
from pathlib import Path

UNKNOWN_OPTION = "は知らないオプションなので無視します"
PROGRAMS = ["Rowsift", "Linesift", "Rowweave", "Lineweave"]
SORTS = PROGRAMS[:2]
MERGES = PROGRAMS[2:]
# The option tables of the program chapters: chapter, the heading the table follows,
# and the programs it describes.
OPTION_TABLES = [
    ("04-rowsift.md", "## オプション", ["Rowsift"]),
    ("05-linesift.md", "## オプション", ["Linesift"]),
    ("06-merge.md", "## ワイド文字", MERGES),
    ("06-merge.md", "## キーの等しいレコード", MERGES),
    ("07-rowweave.md", "## オプション", ["Rowweave"]),
    ("08-lineweave.md", "## オプション", ["Lineweave"]),
]
QUICK_REFERENCE = ("16-quickref.md", "## オプション")
# The quick reference's columns of marks: the two sorts, the two merges.
QUICK_COLUMNS = [SORTS, MERGES]
SPELLING = re.compile(r"`([/-][A-Za-z0-9]+)((?: [^`]+)?)`")
# A fixture's name in a claim's words: {narrow} is the path of the file narrow.csv.
FIXTURE = re.compile(r"\{(\w+)\}")
# What each command line printed and its status, for commands that several checks run.
RESULTS = {}


def squeeze(text):
    return "".join(ch for ch in text if not ch.isspace())


@dataclass
class Claim:
    """A sentence of the manual and a run of a program that shows it."""
    chapter: str
    text: str
    program: str
    words: list          # the arguments; {name} stands for a fixture's path
    status: int          # the exit status as the program returns it (-1, 0 or 1)
    shows: list = field(default_factory=list)   # lines or parts of lines it prints
    hides: list = field(default_factory=list)   # texts it must not print
    makes: str = ""      # a file the run must leave


def keys(count, form):
    """A key text of count keys written in form, over the fields (columns) 1 to 3."""
    return "".join(form.format(n=n % 3 + 1) for n in range(count))


CLAIMS = [
    # Arguments and usage.
    Claim("04-rowsift.md", "引数が三つに満たないときは", "Rowsift",
          ["{narrow}", "out.csv"], -1, hides=["□開始 2"]),
    Claim("05-linesift.md", "引数が二つに満たないときは", "Linesift", ["{narrow}"], -1,
          hides=["□開始 2"]),
    Claim("06-merge.md", "引数が二つに満たないときは", "Rowweave", ["{list}"], -1),
    Claim("06-merge.md", "引数が二つに満たないときは", "Lineweave", ["{list}"], -1),
    Claim("04-rowsift.md", "`STDOUT` のように大文字を含むものは、普通のファイル名です", "Rowsift",
          ["{narrow}", "STDOUT", "key(1)"], 0, shows=["◇出力ファイル名は STDOUT です"],
          makes="STDOUT"),
    Claim("04-rowsift.md", "`./sales.csv` のような別の書き方", "Rowsift",
          ["{narrow}", "./narrow.csv", "key(1)"], -1, shows=["と出力ファイルが同じです"]),
    Claim("06-merge.md", "`stdout` と書くと、`stdout` という名前のファイルに", "Rowweave",
          ["{list}", "stdout", "(1)"], 0, makes="stdout"),
    Claim("06-merge.md", "空のリストファイル (0 バイト) は、空の出力ファイルになります (終了コード 0)",
          "Lineweave", ["{empty_list}", "empty_out.txt"], 0, makes="empty_out.txt"),
    # Memory.
    Claim("04-rowsift.md", "1～2000 で、1 MB は 1,000,000 バイトです", "Rowsift",
          ["{narrow}", "out.csv", "key(1)", "/M", "2000"], 0),
    Claim("04-rowsift.md", "1～2000 で、1 MB は 1,000,000 バイトです", "Rowsift",
          ["{narrow}", "out.csv", "key(1)", "/M", "2001"], -1,
          shows=['メモリの指定"2001"に誤りがあります']),
    Claim("12-limits.md", "1～2000 (MB、1 MB は 1,000,000 バイト)", "Linesift",
          ["{narrow}", "out.txt", "/M", "2001"], -1, shows=['メモリの指定"2001"に誤りがあります']),
    Claim("04-rowsift.md", "`1.5` と `1e3` は 1", "Rowsift",
          ["{big}", "out.csv", "key(2,8)", "/M", "1.5"], 0,
          shows=["◇ソート用のメモリを 1MB使用します(A)"]),
    Claim("04-rowsift.md", "`1.5` と `1e3` は 1", "Rowsift",
          ["{big}", "out.csv", "key(2,8)", "/M", "1e3"], 0,
          shows=["◇ソート用のメモリを 1MB使用します(A)"]),
    Claim("04-rowsift.md", "`1,000` は 1", "Rowsift",
          ["{big}", "out.csv", "key(2,8)", "/M", "1,000"], 0,
          shows=["◇ソート用のメモリを 1MB使用します(A)"]),
    Claim("04-rowsift.md", "`10abc` は 10", "Rowsift",
          ["{narrow}", "out.csv", "key(1)", "/M", "10abc"], 0),
] + [
    Claim("04-rowsift.md", "(`0`、`2001`、`abc`、`0x10` など)", "Rowsift",
          ["{narrow}", "out.csv", "key(1)", "/M", value], -1,
          shows=[f'メモリの指定"{value}"に誤りがあります'])
    for value in ["0", "2001", "abc", "0x10", "-5"]
] + [
    Claim("04-rowsift.md", "値が省略されたとき (最後の語であるときや、次の語が", "Rowsift",
          ["{narrow}", "out.csv", "key(1)"] + tail, 0, hides=["◆"])
    for tail in [["/M"], ["/M", "/I"], ["/T"]]
] + [
    Claim("04-rowsift.md", "`[<フォルダ>] はディレクトリではありません`のエラー", "Rowsift",
          ["{narrow}", "out.csv", "key(1)", "/T", "no_such_folder"], -1,
          shows=["[no_such_folder] はディレクトリではありません"]),
    # Threads.
] + [
    Claim(chapter, "ソートに使うスレッドの数 (1～64) です", program,
          ["{narrow}", "out.txt"] + key + ["/J", value], 0, hides=["◆"])
    for chapter, program, key in [("04-rowsift.md", "Rowsift", ["key(1)"]),
                                  ("05-linesift.md", "Linesift", [])]
    for value in ["1", "64"]
] + [
    Claim(chapter, "値が 1～64 でないときは", program,
          ["{narrow}", "out.txt"] + key + ["/J", value], -1,
          shows=[f'スレッド数の指定"{value}"に誤りがあります'])
    for chapter, program, key in [("04-rowsift.md", "Rowsift", ["key(1)"]),
                                  ("05-linesift.md", "Linesift", [])]
    for value in ["0", "65", "1.5"]
] + [
    # Keys of the CSV programs.
    Claim("04-rowsift.md", "長さを省くと 32 です", "Rowsift", ["{narrow}", "out.csv", "key(3)"], 0,
          shows=["項目 03 の先頭 32 バイトを文字として昇順で"]),
    Claim("12-limits.md", "どちらも 1～16384。長さを省くと 32。", "Rowsift",
          ["{narrow}", "out.csv", "key(16384,16384)"], 0,
          shows=["項目 16384 の先頭 16384 バイトを"]),
] + [
    Claim("12-limits.md", "どちらも 1～16384。長さを省くと 32。", program,
          [source, "out.csv", key], -1)
    for program, source, key in [
        ("Rowsift", "{narrow}", "key(16385)"), ("Rowsift", "{narrow}", "key(1,16385)"),
        ("Rowsift", "{narrow}", "key(0)"), ("Rowweave", "{list}", "(16385)"),
        ("Rowweave", "{list}", "(1,16385)")]
] + [
    Claim("07-rowweave.md", "キー指定は必ず必要です。ないときは「マージキーの指定がありません」",
          "Rowweave", ["{list}", "out.csv"], -1, shows=["マージキーの指定がありません"]),
    Claim("07-rowweave.md", "`attr(...)` の形は誤りになります", "Rowweave",
          ["{list}", "out.csv", "key(1)attr(D)"], -1, shows=["の指定に誤りがあります"]),
    Claim("04-rowsift.md", "(`attr(;I)` は誤りです)", "Rowsift",
          ["{narrow}", "out.csv", "key(1)attr(;I)"], -1, shows=["の指定に誤りがあります"]),
    Claim("12-limits.md", "`S` `String` `I` `Integer` `Z` だけ", "Rowsift",
          ["{narrow}", "out.csv", "key(1)attr(A;String)key(2)attr(D;Integer)key(3)attr(A;Z)"], 0),
    Claim("12-limits.md", "`S` `String` `I` `Integer` `Z` だけ", "Rowsift",
          ["{narrow}", "out.csv", "key(1)attr(A;X)"], -1),
    # Keys of the text programs.
    Claim("05-linesift.md", "キー指定は省略できます", "Linesift", ["{narrow}", "out.txt"], 0,
          shows=["◇行全体を昇順にソート対象にします"]),
    Claim("12-limits.md", "どちらも 1～65536。長さは省けません。", "Linesift",
          ["{narrow}", "out.txt", "key(65536,65536)"], 0,
          shows=["65536 カラム目から 65536 バイトを"]),
    Claim("12-limits.md", "どちらも 1～65536。長さは省けません。", "Linesift",
          ["{narrow}", "out.txt", "key(65537,1)"], -1),
    Claim("12-limits.md", "どちらも 1～65536。長さは省けません。", "Linesift",
          ["{narrow}", "out.txt", "key(1,65537)"], -1),
    Claim("12-limits.md", "どちらも 1～65536。長さは省けません。", "Linesift",
          ["{narrow}", "out.txt", "key(1)"], -1, shows=["比較する長さが指定されていません"]),
    Claim("12-limits.md", "どちらも 1～65536。長さは省けません。", "Lineweave",
          ["{list}", "out.txt", "(1)"], -1, shows=["比較する長さが指定されていません"]),
] + [
    # The number of keys, in all four programs.
    Claim("12-limits.md", "一つのコマンドに 256 個まで。257 個目はキー指定の誤りになります", program,
          [source, "out.txt", keys(count, form)], 0 if count == 256 else -1)
    for program, source, form in [
        ("Rowsift", "{narrow}", "key({n})"), ("Linesift", "{narrow}", "key({n},1)"),
        ("Rowweave", "{list}", "({n})"), ("Lineweave", "{list}", "({n},1)")]
    for count in [256, 257]
] + [
    # Records.
    Claim("12-limits.md", "65,535 バイト (ワイド文字では 65,535 文字) まで", program,
          [f"{{line_{length}}}", "out.txt"] + key, 0 if length == 65535 else 1,
          shows=[] if length == 65535 else ["最大レコード長[65535]を越えています"])
    for program, key in [("Rowsift", ["key(1)"]), ("Linesift", [])]
    for length in [65535, 65536]
] + [
    Claim("12-limits.md", "65,535 バイト (ワイド文字では 65,535 文字) まで", "Rowsift",
          [f"{{wide_line_{length}}}", "out.txt", "key(1)"], 0 if length == 65535 else 1,
          shows=[] if length == 65535 else ["最大レコード長[65535]を越えています"])
    for length in [65535, 65536]
] + [
    # Wide mode and the merges.
    Claim("04-rowsift.md", "「◇大文字・小文字の区別をします(/Iオプションは無効)」と表示されます", "Rowsift",
          ["{wide}", "out.csv", "key(1)", "/I"], 0,
          shows=["◇ワイド文字を扱います", "◇大文字・小文字の区別をします(/Iオプションは無効)"]),
    Claim("12-limits.md", "上限はありません (リストファイルの行の数)。256 個を超えるときは", "Rowweave",
          ["{list_257}", "merged_257.csv", "(1)"], 0, makes="merged_257.csv"),
    Claim("06-merge.md", "前に並ぶべきレコードがあると、そこでマージをやめて", "Rowweave",
          ["{unsorted_list}", "out.csv", "(1)"], 1,
          shows=['"unsorted.csv"の 2 番目のレコードが並び順になっていません']),
    Claim("07-rowweave.md", "`/M 500` や `/T フォルダ` を", "Rowweave",
          ["{list}", "out.csv", "(1)", "/M", "500"], 0,
          shows=['◇"/M"は知らないオプションなので無視します']),
    Claim("08-lineweave.md", "キーを省いてこれらだけを書くと、`開始カラムが指定されていません`のエラー",
          "Lineweave", ["{list}", "out.txt", "/M", "500"], -1,
          shows=["開始カラムが指定されていません"]),
    # Words that look like options.
] + [
    Claim(chapter, "(`/Hedaer` のような書き間違いや、空白を入れ忘れた `/M500`)", program,
          ["{narrow}", "out.txt"] + key + [word], 0,
          shows=[f'◇"{word}"は知らないオプションなので無視します'])
    for chapter, program, key in [("04-rowsift.md", "Rowsift", ["key(1)"]),
                                  ("05-linesift.md", "Linesift", [])]
    for word in ["/Hedaer", "/M500"]
] + [
    Claim("04-rowsift.md", "ワイド文字では働きません", "Rowsift",
          ["{wide}", "out.csv", "key(1)", "/UTF8"], 0,
          shows=["◇ワイド文字を扱うので/UTF8オプションは無効です"]),
]


def write_fixtures(folder):
    """The files that the checks' commands name: {name} -> path."""
    paths = {}

    def put(name, data):
        (folder / name).write_bytes(data)
        paths[name.split(".")[0]] = str(folder / name)

    put("narrow.csv", b"b,2,y\r\na,1,x\r\nc,3,z\r\n")
    put("wide.csv", b"\xff\xfe" + "b,2\r\na,1\r\n".encode("utf-16-le"))
    put("sorted.csv", b"a,1\r\nb,2\r\n")
    put("unsorted.csv", b"b,2\r\na,1\r\n")
    put("list.lst", b"sorted.csv\r\n")
    put("empty_list.lst", b"")
    put("unsorted_list.lst", b"unsorted.csv\r\n")
    for length in (65535, 65536):
        put(f"line_{length}.txt", b"a" * length + b"\r\n")
        put(f"wide_line_{length}.txt", b"\xff\xfe" + ("a" * length + "\r\n").encode("utf-16-le"))
    names = []
    for n in range(257):
        (folder / f"part{n:03}.csv").write_bytes(b"%03d\r\n" % n)
        names.append(f"part{n:03}.csv")
    put("list_257.lst", "".join(name + "\r\n" for name in names).encode("ascii"))
    generator = random.Random(1)
    put("big.csv", "".join("%d,%s\r\n" % (i, "".join(generator.choice("ABCDEFGH") for _ in range(8)))
                           for i in range(150000)).encode("ascii"))
    (folder / "work").mkdir()
    paths["work"] = str(folder / "work")
    return paths


def run(program, words, folder, bin_dir):
    """Runs a program once for each command line (the option tables overlap)."""
    command = (program, *words)
    if command not in RESULTS:
        RESULTS[command] = run_once(program, words, folder, bin_dir)
    return RESULTS[command]


def run_once(program, words, folder, bin_dir):
    env = dict(os.environ)
    env["TMP"] = str(folder / "work")
    env.pop("TARNWICK_THREADS", None)
    result = subprocess.run([str(bin_dir / program)] + words, cwd=folder, env=env,
                            capture_output=True)
    text = (result.stdout + result.stderr).decode("utf-8", errors="replace")
    return result.returncode, text


def excerpt(text):
    """The first lines of what a program printed, for a problem's report."""
    return "\n    ".join(text.strip().splitlines()[:4])


def check_claim(claim, texts, paths, folder, bin_dir, problems):
    where = f"{claim.chapter}: {claim.text}"
    if squeeze(claim.text) not in texts[claim.chapter]:
        problems.append(f"{where}: the sentence is gone from the chapter")
        return
    words = [FIXTURE.sub(lambda m: paths.get(m.group(1), m.group(0)), word)
             for word in claim.words]
    status, text = run(claim.program, words, folder, bin_dir)
    command = " ".join([claim.program] + claim.words)
    if status != claim.status & 0xFF:
        problems.append(f"{where}: {command} ended with {status}, not {claim.status & 0xFF}\n"
                        f"    {excerpt(text)}")
    for line in claim.shows:
        if line not in text:
            problems.append(f"{where}: {command} did not print {line}\n    {excerpt(text)}")
    for line in claim.hides:
        if line in text:
            problems.append(f"{where}: {command} printed {line}\n    {excerpt(text)}")
    if claim.makes and not (folder / claim.makes).is_file():
        problems.append(f"{where}: {command} made no {claim.makes}")


def table_after(text, heading):
    """The rows of the first table after a heading, as lists of cells."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(heading)), None)
    if start is None:
        return None
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("#"):
            break
        if line.startswith("|"):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
        elif rows:
            break
    return rows[2:] if rows else None  # without the head row and the rule below it


def spellings(cell):
    """The option words a cell writes, each with a value word when it takes one."""
    # A key separator such as `{|}` would split the cell; option cells hold none.
    found = []
    for word, value in SPELLING.findall(cell.replace("<br>", " ")):
        found.append((word, value.strip()))
    return found


def option_command(program, word, value, paths):
    """A command of the program that succeeds, with the option word (and a value)."""
    values = {"数値": "2", "フォルダ": paths["work"], "ファイル": "counts.txt",
              "名前": "shown.txt"}
    option = [word] + ([values[value]] if value else [])
    wide = word.lower().lstrip("/-") in ("w", "wide")
    if program in SORTS:
        source = paths["wide"] if wide else paths["narrow"]
        key = ["key(1)"] if program == "Rowsift" else []
        return [source, "out.txt"] + key + option
    key = ["(1)"] if program == "Rowweave" else []
    return [paths["empty_list"], "out.txt"] + key + option


def check_option(program, word, value, accepted, where, paths, folder, bin_dir, problems):
    # A word that is no option of the program takes no value either: it is given alone.
    value = value if accepted else ""
    status, text = run(program, option_command(program, word, value, paths), folder, bin_dir)
    unknown = UNKNOWN_OPTION in text
    spelled = f"{program} {word}{' ' + value if value else ''}"
    if accepted and (status != 0 or unknown):
        problems.append(f"{where}: {spelled} is not accepted (status {status})\n    {excerpt(text)}")
    elif not accepted and (status != 0 or not unknown):
        problems.append(f"{where}: {spelled} is not reported as an unknown option "
                        f"(status {status})\n    {excerpt(text)}")


def dash_form(word):
    return "-" + word[1:] if word.startswith("/") else word


def check_option_tables(manual_dir, paths, folder, bin_dir, problems):
    for chapter, heading, programs in OPTION_TABLES:
        rows = table_after((manual_dir / chapter).read_text(encoding="utf-8"), heading)
        if not rows:
            problems.append(f"{chapter}: no option table after {heading}")
            continue
        for row in rows:
            for word, value in spellings(row[1]):
                for program in programs:
                    check_option(program, word, value, True, f"{chapter} {heading}", paths,
                                 folder, bin_dir, problems)


def quick_reference_rows(manual_dir, problems):
    """The quick reference's option rows: (spellings cell, [(program, accepted)])."""
    chapter, heading = QUICK_REFERENCE
    rows = table_after((manual_dir / chapter).read_text(encoding="utf-8"), heading)
    if not rows:
        problems.append(f"{chapter}: no option table after {heading}")
        return []
    marked = []
    for row in rows:
        marks = row[2:]
        if len(marks) != len(QUICK_COLUMNS) or any(m not in ("○", "－") for m in marks):
            problems.append(f"{chapter}: the row {row[0]} does not mark each column ○ or －")
            continue
        programs = [(program, mark == "○")
                    for programs, mark in zip(QUICK_COLUMNS, marks) for program in programs]
        marked.append((row[0], programs))
    return marked


def check_quick_reference(manual_dir, paths, folder, bin_dir, problems):
    where = QUICK_REFERENCE[0]
    for cell, programs in quick_reference_rows(manual_dir, problems):
        for word, value in spellings(cell):
            # The row's spellings and their "-" forms, which the chapter says are the same.
            for form in {word, dash_form(word)}:
                for program, accepted in programs:
                    check_option(program, form, value, accepted, f"{where} {cell}", paths,
                                 folder, bin_dir, problems)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--manual-dir", type=Path, required=True)
    parser.add_argument("--bin-dir", type=Path, required=True)
    args = parser.parse_args()
    manual_dir, bin_dir = args.manual_dir.resolve(), args.bin_dir.resolve()
    texts = {path.name: squeeze(path.read_text(encoding="utf-8"))
             for path in manual_dir.glob("[0-9][0-9]-*.md")}
    problems = []
    with tempfile.TemporaryDirectory(prefix="manual-claims-") as work:
        folder = Path(work)
        paths = write_fixtures(folder)
        check_option_tables(manual_dir, paths, folder, bin_dir, problems)
        check_quick_reference(manual_dir, paths, folder, bin_dir, problems)
        for claim in CLAIMS:
            check_claim(claim, texts, paths, folder, bin_dir, problems)
    if problems:
        print("The manual's reference tables differ from the programs:", file=sys.stderr)
        print("\n".join(problems), file=sys.stderr)
        return 1
    print(f"check_claims: the option tables and {len(CLAIMS)} claims of the manual hold")
    return 0


if __name__ == "__main__":
    sys.exit(main())
