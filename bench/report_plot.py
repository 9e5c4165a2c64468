#!/usr/bin/env python3
"""Draws the benchmark plot and writes docs/benchmarks.md from the times of
bench/report.sh.

usage: report_plot.py TIMES DOCS_DIR DATE MACHINE_NOTE

TIMES holds one line per run, "NAME SIZE_MB SECONDS PEAK_KB", and one line
"weave RATIO" for the merge. Sweep names (rowsift, linesift, sort1, sort2, cp) give the
plot; names starting with t_ are the repeated runs at 200 MB whose medians give the
ratio table.
"""
import math
import statistics
import sys
from collections import defaultdict
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

SWEEP = [
    ("rowsift", "Rowsift key(2,8)", "o-"),
    ("linesift", "Linesift (whole lines)", "s-"),
    ("sort1", "GNU sort -k2,2 --parallel=1", "v--"),
    ("sort2", "GNU sort -k2,2 --parallel=2 -S 50%", "^--"),
    ("cp", "cp", "x:"),
]


def read_times(path):
    sweep = defaultdict(dict)
    repeated = defaultdict(list)
    peaks = defaultdict(list)
    weave = None
    for line in Path(path).read_text().splitlines():
        parts = line.split()
        if parts[0] == "weave":
            weave = float(parts[1]) if len(parts) > 1 and parts[1] else None
            continue
        name, size, secs, kb = parts[0], int(parts[1]), float(parts[2]), int(parts[3])
        if name.startswith("t_"):
            repeated[name].append(secs)
            peaks[name].append(kb)
        else:
            sweep[name][size] = (secs, kb)
    return sweep, repeated, peaks, weave


def draw(sweep, png):
    fig, ax = plt.subplots(figsize=(8, 5), dpi=100)
    for name, label, style in SWEEP:
        points = sorted(sweep.get(name, {}).items())
        if points:
            ax.plot([p[0] for p in points], [p[1][0] for p in points], style, label=label)
    ax.set_xlabel("input size (MB)")
    ax.set_ylabel("wall time (s)")
    ax.set_title("Sorting a Shift_JIS CSV file: time against size")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.tight_layout()
    png.parent.mkdir(parents=True, exist_ok=True)
    fig.savefig(png)


def growth_text(sweep):
    """How the time grows with size: the exponent of time ~ size^k between the
    smallest and the largest size, and the time per MB at each size."""
    lines = []
    for name, label, _ in SWEEP:
        points = sorted(sweep.get(name, {}).items())
        if len(points) < 2:
            continue
        (s0, (t0, _)), (s1, (t1, _)) = points[0], points[-1]
        k = math.log(t1 / t0) / math.log(s1 / s0) if t0 > 0 and t1 > 0 else float("nan")
        per_mb = ", ".join(f"{s} MB {1000 * t / s:.1f} ms/MB" for s, (t, _) in points)
        lines.append(f"| {label} | {k:.2f} | {per_mb} |")
    return lines


def main():
    times, docs, date, note = sys.argv[1], Path(sys.argv[2]), sys.argv[3], sys.argv[4]
    sweep, repeated, peaks, weave = read_times(times)
    draw(sweep, docs / "images" / "benchmarks.png")
    med = {name: statistics.median(values) for name, values in repeated.items()}

    def ratio(a, b):
        return med[a] / med[b] if a in med and b in med and med[b] > 0 else float("nan")

    def best2(key):
        # GNU sort on two threads with its best buffer: its default or the whole input.
        return min(med.get(f"t_s2_{key}", float("inf")), med.get(f"t_s2d_{key}", float("inf")))

    input_kb = 200000000 / 1024
    peak = max(statistics.median(peaks.get("t_rs_str", [0])),
               statistics.median(peaks.get("t_rs_num", [0])))
    rows = [
        ("Rowsift one chunk, string key field 2, vs GNU sort --parallel=1",
         ratio("t_rs_str", "t_s1_str"), "≤ 0.25"),
        ("Rowsift one chunk, number key field 5, vs GNU sort --parallel=1",
         ratio("t_rs_num", "t_s1_num"), "≤ 0.25"),
        ("Rowsift string key vs GNU sort --parallel=2 (best -S)",
         med.get("t_rs_str", float("nan")) / best2("str"), "≤ 0.4"),
        ("Rowsift number key vs GNU sort --parallel=2 (best -S)",
         med.get("t_rs_num", float("nan")) / best2("num"), "≤ 0.4"),
        ("Rowsift string key vs cp", ratio("t_rs_str", "t_cp"), "≤ 8"),
        ("Rowsift number key vs cp", ratio("t_rs_num", "t_cp"), "≤ 8"),
        ("Rowsift peak memory / input, one chunk", peak / input_kb, "≤ 1.4"),
        ("Rowsift /M 25 vs GNU sort -S 25M", ratio("t_rs_m25", "t_s1_m25"), "≤ 0.3"),
        ("Linesift whole line vs GNU sort", ratio("t_ls_whole", "t_s1_whole"), "≤ 0.2"),
        ("Linesift column key (3,8) vs GNU sort", ratio("t_ls_key", "t_s1_key"), "≤ 0.2"),
        ("Rowweave 256 inputs vs 8 inputs, cost per record",
         weave if weave is not None else float("nan"), "≤ 1.5"),
    ]
    out = [
        "# Benchmarks",
        "",
        f"Measured by `bench/report.sh` on {date} ({note}).",
        "The machine is shared: the absolute times move with its load, the ratios (both sides",
        "measured in the same run, medians of three) much less.",
        "",
        "![time against input size](images/benchmarks.png)",
        "",
        "Each point of the plot is one run; the 800 MB points are the steadiest (the largest",
        "share of the time is work rather than start-up and the load of other programs).",
        "",
        "## Ratios at 200 MB",
        "",
        "| what | measured | goal |",
        "|---|---|---|",
    ]
    out += [f"| {what} | {value:.2f} | {goal} |" for what, value, goal in rows]
    out += [
        "",
        "Median wall times (s): " + ", ".join(f"{k[2:]} {v:.2f}" for k, v in sorted(med.items())),
        "",
        "## How the cost grows with size",
        "",
        "The exponent k fits time ~ size^k between the smallest and the largest input (1 is",
        "linear; a comparison sort's n log n gives a little more than 1).",
        "",
        "| program | k | time per MB |",
        "|---|---|---|",
    ]
    out += growth_text(sweep)
    rs = sorted(sweep.get("rowsift", {}).items())
    if rs:
        out += ["", "Rowsift's peak memory: " +
                ", ".join(f"{s} MB input {kb / 1024:.0f} MB" for s, (_, kb) in rs) + "."]
    (docs / "benchmarks.md").write_text("\n".join(out) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
