#!/usr/bin/env python3
"""Checks the bound on the margin over every Pascal source file of Free Pascal.

    bench/check_bounded_output.py NEW_DRIVER [--reference OLD_DRIVER]

For every .pas, .pp and .inc file and each of the five dialects, with the
default options, the output of NEW_DRIVER (bench/nivelo_engine_run) must not
be larger than the input by more than 260 bytes per line (and one line more):
the margin before a line's text is at most 255 columns.

With --reference, the driver of a build from before the bound re-indents the
same files, and every output line of the new build must be that build's line,
either unchanged or with its margin cut at column 255: the first 255 columns
after the fixed fields kept, the blanks and marks after them dropped, the
text unchanged. This is checked with the default options and, for TURBO, with
X-ray, line numbers and marks together.
"""

import argparse
import concurrent.futures
import os
import subprocess
import sys

DIALECTS = ["1", "2", "3", "4", "5"]
MAX_MARGIN = 255


def source_files(root):
    files = []
    for top, _, names in os.walk(root):
        for name in names:
            if name.endswith((".pas", ".pp", ".inc")):
                files.append(os.path.join(top, name))
    return sorted(files)


def source_lines(data):
    """The lines the reader sees: each LF, lone CR and form feed ends one."""
    return data.count(b"\n") + data.count(b"\r") - data.count(b"\r\n") + data.count(b"\f")


def output_size(driver, flags, path):
    out = subprocess.run([driver, *flags, "--digest", path], capture_output=True, check=True)
    return int(out.stdout.split()[2])


def check_size(driver, path):
    with open(path, "rb") as f:
        data = f.read()
    bound = len(data) + 260 * (source_lines(data) + 1)
    worst = []
    for dialect in DIALECTS:
        size = output_size(driver, ["-d", dialect], path)
        if size > bound:
            worst.append(f"{path}: dialect {dialect}: {size} bytes > bound {bound}")
    return len(data), worst


def cut_matches(old, new, prefix):
    """True when `new` is `old` with its margin cut after column 255."""
    keep = prefix + MAX_MARGIN
    if len(new) >= len(old) or new[:keep] != old[:keep]:
        return False
    tail = new[keep:]
    dropped = old[keep:len(old) - len(tail)]
    return old.endswith(tail) and not dropped.strip(b" !")


def fixed_fields(line, flags):
    """The width of the X-ray and line-number fields before the margin; a
    line number of more than five digits widens its field."""
    width = 17 if "-x" in flags else 0
    if "-n" in flags:
        colon = line.find(b": ", width)
        width = colon + 2 if colon >= 0 else width
    return width


def compare(reference, driver, flags, path):
    """The first line where the new output is not the old one with its margin
    cut, or None."""
    a = subprocess.Popen([reference, *flags, path, "/dev/stdout"], stdout=subprocess.PIPE)
    b = subprocess.Popen([driver, *flags, path, "/dev/stdout"], stdout=subprocess.PIPE)
    number, problem = 0, None
    try:
        for old in iter(a.stdout.readline, b""):
            number += 1
            new = b.stdout.readline()
            if old != new and not cut_matches(old, new, fixed_fields(old, flags)):
                problem = f"{path} {' '.join(flags)}: line {number} differs beyond the cut"
                break
        else:
            if b.stdout.readline():
                problem = f"{path} {' '.join(flags)}: the new output is longer"
    finally:
        a.kill()
        b.kill()
        a.wait()
        b.wait()
    return problem


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("driver")
    parser.add_argument("--reference")
    parser.add_argument("--source", default="/usr/share/fpcsrc/3.2.2")
    parser.add_argument("--jobs", type=int, default=6)
    args = parser.parse_args()
    files = source_files(args.source)
    failures = []
    total_in = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        for size, worst in pool.map(lambda p: check_size(args.driver, p), files):
            total_in += size
            failures.extend(worst)
        print(f"{len(files)} files ({total_in} bytes) x {len(DIALECTS)} dialects: "
              f"{len(failures)} over the bound")
        if args.reference:
            sets = [["-d", d] for d in DIALECTS] + [["-x", "-n", "-m"]]
            jobs = [(flags, p) for flags in sets for p in files]
            problems = [p for p in pool.map(lambda j: compare(args.reference, args.driver, *j), jobs)
                        if p]
            print(f"{len(jobs)} runs against the reference: {len(problems)} differ beyond the cut")
            failures.extend(problems)
    for failure in failures[:20]:
        print("   ", failure)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
