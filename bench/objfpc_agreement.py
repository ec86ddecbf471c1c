#!/usr/bin/env python3
"""Measures how well the OBJFPC dialect keeps the indentation that authors
gave their Free Pascal sources.

    bench/objfpc_agreement.py BUILD/nivelo [--sample held-out|training|all]
                              [--source DIR] [--jobs N] [-- EXTRA WORDS...]

The sources are the .pas and .pp files under --source (default
/usr/share/fpcsrc/3.2.2, Debian package fpc-source-3.2.2), in sorted path
order. The training sample is every file whose index % 25 == 0, the held-out
sample index % 25 == 12 (the default). Each file is re-indented on its own
(`nivelo - - /PASCAL:OBJFPC` and the extra words, the source on standard
input), and its output compared with it line by line:

- same: the share of the source's non-blank lines that start in the same
  column in the output (leading blanks and tabs, a tab to the next multiple
  of 8);
- change: the share of them whose change of column from the previous
  non-blank line is the same in the output (a file's first non-blank line
  has no previous line and counts as not kept).

Lines are split at LF (a CR before it is dropped). A file whose output has
another number of lines is left out of the shares and counted apart: a
source whose last line has no line end is one. The script also counts the
runs that end with " ** premature end of file", and re-indents every output
once more to count the files that a second pass changes.
"""

import argparse
import os
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

PREMATURE = b"premature end of file"


def source_files(root):
    found = []
    for directory, _, names in os.walk(root):
        for name in names:
            if name.endswith((".pas", ".pp")):
                found.append(os.path.relpath(os.path.join(directory, name), root))
    return sorted(found)


def width(line):
    w = 0
    for c in line:
        if c == 0x20:
            w += 1
        elif c == 0x09:
            w = (w // 8 + 1) * 8
        else:
            break
    return w


def split(data):
    return [l[:-1] if l.endswith(b"\r") else l for l in data.split(b"\n")]


def run(binary, data, words):
    done = subprocess.run([binary, "-", "-", "/PASCAL:OBJFPC", *words], input=data,
                          capture_output=True, timeout=600)
    return done.stdout, done.stderr, done.returncode


def measure(binary, path, words):
    data = open(path, "rb").read()
    out, err, code = run(binary, data, words)
    again, _, _ = run(binary, out, words)
    result = {"premature": PREMATURE in err, "failed": code != 0,
              "unstable": again != out, "counted": False,
              "lines": 0, "same": 0, "same_change": 0}
    src, dst = split(data), split(out)
    if len(src) != len(dst):
        return result
    result["counted"] = True
    previous = None
    for s, d in zip(src, dst):
        if not s.strip(b" \t\f\x1a"):
            continue
        ws, wd = width(s), width(d)
        result["lines"] += 1
        result["same"] += ws == wd
        if previous is not None:
            result["same_change"] += ws - previous[0] == wd - previous[1]
        previous = (ws, wd)
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--sample", choices=["held-out", "training", "all"], default="held-out")
    parser.add_argument("--source", default="/usr/share/fpcsrc/3.2.2")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--list-unstable", action="store_true",
                        help="name the files that a second pass changes")
    parser.add_argument("words", nargs="*", help="extra words for every run (after --)")
    args = parser.parse_args()

    files = source_files(args.source)
    if args.sample == "held-out":
        files = [f for i, f in enumerate(files) if i % 25 == 12]
    elif args.sample == "training":
        files = [f for i, f in enumerate(files) if i % 25 == 0]
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(
            lambda f: measure(args.binary, os.path.join(args.source, f), args.words), files))

    counted = [r for r in results if r["counted"]]
    lines = sum(r["lines"] for r in counted)
    same = sum(r["same"] for r in counted)
    same_change = sum(r["same_change"] for r in counted)
    print(f"OBJFPC agreement, {args.sample} sample: {len(files)} files, "
          f"{len(counted)} with the same line count, {lines} non-blank lines")
    print(f"  same indentation: {100 * same / max(lines, 1):.1f}%")
    print(f"  same change:      {100 * same_change / max(lines, 1):.1f}%")
    print(f"  premature ends: {sum(r['premature'] for r in results)}; "
          f"failed runs: {sum(r['failed'] for r in results)}; "
          f"changed by a second pass: {sum(r['unstable'] for r in results)}")
    if args.list_unstable:
        for f, r in zip(files, results):
            if r["unstable"]:
                print("  unstable:", f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
