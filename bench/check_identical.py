#!/usr/bin/env python3
"""Checks that two builds of the engine write the same bytes: the engine
driver of each (nivelo_engine_run) re-indents the benchmark corpus and every
Pascal source file of Free Pascal (.pas .pp .inc .lpr .dpr, in any letter
case), each on its own, under a range of option sets, and the digests of
output and standard output must agree.

    bench/check_identical.py REFERENCE_DRIVER NEW_DRIVER [--no-files] [--objfpc]

The reference digests are kept in a cache file beside the reference driver,
so that checking a series of changes runs the reference only once.

With --objfpc the Free Pascal dialect is checked too, with the house style
derived and pinned, plainly and with a listing, X-ray or INDENT OWN (its
rules change often, so a reference build must be of the same rules).
"""

import argparse
import concurrent.futures
import hashlib
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# Option sets that between them reach every path of the engine: the six
# dialects, the case pass, numbers, marks, X-ray and the indentation modes.
OPTION_SETS = [
    [],
    ["-n", "-m", "-k", "uc", "-v", "lc"],
    ["-x"],
    ["-x", "-n", "-m", "-k", "lc", "-v", "uc", "-d", "2"],
    ["-i", "own", "-k", "uc"],
    ["-i", "off", "-m", "-d", "4"],
    ["-d", "3", "-k", "lc", "-v", "lc"],
    ["-x", "-m", "-d", "5", "-v", "uc"],
    # The Free Pascal dialect: the style derived, pinned, and with the paths
    # that write more than the lines.
    ["-d", "6"],
    ["-d", "6", "-s", "2,2,indent,0,0"],
    ["-d", "6", "-x", "-n", "-m", "-k", "uc", "-v", "lc"],
    ["-d", "6", "-i", "own", "-k", "lc"],
]

# The Free Pascal dialect: the style derived (on one thread the derivation
# keeps what the final output needs) and pinned, and the options that make
# the final output run twice after a derivation.
OBJFPC_SETS = [
    ["-d", "6"],
    ["-d", "6", "-s", "2,2,indent,0,0"],
    ["-d", "6", "-s", "4,4,align,2,2"],
    ["-d", "6", "-n", "-m", "-k", "uc"],
    ["-d", "6", "-x"],
    ["-d", "6", "-i", "own"],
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
                if name.lower().endswith((".pas", ".pp", ".inc", ".lpr", ".dpr")):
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
    parser.add_argument("--objfpc", action="store_true", help="the Free Pascal dialect too")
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
    sets = OPTION_SETS + (OBJFPC_SETS if args.objfpc else [])
    with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
        for flags, (count, differ) in zip(sets, pool.map(check, sets)):
            status = "same" if not differ else f"{len(differ)} DIFFER"
            print(f"{' '.join(flags) or '(default)':40} {count} files: {status}")
            for a, b in differ[:5]:
                print(f"    ref {a}\n    new {b}")
            failed += bool(differ)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
