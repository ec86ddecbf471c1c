#!/usr/bin/env python3
"""Builds the benchmark corpus from the Pascal sources that ship with Free
Pascal (Debian package fpc-source-3.2.2): the .pas and .pp files, in sorted
path order, joined into one text of about 100 MB.

    bench/make_corpus.py [--source DIR] [--out DIR]
    bench/make_corpus.py --select build/bench/nivelo_engine_run

Writes into --out (default bench/corpus, which git ignores):

    corpus-lf.pas     about 100 MB, LF line ends
    corpus-crlf.pas   the same text with CR LF line ends
    corpus-10mb.pas   the first 10 MB of the same text, LF line ends

The text is made fit for one run over the whole of it:

- CR and Ctrl-Z bytes are dropped (a Ctrl-Z would end the text), and every
  file ends with a line end;
- "END." becomes "END;", so that the final END of one unit does not turn the
  rest of the corpus into a plain copy;
- the files listed in bench/excluded_files.txt are left out. These are the
  files that, re-indented after a small balanced program, do not bring the
  indentation back to its outer level, end inside a comment or string, or
  leave the case conversion inside a comment or string. Joined, every such file would carry
  its open levels into all the files after it; the indentation would grow
  without bound and the output would run to gigabytes. With --select the list
  is made again by re-indenting every file on its own with the given engine
  driver.

When the files that are kept come to less than the wanted size, the text
starts again with the first of them.
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
EXCLUDED = os.path.join(HERE, "excluded_files.txt")
FINAL_END = re.compile(rb"(^|[^A-Za-z])([Ee][Nn][Dd])\.", re.M)


def source_files(source):
    """The .pas and .pp files under `source`, relative, in sorted order."""
    found = []
    for root, _, names in os.walk(source):
        for name in names:
            if name.endswith((".pas", ".pp")):
                path = os.path.join(root, name)
                if os.path.isfile(path) and os.path.getsize(path) > 0:
                    found.append(os.path.relpath(path, source))
    return sorted(found, key=lambda p: p.encode())


def normalised(path):
    """The file's text as it goes into the corpus."""
    with open(path, "rb") as f:
        data = f.read()
    data = data.replace(b"\r", b"").replace(b"\x1a", b"")
    data = FINAL_END.sub(rb"\1\2;", data)
    if not data.endswith(b"\n"):
        data += b"\n"
    return data


# A small program that leaves the engine where a file of the corpus that
# closes cleanly leaves it: at the outer level, in the statement part.
PRELUDE = b"program p;\nbegin\nend;\n"


def closes_cleanly(driver, text, scratch):
    """True when `text`, re-indented after PRELUDE as it would be after an
    earlier file of the corpus, brings the engine back to the outer level
    (indentation 1, depth 0, an unwidened bottom level), does not end inside
    a skip, and leaves the case pass outside any comment or string. A last
    line "x" shows the final state in its X-ray prefix, and comes out as "X"
    only when the case pass is not inside a comment or string."""
    src = os.path.join(scratch, "in.pas")
    out = os.path.join(scratch, "out.pas")
    with open(src, "wb") as f:
        f.write(PRELUDE + text + b"x\n")
    run = subprocess.run([driver, "-x", "-v", "uc", src, out], capture_output=True)
    if run.returncode != 0 or b"premature" in run.stdout:
        return False
    with open(out, "rb") as f:
        last = f.read().rstrip(b"\n").rsplit(b"\n", 1)[-1].split()
    return last[:4] == [b"1", b"0", b"0", b"10"] and last[-1] == b"X"


def select(source, driver):
    """Writes the list of files to leave out."""
    files = source_files(source)
    excluded = []
    with tempfile.TemporaryDirectory() as scratch:
        for i, name in enumerate(files):
            if not closes_cleanly(driver, normalised(os.path.join(source, name)), scratch):
                excluded.append(name)
            if i % 500 == 0:
                print(f"{i}/{len(files)} files checked", file=sys.stderr)
    with open(EXCLUDED, "w") as f:
        f.write("# Files of fpc-source-3.2.2 left out of the benchmark corpus; made by\n")
        f.write("# bench/make_corpus.py --select. See that script for why.\n")
        for name in excluded:
            f.write(name + "\n")
    print(f"{len(excluded)} of {len(files)} files left out; list in {EXCLUDED}")


def excluded_files():
    with open(EXCLUDED) as f:
        return {line.rstrip("\n") for line in f if line.strip() and not line.startswith("#")}


def joined(source, files, limit):
    """The kept files joined until at least `limit` bytes, starting again
    from the first file when they run out."""
    parts, total = [], 0
    while total < limit:
        for name in files:
            data = normalised(os.path.join(source, name))
            parts.append(data)
            total += len(data)
            if total >= limit:
                break
    return b"".join(parts)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", default="/usr/share/fpcsrc/3.2.2")
    parser.add_argument("--out", default=os.path.join(HERE, "corpus"))
    parser.add_argument("--bytes", type=int, default=100_000_000, help="size of the big corpus")
    parser.add_argument("--small-bytes", type=int, default=10_000_000, help="size of the small one")
    parser.add_argument("--select", metavar="DRIVER", help="remake the exclusion list with DRIVER")
    args = parser.parse_args()
    if not os.path.isdir(args.source):
        sys.exit(f"no Pascal sources at {args.source} (Debian package fpc-source-3.2.2)")
    if args.select:
        select(args.source, args.select)
        return

    skip = excluded_files()
    files = [name for name in source_files(args.source) if name not in skip]
    if not files:
        sys.exit("no files left to build the corpus from")
    os.makedirs(args.out, exist_ok=True)
    text = joined(args.source, files, args.bytes)
    outputs = {
        "corpus-lf.pas": text,
        "corpus-crlf.pas": text.replace(b"\n", b"\r\n"),
        "corpus-10mb.pas": joined(args.source, files, args.small_bytes),
    }
    for name, data in outputs.items():
        with open(os.path.join(args.out, name), "wb") as f:
            f.write(data)
        lines = data.count(b"\n")
        print(f"{name:16} {len(data):11d} bytes {lines:9d} lines")
    print(f"from {len(files)} files of {args.source}")


if __name__ == "__main__":
    main()
