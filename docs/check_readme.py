#!/usr/bin/env python3
"""Runs the POSIX shell examples of README.md's "Running" section as a user would:
the ```sh block, line by line in one `sh -e`, from the source folder, so that every
example there runs as written. Two things are the test's own: the programs come from
the build being tested (the block's `export PATH=...` line points at build/linux/bin)
and the scratch folder is a fresh temporary one instead of /tmp/tarnwick-demo.
Each command must end with status 0, no error line may appear, and the outputs the
examples write must be there.

Usage: check_readme.py --readme README.md --bin-dir BIN
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SCRATCH = "/tmp/tarnwick-demo"


def running_block(readme):
    """The first ```sh block of the "## Running" section."""
    text = open(readme, encoding="utf-8").read()
    section = text.split("\n## Running\n", 1)
    if len(section) != 2:
        raise SystemExit("README.md has no '## Running' section")
    body = section[1].split("\n## ", 1)[0]
    match = re.search(r"```sh\n(.*?)```", body, re.S)
    if not match:
        raise SystemExit("the Running section has no ```sh block")
    return match.group(1)


def script_for(block, bin_dir, scratch):
    lines = []
    for line in block.splitlines():
        if line.startswith("export PATH="):
            line = f'export PATH="{bin_dir}:$PATH"'
        lines.append(line.replace(SCRATCH, scratch))
    return "\n".join(lines) + "\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--bin-dir", required=True)
    args = parser.parse_args()
    block = running_block(args.readme)
    if SCRATCH not in block or "export PATH=" not in block:
        print("the Running block no longer has its export PATH line and scratch folder;"
              " update check_readme.py")
        return 1
    with tempfile.TemporaryDirectory() as scratch:
        script = script_for(block, os.path.abspath(args.bin_dir), scratch)
        result = subprocess.run(["sh", "-e", "-x", "-c", script],
                                cwd=os.path.dirname(os.path.abspath(args.readme)),
                                capture_output=True, text=True, errors="replace")
        if result.returncode != 0:
            print(f"README example failed (status {result.returncode}):")
            print(result.stderr[-3000:])
            return 1
        # The outputs the examples write: each must be there and hold something.
        expected = ["by_amount.csv", "by_date.csv", "first_by_code.csv", "by_count.tsv",
                    "merged.csv", "amounts.csv", "items.sorted.txt", "items16.sorted.txt",
                    "all.txt"]
        missing = [name for name in expected if name in block and not
                   (os.path.isfile(os.path.join(scratch, name)) and
                    os.path.getsize(os.path.join(scratch, name)) > 0)]
        if missing:
            print("README examples wrote nothing into: " + ", ".join(missing))
            return 1
        if "◆" in result.stderr:
            print("README examples printed an error line:")
            print(result.stderr[-3000:])
            return 1
    print("README examples ran as written")
    return 0


if __name__ == "__main__":
    sys.exit(main())
