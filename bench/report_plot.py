#!/usr/bin/env python3
"""Draws the benchmark plot and writes docs/benchmarks.md from the measurements of
bench/report_measure.py.

usage: report_plot.py MEASURED_JSON RESULTS_4GB_JSON DOCS_DIR DATE MACHINE_NOTE

RESULTS_4GB_JSON holds the last measurement of the 4 GB sort (it is taken only when
asked for, since it takes long); the sections of docs/benchmarks.md that were measured
by hand with bench/compare_builds.sh (their headings are in KEPT_SECTIONS) are carried
over from the file as it stands.
"""
import json
import math
import re
import sys
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SWEEP = [
    ("rowsift", "Rowsift key(2,8)", "o-"),
    ("rowsift_key2", "Rowsift key(2)", "o--"),
    ("linesift", "Linesift (whole lines)", "s-"),
    ("sort1", "GNU sort -k2,2 --parallel=1", "v--"),
    ("sort2", "GNU sort -k2,2 --parallel=2 -S 50%", "^--"),
    ("dd", "dd bs=4M", "x:"),
]
KEPT_SECTIONS = [
    "## The cost of the stable order",
    "## The merge's loser tree",
    "## Sorting out of a view of the input",
    "## The radix sort of Rowsift's rows",
    "## Keys that the sort key holds",
    "## Writing the merge's output behind",
    "## Where the time goes",
]
NAN = float("nan")


def draw(points, png):
    fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
    for name, label, style in SWEEP:
        mine = sorted((p["size"], p["wall"]) for p in points if p["name"] == name)
        if mine:
            ax.plot([p[0] for p in mine], [p[1] for p in mine], style, label=label)
    ax.set_xlabel("input size (MB)")
    ax.set_ylabel("wall time (s)")
    ax.set_title("Sorting a Shift_JIS CSV file: time against size")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    png.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(png)


def exponent(s0, t0, s1, t1):
    """k of time ~ size^k through two points."""
    if t0 <= 0 or t1 <= 0 or s0 == s1:
        return NAN
    return math.log(t1 / t0) / math.log(s1 / s0)


def growth_lines(points):
    lines = []
    for name, label, _ in SWEEP:
        mine = sorted((p["size"], p["wall"]) for p in points if p["name"] == name)
        if len(mine) < 2:
            continue
        k = exponent(mine[0][0], mine[0][1], mine[-1][0], mine[-1][1])
        per_mb = ", ".join(f"{s} MB {1000 * t / s:.1f} ms/MB" for s, t in mine)
        lines.append(f"| {label} | {k:.2f} | {per_mb} |")
    return lines


def kept_sections(old_text):
    """The hand-measured sections of the old file, verbatim, in their order."""
    kept = []
    for heading in KEPT_SECTIONS:
        start = old_text.find(heading)
        if start < 0:
            continue
        end = old_text.find("\n## ", start + 1)
        kept.append(old_text[start:end if end >= 0 else len(old_text)].rstrip("\n"))
    return kept


def stable_cost(old_text):
    """The instructions ratio of rs_str and ls_whole from the stable-order section."""
    found = {}
    for case in ("rs_str", "ls_whole"):
        match = re.search(r"^\| %s \|[^|]*\| ([0-9.]+) \|" % case, old_text, re.M)
        if match:
            found[case] = float(match.group(1))
    return found


def fmt(value, digits=2):
    return "—" if value is None or value != value else f"{value:.{digits}f}"


def goal_table(rows, ext, stable):
    def r(name):
        return rows[name]["ratio"] if name in rows else NAN

    duck = (fmt(r("duckdb")) if rows.get("duckdb_available")
            else "not measured: DuckDB is not installable here")
    if ext:
        peak_mb = ext["rowsift_peak_kb"] / 1024
        line = ext.get("memory_line_mb") or NAN
        ext_text = (f"{fmt(ext['ratio'])}; peak {peak_mb:.0f} MB = {peak_mb / line:.2f} × the "
                    f"memory line ({line} MB) (measured {ext['date']}, one pair)")
    else:
        ext_text = "not measured yet (REPORT_4GB=1)"
    if stable:
        stable_text = (f"{100 * (stable.get('rs_str', NAN) - 1):.1f} % Rowsift key(2,8), "
                       f"{100 * (stable.get('ls_whole', NAN) - 1):.1f} % Linesift whole lines "
                       "(instructions; see the stable-order section)")
    else:
        stable_text = "see the stable-order section"
    return [
        "| what (200 MB unless said) | before this round | measured | goal |",
        "|---|---|---|---|",
        f"| Rowsift one chunk `key(2,8)` vs `dd bs=4M` of the same file | 6.9 | {fmt(r('dd'))} | ≤ 4 |",
        "| Rowsift one chunk vs GNU sort `--parallel=1`: `key(2)` (no length), `key(2,8)`, "
        f"number key (short records, field 3) | 0.32 / 0.19 / 0.25 | {fmt(r('key2'))} / "
        f"{fmt(r('key28'))} / {fmt(r('number'))} | ≤ 0.10 each |",
        f"| Rowsift `key(1)` vs DuckDB on 2 threads, same file as UTF-8 | 0.25 | {duck} | ≤ 0.12 |",
        f"| Rowsift peak memory / input, one chunk | 1.31 | {fmt(rows.get('peak_per_input'))} | ≤ 1.2 |",
        f"| Rowsift `/M 25` vs GNU sort `-S 25M --parallel=1` | 0.70 | {fmt(r('m25'))} | ≤ 0.3 |",
        "| Linesift whole lines / column key (3,8) vs GNU sort `--parallel=1` | 0.53 / 0.43 | "
        f"{fmt(r('ls_whole'))} / {fmt(r('ls_key'))} | ≤ 0.15 |",
        "| 4 GB external sort, Rowsift `key(2)` `/M 500` vs GNU sort `-S 500M --parallel=2` | "
        f"0.44 | {ext_text} | ≤ 0.3, peak ≤ the memory line + 10 % |",
        f"| cost of the stable order, both sorts | — | {stable_text} | ≤ 5 % |",
    ]


def shapes_table(rows):
    out = ["| record shape | Rowsift `key(2)` / GNU sort | Rowsift `key(2,8)` / GNU sort |",
           "|---|---|---|"]
    names = {"short": "short (about 27 bytes: id, code, number)",
             "long": "long (about 300 bytes: a long quoted remark)",
             "ties": "many equal keys (50 codes in field 2)"}
    for shape, label in names.items():
        a = rows.get(f"shape_{shape}_key2", {}).get("ratio", NAN)
        b = rows.get(f"shape_{shape}_key28", {}).get("ratio", NAN)
        out.append(f"| {label} | {fmt(a)} | {fmt(b)} |")
    sales_a = rows.get("key2", {}).get("ratio", NAN)
    sales_b = rows.get("key28", {}).get("ratio", NAN)
    out.append(f"| sales (about 70 bytes, the file of the table above) | {fmt(sales_a)} | "
               f"{fmt(sales_b)} |")
    return out


def one_machine(rows, ext):
    """How far one machine goes: the 4 GB sort measured, 100 GB by the growth law."""
    out = ["## How far one machine goes", ""]
    if not ext:
        out += ["The 4 GB sort has not been measured yet (`REPORT_4GB=1 bench/report.sh`).", ""]
        return out
    gb = ext["input_bytes"] / 1e9
    small = rows.get("m25", {}).get("a_wall")
    k = exponent(200, small, ext["input_bytes"] / 1e6, ext["rowsift_wall"]) if small else NAN
    scale = 100 / gb
    hours = ext["rowsift_wall"] * scale ** k / 3600 if k == k else NAN
    disk_ratio = ext["rowsift_disk"] / ext["input_bytes"]
    out += [
        f"Measured on {ext['date']}: Rowsift `key(2)` `/M 500` sorted {gb:.1f} GB in "
        f"{ext['rowsift_wall'] / 60:.1f} minutes (GNU sort `-S 500M --parallel=2` "
        f"{ext['sort_wall'] / 60:.1f} minutes) and took {ext['rowsift_disk'] / 1e9:.1f} GB of "
        f"disk at its peak beyond the input ({disk_ratio:.2f} × the input: the run files, then "
        "the output beside them while the runs are merged).",
        "",
        f"The growth law: between the 200 MB sort with `/M 25` and the {gb:.0f} GB sort with "
        f"`/M 500` (each at least {ext['input_bytes'] / 1e6 / 500:.0f} runs: the input over "
        f"the budget) the time grows as size^k with k = {fmt(k)}. At 100 GB that gives about "
        f"{fmt(hours, 1)} hours and {100 * disk_ratio:.0f} GB of work disk beside the input. "
        "With `/M 500` a 100 GB input makes more than 200 runs; past 256 the merge takes them "
        "in stages of 256, which is one more pass over the data. More memory (`/M`) gives "
        "fewer, longer runs. The law holds while the run files stay in the system's file "
        "cache, as the 4 GB ones did here; at 100 GB they go to the disk, and the time "
        "is at least that of writing the runs and the output and reading the runs once "
        "(about 300 GB of disk traffic: some 25 minutes at 200 MB/s).",
        "",
        "Beyond one machine, or beyond its disk: split the input by key range (for example "
        "by the first character of the key field) into parts that fit, sort each part with "
        "`Rowsift` (on this machine one after the other, or on several machines), and put "
        "the sorted parts together with `Rowweave` and a list file that names them. Parts "
        "split by key range hold no equal keys across parts, so `Rowweave` (which checks "
        "the order of every part) gives the same bytes as one sort of the whole input; "
        "parts split any other way (by size, by date) merge the same way, with `/S` for "
        "the stable order of equal keys in list order. With a header row give `/H` to "
        "every program, and keep the header at the top of every part.",
        "",
    ]
    return out


def main():
    measured, results_4gb, docs, date, note = sys.argv[1:6]
    data = json.loads(Path(measured).read_text())
    ext = json.loads(Path(results_4gb).read_text()) if Path(results_4gb).exists() else None
    docs = Path(docs)
    old = (docs / "benchmarks.md").read_text(encoding="utf-8") \
        if (docs / "benchmarks.md").exists() else ""
    draw(data["sweep"], docs / "images" / "benchmarks.png")
    rows = data["rows"]
    rounds = data["rounds"]
    out = [
        "# Benchmarks",
        "",
        f"Measured by `bench/report.sh` on {date} ({note}).",
        "The machine is shared: the absolute times move with its load. Each ratio is the "
        f"median of {rounds} pairs: the two commands ran one right after the other, which "
        "one first alternating, and the ratio of their wall times was taken in each pair.",
        "",
        "## The goals",
        "",
        "The data: `bench/gen_csv.py`, 200 MB of Shift_JIS CSV with CR LF line ends (the "
        "sales shape unless said: about 70 bytes a record, an 8-character code in field 2, "
        "quoted amounts with commas, a few quoted memos with line ends). GNU sort runs with "
        "`LC_ALL=C`; its field 2 is the same as Rowsift's, since no quoted comma comes "
        "before it. The number key is measured on the short shape, whose field 3 is a plain "
        "number (in the sales shape GNU sort would also split the quoted amounts).",
        "",
    ]
    out += goal_table(rows, ext, stable_cost(old))
    out += [
        "",
        "Median wall times (s), Rowsift or Linesift / the other side: " + ", ".join(
            f"{name} {v['a_wall']:.2f} / {v['b_wall']:.2f}"
            for name, v in rows.items() if isinstance(v, dict)) + ".",
        "",
        "## Record shapes",
        "",
        "Rowsift against GNU sort `--parallel=1 -t, -k2,2` on 200 MB files of other record "
        "shapes, one chunk, medians of pairs as above.",
        "",
    ]
    out += shapes_table(rows)
    out += [
        "",
        "## How the cost grows with size",
        "",
        "![time against input size](images/benchmarks.png)",
        "",
        "Each point of the plot is one run on the start of one generated sales file. The "
        "exponent k fits time ~ size^k between the smallest and the largest input (1 is "
        "linear; a comparison sort's n log n gives a little more than 1).",
        "",
        "| program | k | time per MB |",
        "|---|---|---|",
    ]
    out += growth_lines(data["sweep"])
    peaks = sorted((p["size"], p["kb"]) for p in data["sweep"] if p["name"] == "rowsift")
    if peaks:
        out += ["", "Rowsift's peak memory: " +
                ", ".join(f"{s} MB input {kb / 1024:.0f} MB" for s, kb in peaks) + "."]
    out += [""] + one_machine(rows, ext)
    for section in kept_sections(old):
        out += [section, ""]
    (docs / "benchmarks.md").write_text("\n".join(out).rstrip("\n") + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
