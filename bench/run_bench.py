#!/usr/bin/env python3
"""Runs NIVELO against cat, sed and Free Pascal's ptop on the benchmark
corpus and prints the figures as Markdown tables.

    bench/make_corpus.py                 # once: builds bench/corpus/
    bench/run_bench.py [--nivelo build/nivelo] [--runs 5]

Every tool works on the same input files: the 100 MB corpus with LF line ends
and the same with CR LF line ends. The tools take turns, one run each per
round, in an order that rotates from round to round, so that a slow moment of
the machine falls on all of them alike. For each tool and file the tables show
the median wall time, the throughput in MB/s (10^6 bytes of input per second)
and the peak memory (maximum resident set size from /usr/bin/time -v), then
NIVELO's throughput as ratios to cat's and to ptop's from the same run. A last
table sets the peak memory for the 10 MB and the 100 MB input side by side.

The tools:
  cat       cat FILE > /dev/null: copying the file, the physical limit
  cat>file  cat FILE > OUT: the same, writing the copy to a file as the
            re-indenters do
  sed       sed 's/^[ \\t]*//' FILE > /dev/null: the simplest line rewrite
  ptop      ptop FILE OUT: Free Pascal's formatter, the peer
  nivelo    nivelo FILE OUT with the default options, with
            /LIST /KEYWORDS:UC /VARIABLE:LC, with /XRAY, and with
            /PASCAL:OBJFPC (house style derived, and pinned with
            --style=default)

With --driver the NIVELO rows run the bare engine driver of bench/
(nivelo_engine_run) instead of the program, with the same settings. With
--reference OTHER, a second build (the program, or a driver with --driver)
takes its turns in the same rounds, in rows named "reference ...", and a
last table sets each option set's times of the two builds side by side:
two builds compared in one run meet the same moments of the machine.
--sets chooses the option sets by name (default: all of them).
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
MB = 1_000_000

# The option sets: name, words for the program, flags for the engine driver.
OPTION_SETS = [
    ("default", [], []),
    ("LIST KW:UC VAR:LC", ["/LIST", "/KEYWORDS:UC", "/VARIABLE:LC"],
     ["-n", "-m", "-k", "uc", "-v", "lc"]),
    ("XRAY", ["/XRAY"], ["-x"]),
    # The Free Pascal dialect: the house style derived from the file (the
    # candidate runs side by side on up to 8 threads), and pinned.
    ("OBJFPC", ["/PASCAL:OBJFPC"], ["-d", "6"]),
    ("OBJFPC pinned", ["/PASCAL:OBJFPC", "--style=default"], ["-d", "6", "-s", "2,2,indent,0,0"]),
]


class Tool:
    """One command to time: `argv(input, output)` gives its words; `stdout`
    is "null" or "output" (the output file receives standard output)."""

    def __init__(self, name, argv, stdout="null", writes_file=True):
        self.name = name
        self.argv = argv
        self.stdout = stdout
        self.writes_file = writes_file


def make_tools(args, sets):
    tools = [
        Tool("cat", lambda i, o: ["cat", i], writes_file=False),
        Tool("cat>file", lambda i, o: ["cat", i], stdout="output"),
        Tool("sed", lambda i, o: ["sed", "s/^[ \t]*//", i], writes_file=False),
    ]
    if not args.no_ptop:
        tools.append(Tool("ptop", lambda i, o: ["ptop", i, o]))
    builds = [("nivelo", args.driver or args.nivelo)]
    if args.reference:
        builds.append(("reference", args.reference))
    for label, program in builds:
        for name, words, flags in sets:
            if args.driver:
                argv = lambda i, o, p=program, f=flags: [p, *f, i, o]
            else:
                argv = lambda i, o, p=program, w=words: [p, i, o, *w]
            tools.append(Tool(f"{label} {name}", argv))
    return tools


def run_once(tool, infile, scratch):
    """Runs `tool` once; returns (wall seconds, peak resident KB, CPU
    seconds: user and system)."""
    # Upper case: the program upper-cases the names it is given, as DOS did.
    outfile = os.path.join(scratch, "OUT.IND")
    report = os.path.join(scratch, "time.txt")
    if os.path.exists(outfile):
        os.remove(outfile)
    argv = ["/usr/bin/time", "-v", "-o", report, *tool.argv(infile, outfile)]
    out = open(outfile, "wb") if tool.stdout == "output" else subprocess.DEVNULL
    try:
        start = time.perf_counter()
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=out,
                              stderr=subprocess.PIPE)
        wall = time.perf_counter() - start
    finally:
        if out is not subprocess.DEVNULL:
            out.close()
    if done.returncode != 0:
        sys.exit(f"{tool.name} failed on {infile} (exit {done.returncode}): "
                 f"{done.stderr.decode(errors='replace')[-500:]}")
    if tool.writes_file and (not os.path.exists(outfile) or os.path.getsize(outfile) == 0):
        sys.exit(f"{tool.name} wrote no output for {infile}")
    peak = None
    cpu = 0.0
    with open(report) as f:
        for line in f:
            if "Maximum resident set size" in line:
                peak = int(line.rsplit(":", 1)[1])
            if "User time (seconds)" in line or "System time (seconds)" in line:
                cpu += float(line.rsplit(":", 1)[1])
    if os.path.exists(outfile):
        os.remove(outfile)
    return wall, peak, cpu


def measure(tools, infile, runs, ptop_runs, scratch, label):
    """Runs every tool `runs` times in rotating order (ptop `ptop_runs`
    times); returns {name: (median seconds, median peak KB, median CPU seconds)}."""
    walls = {t.name: [] for t in tools}
    peaks = {t.name: [] for t in tools}
    cpus = {t.name: [] for t in tools}
    subprocess.run(["cat", infile], stdout=subprocess.DEVNULL, check=True)  # warm the cache
    for r in range(runs):
        order = tools[r % len(tools):] + tools[:r % len(tools)]
        for tool in order:
            if tool.name == "ptop" and r >= ptop_runs:
                continue
            wall, peak, cpu = run_once(tool, infile, scratch)
            walls[tool.name].append(wall)
            peaks[tool.name].append(peak)
            cpus[tool.name].append(cpu)
        print(f"  {label}: round {r + 1}/{runs} done", file=sys.stderr)
    return {n: (statistics.median(walls[n]), statistics.median(peaks[n]),
                statistics.median(cpus[n])) for n in walls}


def mbps(size, seconds):
    return size / MB / seconds


def print_speed_table(results, sizes, files):
    names = list(results[files[0]].keys())
    head = "| tool |" + "".join(f" {f}: s | MB/s | peak MB |" for f in files)
    print(head)
    print("|---|" + "---:|---:|---:|" * len(files))
    for n in names:
        row = f"| {n} |"
        for f in files:
            sec, peak, _ = results[f][n]
            row += f" {sec:.3f} | {mbps(sizes[f], sec):,.1f} | {peak / 1024:.1f} |"
        print(row)
    print()


def print_ratio_table(results, files, sets):
    have_ptop = "ptop" in results[files[0]]
    print("| NIVELO options |" + "".join(f" {f}: % of cat |" + (" x ptop |" if have_ptop else "")
                                         + " % of default |" for f in files))
    print("|---|" + ("---:|" * (3 if have_ptop else 2)) * len(files))
    base = f"nivelo {sets[0][0]}"
    for name, _, _ in sets:
        row = f"| {name} |"
        for f in files:
            r = results[f]
            sec = r[f"nivelo {name}"][0]
            row += f" {100 * r['cat'][0] / sec:.1f}% |"
            if have_ptop:
                row += f" {r['ptop'][0] / sec:,.0f}x |"
            row += f" {100 * r[base][0] / sec:.0f}% |"
        print(row)
    print()


def print_comparison_table(results, memory, files, small, sets):
    """This build against the reference: wall times, CPU times (user and
    system, which a busy machine disturbs less) and peaks, each with the
    change in per cent (negative: this build is faster or smaller)."""
    print("| options | file | reference s | nivelo s | change | reference CPU s |"
          " nivelo CPU s | change | reference peak MB | nivelo peak MB | change |")
    print("|---|---|" + "---:|" * 9)
    for name, _, _ in sets:
        for f, r in [(f, results[f]) for f in files] + [(small, memory)]:
            (ref_s, ref_kb, ref_cpu) = r[f"reference {name}"]
            (new_s, new_kb, new_cpu) = r[f"nivelo {name}"]
            print(f"| {name} | {f} | {ref_s:.3f} | {new_s:.3f} | {100 * (new_s / ref_s - 1):+.1f}% |"
                  f" {ref_cpu:.3f} | {new_cpu:.3f} | {100 * (new_cpu / ref_cpu - 1):+.1f}% |"
                  f" {ref_kb / 1024:.1f} | {new_kb / 1024:.1f} | {100 * (new_kb / ref_kb - 1):+.1f}% |")
    print()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--nivelo", default=os.path.join(HERE, "..", "build", "nivelo"))
    parser.add_argument("--driver", help="time this engine driver instead of the program")
    parser.add_argument("--corpus", default=os.path.join(HERE, "corpus"))
    parser.add_argument("--runs", type=int, default=5, help="runs of each tool per file")
    parser.add_argument("--ptop-runs", type=int, help="runs of ptop (default: --runs)")
    parser.add_argument("--no-ptop", action="store_true", help="leave ptop out")
    parser.add_argument("--memory-runs", type=int, default=3, help="runs for the 10 MB input")
    parser.add_argument("--reference", help="a second build to time in the same rounds")
    parser.add_argument("--sets", help="option sets to run, by name, separated by commas "
                        f"(of: {', '.join(n for n, _, _ in OPTION_SETS)})")
    args = parser.parse_args()
    sets = OPTION_SETS
    if args.sets:
        wanted = [w.strip() for w in args.sets.split(",")]
        unknown = [w for w in wanted if w not in [n for n, _, _ in OPTION_SETS]]
        if unknown:
            sys.exit(f"unknown option set: {', '.join(unknown)}")
        sets = [s for s in OPTION_SETS if s[0] in wanted]
    ptop_runs = args.ptop_runs if args.ptop_runs is not None else args.runs

    files = ["corpus-lf.pas", "corpus-crlf.pas"]
    small = "corpus-10mb.pas"
    for f in files + [small]:
        if not os.path.exists(os.path.join(args.corpus, f)):
            sys.exit(f"{f} missing in {args.corpus}: run bench/make_corpus.py first")
    program = args.driver or args.nivelo
    for binary in [program] + ([args.reference] if args.reference else []):
        if not (os.path.isfile(binary) and os.access(binary, os.X_OK)):
            sys.exit(f"no NIVELO binary at {binary}: build it first")
    if not args.no_ptop and shutil.which("ptop") is None:
        sys.exit("ptop not found (Debian package fpc); use --no-ptop to leave it out")
    if not os.access("/usr/bin/time", os.X_OK):
        sys.exit("/usr/bin/time not found (Debian package time)")

    tools = make_tools(args, sets)
    sizes = {f: os.path.getsize(os.path.join(args.corpus, f)) for f in files + [small]}
    scratch = tempfile.mkdtemp(prefix="run-", dir=args.corpus)
    try:
        results = {}
        for f in files:
            results[f] = measure(tools, os.path.join(args.corpus, f), args.runs, ptop_runs,
                                 scratch, f)
        memory = measure(tools, os.path.join(args.corpus, small), args.memory_runs,
                         args.memory_runs, scratch, small)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)

    print(f"NIVELO: {os.path.realpath(program)}; {args.runs} runs per tool and file "
          f"(ptop {0 if args.no_ptop else ptop_runs}), medians.")
    if args.reference:
        print(f"Reference: {os.path.realpath(args.reference)}.")
    print(f"Input: {', '.join(f'{f} {sizes[f] / MB:.1f} MB' for f in files)}.")
    print()
    print_speed_table(results, sizes, files)
    print_ratio_table(results, files, sets)
    print(f"| tool | peak MB, {small} ({sizes[small] / MB:.0f} MB) |"
          f" peak MB, {files[0]} ({sizes[files[0]] / MB:.0f} MB) |")
    print("|---|---:|---:|")
    for name in results[files[0]]:
        print(f"| {name} | {memory[name][1] / 1024:.1f} | {results[files[0]][name][1] / 1024:.1f} |")
    if args.reference:
        print()
        print_comparison_table(results, memory, files, small, sets)


if __name__ == "__main__":
    main()
