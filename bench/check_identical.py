#!/usr/bin/env python3
"""Checks that two builds of the engine write the same bytes: the engine
driver of each (nivelo_engine_run) re-indents the benchmark corpus and every
Pascal source file of Free Pascal, each on its own, under a range of option
sets, and the digests of output and standard output must agree.

    bench/check_identical.py REFERENCE_DRIVER NEW_DRIVER [--no-files]

The reference digests are kept in a cache file beside the reference driver,
so that checking a series of changes runs the reference only once.
"""

import argparse
import concurrent.futures
import hashlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Option sets that between them reach every path of the engine: the dialects,
# the case pass, numbers, marks, X-ray and the indentation modes.
OPTION_SETS = [
    [],
    ["-n", "-m", "-k", "uc", "-v", "lc"],
    ["-x"],
    ["-x", "-n", "-m", "-k", "lc", "-v", "uc", "-d", "2"],
    ["-i", "own", "-k", "uc"],
    ["-i", "off", "-m", "-d", "4"],
    ["-d", "3", "-k", "lc", "-v", "lc"],
    ["-x", "-m", "-d", "5", "-v", "uc"],
]


def inputs(args, flags):
    """The corpus files (made for TURBO, so only for that dialect) and, unless
    --no-files, every source file of Free Pascal on its own."""
    files = []
    if "-d" not in flags:
        files = [os.path.join(args.corpus, f)
                 for f in ("corpus-lf.pas", "corpus-crlf.pas", "corpus-10mb.pas")]
        files = [f for f in files if os.path.exists(f)]
    if not args.no_files:
        for root, _, names in os.walk(args.source):
            for name in names:
                if name.endswith((".pas", ".pp", ".inc")):
                    files.append(os.path.join(root, name))
    return sorted(files)


def digests(driver, flags, files):
    lines = []
    for start in range(0, len(files), 500):
        out = subprocess.run([driver, *flags, "--digest", *files[start:start + 500]],
                             capture_output=True, check=True)
        lines.extend(out.stdout.decode(errors="replace").splitlines())
    return lines


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("reference")
    parser.add_argument("new")
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus"))
    parser.add_argument("--source", default="/usr/share/fpcsrc/3.2.2")
    parser.add_argument("--no-files", action="store_true", help="only the corpus files")
    args = parser.parse_args()
    with open(args.reference, "rb") as f:
        ref_id = hashlib.sha256(f.read()).hexdigest()[:16]

    def check(flags):
        files = inputs(args, flags)
        key = hashlib.sha256(repr((ref_id, flags, files)).encode()).hexdigest()[:16]
        cache = f"{args.reference}.digests-{key}"
        if os.path.exists(cache):
            with open(cache) as f:
                ref = f.read().splitlines()
        else:
            ref = digests(args.reference, flags, files)
            with open(cache, "w") as f:
                f.write("\n".join(ref) + "\n")
        new = digests(args.new, flags, files)
        differ = [(a, b) for a, b in zip(ref, new) if a != b]
        if len(ref) != len(new):
            differ.append(("count", f"{len(ref)} != {len(new)}"))
        return len(files), differ

    failed = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=len(OPTION_SETS)) as pool:
        for flags, (count, differ) in zip(OPTION_SETS, pool.map(check, OPTION_SETS)):
            status = "same" if not differ else f"{len(differ)} DIFFER"
            print(f"{' '.join(flags) or '(default)':40} {count} files: {status}")
            for a, b in differ[:5]:
                print(f"    ref {a}\n    new {b}")
            failed += bool(differ)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
