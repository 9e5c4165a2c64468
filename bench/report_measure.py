#!/usr/bin/env python3
"""Runs the measurements of bench/report.sh and writes them as JSON.

Every ratio of the goal table is measured as pairs: the two commands run one right
after the other (which goes first alternates from round to round), the ratio of the
two wall times is taken in each round, and the median of those ratios is reported,
with the median wall time of each side. On a machine shared with other work the two
sides of a pair meet the same load, so the ratio moves much less than the times.

usage: report_measure.py BIN_DIR WORK_DIR OUT_JSON [--4gb]
Environment: REPORT_SIZES (the sizes in MB of the plot's sweep, default
"50 100 200 400 800"), REPORT_ROUNDS (pairs per ratio, default 3). With --4gb only the
4 GB external sort is measured (it takes a quarter of an hour or more).
The input files are made by bench/report.sh before this runs.
"""
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import threading
import time


def tree_bytes(folder):
    """The bytes of the files under a folder (files that vanish meanwhile count 0)."""
    total = 0
    for where, _, files in os.walk(folder):
        for name in files:
            try:
                total += os.path.getsize(os.path.join(where, name))
            except OSError:
                pass
    return total


class Runner:
    def __init__(self, bin_dir, work):
        self.bin = bin_dir
        self.work = work
        self.out = os.path.join(work, "report-out.csv")
        self.tmp = os.path.join(work, "tmp")
        self.env = dict(os.environ, TMP=self.tmp, TMPDIR=self.tmp, LC_ALL="C")

    def run(self, command, watch_disk=False):
        """Runs a command once: wall seconds, peak resident KB (the process and the
        children it waited for), its standard error, and the most disk space it took
        beyond what was used before, as the bytes of the files in the work folder (when
        asked: sampled every 0.2 s)."""
        timing = os.path.join(self.work, "report-time.txt")
        full = ["/usr/bin/time", "-f", "%e %M", "-o", timing] + command
        base = tree_bytes(self.work) if watch_disk else 0
        peak_disk = [0]
        done = threading.Event()

        def sample():
            while not done.wait(0.2):
                peak_disk[0] = max(peak_disk[0], tree_bytes(self.work) - base)

        sampler = threading.Thread(target=sample) if watch_disk else None
        if sampler:
            sampler.start()
        started = time.monotonic()
        result = subprocess.run(full, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                env=self.env)
        wall = time.monotonic() - started
        done.set()
        if sampler:
            sampler.join()
        stderr = result.stderr.decode("utf-8", "replace")
        if result.returncode != 0:
            sys.exit("failed (%d): %s\n%s" % (result.returncode, " ".join(command), stderr))
        with open(timing) as f:
            fields = f.read().split()
        for path in (self.out, timing):
            if os.path.exists(path):
                os.remove(path)
        return {"wall": wall, "kb": int(fields[-1]), "stderr": stderr, "disk": peak_disk[0]}

    # The commands, each writing self.out.
    def rowsift(self, data, *words):
        return [os.path.join(self.bin, "Rowsift"), data, self.out] + list(words)

    def linesift(self, data, *words):
        return [os.path.join(self.bin, "Linesift"), data, self.out] + list(words)

    def gnu_sort(self, data, *words):
        return ["sort", "-T", self.tmp] + list(words) + [data, "-o", self.out]

    def dd(self, data):
        return ["dd", "if=" + data, "of=" + self.out, "bs=4M", "status=none"]


def duckdb_command(runner, utf8_data):
    """DuckDB ordering the UTF-8 copy by its first field on 2 threads, through its
    command-line program or its Python module; None when neither is installed."""
    query = ("SET threads=2; COPY (SELECT * FROM read_csv('%s', header=false, "
             "all_varchar=true) ORDER BY column0) TO '%s' (HEADER false);"
             % (utf8_data, runner.out))
    if shutil.which("duckdb"):
        return ["duckdb", "-c", query]
    probe = subprocess.run([sys.executable, "-c", "import duckdb"], capture_output=True)
    if probe.returncode == 0:
        return [sys.executable, "-c", "import duckdb, sys; duckdb.sql(sys.argv[1])", query]
    return None


def measure_pair(runner, rounds, first, second):
    """The median over `rounds` pairs of first/second wall time, and the runs."""
    ratios, runs_a, runs_b = [], [], []
    for r in range(rounds):
        if r % 2 == 0:
            a, b = runner.run(first), runner.run(second)
        else:
            b, a = runner.run(second), runner.run(first)
        runs_a.append(a)
        runs_b.append(b)
        ratios.append(a["wall"] / b["wall"] if b["wall"] > 0 else float("nan"))
    return {
        "ratio": statistics.median(ratios),
        "a_wall": statistics.median(r["wall"] for r in runs_a),
        "b_wall": statistics.median(r["wall"] for r in runs_b),
        "a_kb": statistics.median(r["kb"] for r in runs_a),
        "a_stderr": runs_a[-1]["stderr"],
    }


def memory_line_mb(stderr):
    """The megabytes of Rowsift's memory line, or None."""
    found = re.search(r"([0-9]+)MB", stderr)
    return int(found.group(1)) if found else None


def ratio_rows(runner, work, rounds):
    sales = os.path.join(work, "sales_200MB.csv")
    short = os.path.join(work, "short_200MB.csv")
    soh = "\x01"
    rows = {}

    def pair(name, first, second):
        print("  %s ..." % name, flush=True)
        rows[name] = measure_pair(runner, rounds, first, second)

    s1 = ["--parallel=1"]
    pair("dd", runner.rowsift(sales, "key(2,8)"), runner.dd(sales))
    pair("key2", runner.rowsift(sales, "key(2)"), runner.gnu_sort(sales, *s1, "-t,", "-k2,2"))
    pair("key28", runner.rowsift(sales, "key(2,8)"), runner.gnu_sort(sales, *s1, "-t,", "-k2,2"))
    pair("number", runner.rowsift(short, "key(3)attr(A;I)"),
         runner.gnu_sort(short, *s1, "-t,", "-k3,3n"))
    duck = duckdb_command(runner, os.path.join(work, "sales_200MB.utf8.csv"))
    if duck:
        pair("duckdb", runner.rowsift(sales, "key(1)"), duck)
    pair("m25", runner.rowsift(sales, "key(2,8)", "/M", "25"),
         runner.gnu_sort(sales, *s1, "-S", "25M", "-t,", "-k2,2"))
    pair("ls_whole", runner.linesift(sales), runner.gnu_sort(sales, *s1))
    pair("ls_key", runner.linesift(sales, "(3,8)"),
         runner.gnu_sort(sales, *s1, "-t", soh, "-k1.3,1.10"))
    # Record shapes: key(2) without and with a length against GNU sort.
    for shape in ("short", "long", "ties"):
        data = os.path.join(work, "%s_200MB.csv" % shape)
        pair("shape_%s_key2" % shape, runner.rowsift(data, "key(2)"),
             runner.gnu_sort(data, *s1, "-t,", "-k2,2"))
        pair("shape_%s_key28" % shape, runner.rowsift(data, "key(2,8)"),
             runner.gnu_sort(data, *s1, "-t,", "-k2,2"))
    rows["peak_per_input"] = rows["key28"]["a_kb"] * 1024 / os.path.getsize(sales)
    rows["duckdb_available"] = duck is not None
    return rows


def sweep(runner, work, sizes):
    """One run of each command at each size: the plot and the growth exponents."""
    points = []
    for size in sizes:
        data = os.path.join(work, "sales_%dMB.csv" % size)
        print("  sweep %d MB ..." % size, flush=True)
        commands = {
            "dd": runner.dd(data),
            "rowsift": runner.rowsift(data, "key(2,8)"),
            "rowsift_key2": runner.rowsift(data, "key(2)"),
            "linesift": runner.linesift(data),
            "sort1": runner.gnu_sort(data, "--parallel=1", "-t,", "-k2,2"),
            "sort2": runner.gnu_sort(data, "--parallel=2", "-S", "50%", "-t,", "-k2,2"),
        }
        for name, command in commands.items():
            run = runner.run(command)
            points.append({"name": name, "size": size, "wall": run["wall"], "kb": run["kb"]})
    return points


def external_4gb(runner, work):
    """The 4 GB sort: Rowsift key(2) /M 500 against GNU sort -S 500M --parallel=2, one
    pair, with Rowsift's peak memory, its memory line and the disk it took."""
    data = os.path.join(work, "sales_4GB.csv")
    print("  4 GB: Rowsift ...", flush=True)
    ours = runner.run(runner.rowsift(data, "key(2)", "/M", "500"), watch_disk=True)
    print("  4 GB: GNU sort ...", flush=True)
    theirs = runner.run(runner.gnu_sort(data, "--parallel=2", "-S", "500M", "-t,", "-k2,2"),
                        watch_disk=True)
    return {
        "date": time.strftime("%Y-%m-%d"),
        "input_bytes": os.path.getsize(data),
        "rowsift_wall": ours["wall"],
        "sort_wall": theirs["wall"],
        "ratio": ours["wall"] / theirs["wall"],
        "rowsift_peak_kb": ours["kb"],
        "memory_line_mb": memory_line_mb(ours["stderr"]),
        "rowsift_disk": ours["disk"],
        "sort_disk": theirs["disk"],
    }


def main():
    bin_dir, work, out_json = sys.argv[1], sys.argv[2], sys.argv[3]
    runner = Runner(bin_dir, work)
    os.makedirs(runner.tmp, exist_ok=True)
    if len(sys.argv) > 4 and sys.argv[4] == "--4gb":
        with open(out_json, "w") as f:
            json.dump(external_4gb(runner, work), f, indent=1)
        return
    sizes = [int(s) for s in os.environ.get("REPORT_SIZES", "50 100 200 400 800").split()]
    rounds = int(os.environ.get("REPORT_ROUNDS", "3"))
    result = {"rounds": rounds}
    print("ratios at 200 MB, %d pairs each ..." % rounds, flush=True)
    result["rows"] = ratio_rows(runner, work, rounds)
    print("sweep ...", flush=True)
    result["sweep"] = sweep(runner, work, sizes)
    with open(out_json, "w") as f:
        json.dump(result, f, indent=1)


if __name__ == "__main__":
    main()
