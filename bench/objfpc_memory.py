#!/usr/bin/env python3
"""Checks the peak memory of the OBJFPC dialect, which holds its whole source:
it must stay under three times the file's size plus 8 MB.

    bench/objfpc_memory.py [--nivelo build/nivelo] [--corpus bench/corpus]
                           [--only corpus|hostile]

Re-indents the benchmark corpus files (bench/make_corpus.py) with
/PASCAL:OBJFPC, the house style derived and pinned, from a file and from
standard input (a pipe, whose size is not known in advance), and then the
hostile shapes below, made in a scratch directory, from a file. Prints the
peak resident set size of each run (/usr/bin/time -v) beside its limit, and
the instructions per byte are left to callgrind (see README). Exits 1 when
a run goes over its limit or fails.

The hostile shapes: the records of each line and what the candidate styles
hold must cost what the line's text costs, not more, and a comment that
never closes is held once, not by every candidate.

  open-comment     10 MB that open a comment and never close it, in lines
                   of one letter
  open-comment-code  the same opened in the first byte, with lines of code
  empty-lines      10 MB of empty lines
  empty-crlf       10 MB of empty lines ended by CR LF
  comment-lines    a comment of a million one-letter lines (2 MB)
  one-word-lines   a million lines of one word each
  tab-lines        a million one-word lines each indented by a tab
  one-long-line    one line of 50 MB
  heading-lines    a file of declarations: 400,000 routine headings, each
                   with a section of its own and no body (12 MB)
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1 << 20


def hostile_shapes():
    """Each shape's name and bytes."""
    million = 1_000_000
    yield "open-comment", b"program p;\nbegin\n{\n" + b"x\n" * (5 * MB)
    yield "open-comment-code", b"{" + b"  x := 1;\n" * MB
    yield "empty-lines", b"\n" * (10 * MB)
    yield "empty-crlf", b"\r\n" * (5 * MB)
    yield "comment-lines", b"program p;\nbegin\n{\n" + b"x\n" * million + b"}\nend.\n"
    yield "one-word-lines", b"program p;\nbegin\n" + b"x;\n" * million + b"end.\n"
    yield "tab-lines", b"program p;\nbegin\n" + b"\tx;\n" * million + b"end.\n"
    yield "one-long-line", b"program p; begin " + b"x := 1; " * (50 * MB // 8) + b"end.\n"
    yield "heading-lines", b"procedure x;\nvar\n  a: integer;\n" * 400_000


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


def measure(nivelo, name, path, sources):
    """Runs one input in both styles from each source; True when all stay
    within the limit."""
    size = os.path.getsize(path)
    limit = 3 * size + 8 * MB
    within = True
    for style, words in [("derived", []), ("pinned", ["--style=default"])]:
        for source in sources:
            argv = [nivelo, path if source == "file" else "-", "-", "/PASCAL:OBJFPC", *words]
            peak = peak_kb(argv, path if source == "pipe" else None) * 1024
            within &= peak <= limit
            mark = "" if peak <= limit else " OVER"
            print(f"| {name} | {style} | {source} | {size / MB:.1f} | {peak / MB:.1f} | "
                  f"{limit / MB:.1f}{mark} |", flush=True)
    return within


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nivelo", default=os.path.join(HERE, "..", "build", "nivelo"))
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus"))
    parser.add_argument("--only", choices=["corpus", "hostile"],
                        help="only the corpus files, or only the hostile shapes")
    args = parser.parse_args()
    failed = False
    print("| input | style | from | size MB | peak MB | limit MB |")
    print("|---|---|---|---:|---:|---:|")
    if args.only != "hostile":
        for name in ["corpus-10mb.pas", "corpus-lf.pas"]:
            path = os.path.join(args.corpus, name)
            if not os.path.exists(path):
                sys.exit(f"{path} missing: run bench/make_corpus.py first (or --only hostile)")
            failed |= not measure(args.nivelo, name, path, ["file", "pipe"])
    if args.only != "corpus":
        with tempfile.TemporaryDirectory(prefix="nivelo-hostile-") as scratch:
            for name, data in hostile_shapes():
                path = os.path.join(scratch, name + ".pas")
                with open(path, "wb") as out:
                    out.write(data)
                failed |= not measure(args.nivelo, name, path, ["file"])
                os.remove(path)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
