#!/usr/bin/env python3
"""Checks the peak memory of the OBJFPC dialect, which holds its whole source:
it must stay under three times the file's size plus 8 MB.

    bench/objfpc_memory.py [--nivelo build/nivelo] [--corpus bench/corpus]

Re-indents the benchmark corpus files (bench/make_corpus.py) with
/PASCAL:OBJFPC, the house style derived and pinned, from a file and from
standard input (a pipe, whose size is not known in advance), and prints the
peak resident set size of each run (/usr/bin/time -v) beside its limit.
Exits 1 when a run goes over its limit or fails.
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1 << 20


def peak_kb(argv, stdin_path=None):
    with tempfile.NamedTemporaryFile("r") as report:
        command = ["/usr/bin/time", "-v", "-o", report.name] + argv
        if stdin_path:
            # cat feeds a pipe, so the program cannot ask for the size.
            cat = subprocess.Popen(["cat", stdin_path], stdout=subprocess.PIPE)
            done = subprocess.run(command, stdin=cat.stdout, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
            cat.wait()
        else:
            done = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.PIPE)
        if done.returncode != 0:
            sys.exit(f"failed: {' '.join(argv)}: {done.stderr.decode(errors='replace')[-300:]}")
        for line in open(report.name):
            if "Maximum resident set size" in line:
                return int(line.rsplit(":", 1)[1])
    sys.exit("no peak memory reported")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nivelo", default=os.path.join(HERE, "..", "build", "nivelo"))
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus"))
    args = parser.parse_args()
    failed = False
    print("| input | style | from | peak MB | limit MB |")
    print("|---|---|---|---:|---:|")
    for name in ["corpus-10mb.pas", "corpus-lf.pas"]:
        path = os.path.join(args.corpus, name)
        if not os.path.exists(path):
            sys.exit(f"{path} missing: run bench/make_corpus.py first")
        size = os.path.getsize(path)
        limit = 3 * size + 8 * MB
        for style, words in [("derived", []), ("pinned", ["--style=default"])]:
            for source in ["file", "pipe"]:
                argv = [args.nivelo, path if source == "file" else "-", "-", "/PASCAL:OBJFPC",
                        *words]
                peak = peak_kb(argv, path if source == "pipe" else None) * 1024
                failed |= peak > limit
                print(f"| {name} | {style} | {source} | {peak / MB:.1f} | {limit / MB:.1f} |")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
