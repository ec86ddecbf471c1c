#!/usr/bin/env python3
"""Measures how well the OBJFPC dialect keeps the indentation that authors
gave their Free Pascal sources, on every kind of source file, and looks for
the files it wrecks or that move again on a second run.

    bench/objfpc_agreement.py BUILD/nivelo [--sample all|held-out|training]
                              [--source DIR] [--kinds pas,pp,inc,lpr,dpr]
                              [--jobs N] [--styles] [--list] [--markdown]
                              [-- EXTRA WORDS...]

The sources are the .pas, .pp, .inc, .lpr and .dpr files (any letter case)
under --source (default /usr/share/fpcsrc/3.2.2, Debian package
fpc-source-3.2.2), in sorted path order; --kinds takes fewer. The sample
"all" (the default) is every file; the training sample is every file whose
index % 25 == 0, the held-out sample index % 25 == 12. Each file is
re-indented on its own (`nivelo - - /PASCAL:OBJFPC` and the extra words, the
source on standard input), and its output compared with it line by line:

- same: the share of the source's non-blank lines that start in the same
  column in the output (leading blanks and tabs, a tab to the next multiple
  of 8);
- change: the share of them whose change of column from the previous
  non-blank line is the same in the output (a file's first non-blank line
  has no previous line and counts as not kept).

Lines are split at LF (a CR before it is dropped). A file whose output has
another number of lines is left out of the shares and counted apart: a
source whose last line has no line end is one.

A file is wrecked when its output

- moves a part word (a line of code that starts with INTERFACE,
  IMPLEMENTATION, INITIALIZATION or FINALIZATION) or the final END. that the
  author wrote in column 0 out of column 0;
- has its deepest line more than 16 columns deeper than the source's deepest;
- no longer starts with the UTF-8 byte-order mark the source starts with.

Each output is re-indented once more: a file is unstable when that second
pass changes it. With --styles, the style derived from each output
(--show-style) must also be the style derived from its source; a file where
it is not is counted as a style that moves. A run that ends with
" ** premature end of file" is a premature end; a scan of the source of our
own tells whether it truly leaves a "{ }" or "(* *)" comment open (strings
end with their line, "//" with it too).

--list names every wrecked and unstable file, every style that moves and
every premature end, with the reason; --markdown prints the table as
Markdown, for notes.
"""

import argparse
import os
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

PREMATURE = b"premature end of file"
KINDS = ("pas", "pp", "inc", "lpr", "dpr")
BOM = b"\xef\xbb\xbf"
PART_WORDS = (b"INTERFACE", b"IMPLEMENTATION", b"INITIALIZATION", b"FINALIZATION")
DEEPER_LIMIT = 16


def kind_of(name):
    ext = name.rsplit(".", 1)[-1].lower() if "." in name else ""
    return ext if ext in KINDS else None


def source_files(root, kinds):
    found = []
    for directory, _, names in os.walk(root):
        for name in names:
            if kind_of(name) in kinds:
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


WORD_START = set(b"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_")
WORD_CHARS = WORD_START | set(b"0123456789")


def code_starts(lines):
    """For each line, the first word of code on it (upper case) and the
    character after that word, or None when the line starts inside a
    comment or holds no code. Also whether the text leaves a comment open.
    Comments are "{ }" and "(* *)" (not nested) and "//"; strings end with
    their line."""
    starts = []
    open_ = None  # "}" or ")" while a comment is open
    for line in lines:
        first = None
        in_comment_at_start = open_ is not None
        i, n = 0, len(line)
        while i < n:
            c = line[i]
            if open_ == "}":
                if c == 0x7D:
                    open_ = None
                i += 1
                continue
            if open_ == ")":
                if c == 0x2A and i + 1 < n and line[i + 1] == 0x29:
                    open_ = None
                    i += 2
                else:
                    i += 1
                continue
            if c == 0x7B:
                open_ = "}"
                i += 1
            elif c == 0x28 and i + 1 < n and line[i + 1] == 0x2A:
                open_ = ")"
                i += 2
            elif c == 0x2F and i + 1 < n and line[i + 1] == 0x2F:
                break
            elif c in (0x20, 0x09, 0x0C, 0x1A):
                i += 1
            else:
                if first is None and not in_comment_at_start:
                    if c in WORD_START:
                        j = i
                        while j < n and line[j] in WORD_CHARS:
                            j += 1
                        after = line[j:j + 1]
                        first = (line[i:j].upper(), after)
                    else:
                        first = (b"", line[i:i + 1])
                in_comment_at_start = False
                if c == 0x27:
                    j = line.find(b"'", i + 1)
                    i = n if j < 0 else j + 1
                else:
                    i += 1
        starts.append(first)
    return starts, open_ is not None


def run(binary, data, words):
    done = subprocess.run([binary, "-", "-", "/PASCAL:OBJFPC", *words], input=data,
                          capture_output=True, timeout=600)
    return done.stdout, done.stderr, done.returncode


def shown_style(binary, path, words):
    done = subprocess.run([binary, "--show-style", path, "/PASCAL:OBJFPC", *words],
                          capture_output=True, timeout=600)
    text = done.stdout.decode("latin-1").strip()
    return text.rsplit(": ", 1)[-1] if text else "(none)"


def wrecks(data, out, src, dst):
    """The reasons the output wrecks the source, if any."""
    reasons = []
    if data.startswith(BOM) and not out.startswith(BOM):
        reasons.append("byte-order mark no longer first")
    if len(src) == len(dst):
        starts, _ = code_starts(src)
        final_end = None
        for i, s in enumerate(starts):
            if s is not None and s[0] == b"END" and s[1] == b".":
                final_end = i
        for i, s in enumerate(starts):
            if s is None or width(src[i]) != 0 or width(dst[i]) == 0:
                continue
            if s[0] in PART_WORDS:
                reasons.append("%s in line %d moved to column %d"
                               % (s[0].decode().lower(), i + 1, width(dst[i])))
            elif i == final_end:
                reasons.append("final end. in line %d moved to column %d" % (i + 1, width(dst[i])))
    deepest_src = max((width(l) for l in src if l.strip(b" \t\f\x1a")), default=0)
    deepest_dst = max((width(l) for l in dst if l.strip(b" \t\f\x1a")), default=0)
    if deepest_dst > deepest_src + DEEPER_LIMIT:
        reasons.append("deepest line at column %d, the source's at %d" % (deepest_dst, deepest_src))
    return reasons


def measure(binary, root, name, words, styles):
    path = os.path.join(root, name)
    data = open(path, "rb").read()
    out, err, code = run(binary, data, words)
    again, _, _ = run(binary, out, words)
    src, dst = split(data), split(out)
    result = {"premature": PREMATURE in err, "failed": code != 0,
              "unstable": again != out, "counted": False, "style_moves": None,
              "lines": 0, "same": 0, "same_change": 0,
              "wrecks": wrecks(data, out, src, dst),
              "comment_open": code_starts(src)[1]}
    if styles:
        with tempfile.TemporaryDirectory() as scratch:
            copy = os.path.join(scratch, os.path.basename(name))
            with open(copy, "wb") as f:
                f.write(out)
            before, after = shown_style(binary, path, words), shown_style(binary, copy, words)
            if before != after:
                result["style_moves"] = (before, after)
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


def summarize(results):
    counted = [r for r in results if r["counted"]]
    lines = sum(r["lines"] for r in counted)
    premature = [r for r in results if r["premature"]]
    return {
        "files": len(results),
        "counted": len(counted),
        "lines": lines,
        "same": 100 * sum(r["same"] for r in counted) / max(lines, 1),
        "change": 100 * sum(r["same_change"] for r in counted) / max(lines, 1),
        "wrecked": sum(bool(r["wrecks"]) for r in results),
        "unstable": sum(r["unstable"] for r in results),
        "style_moves": sum(r["style_moves"] is not None for r in results),
        "premature": len(premature),
        "premature_open": sum(r["comment_open"] for r in premature),
        "failed": sum(r["failed"] for r in results),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("binary")
    parser.add_argument("--sample", choices=["all", "held-out", "training"], default="all")
    parser.add_argument("--source", default="/usr/share/fpcsrc/3.2.2")
    parser.add_argument("--kinds", default=",".join(KINDS),
                        help="the source kinds measured, by extension (default: all five)")
    parser.add_argument("--jobs", type=int, default=min(6, os.cpu_count() or 1))
    parser.add_argument("--styles", action="store_true",
                        help="also derive the style of every output and compare it")
    parser.add_argument("--list", action="store_true",
                        help="name the wrecked and unstable files and the premature ends")
    parser.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    parser.add_argument("words", nargs="*", help="extra words for every run (after --)")
    args = parser.parse_args()

    kinds = [k.strip().lower().lstrip(".") for k in args.kinds.split(",") if k.strip()]
    unknown = [k for k in kinds if k not in KINDS]
    if unknown:
        parser.error("unknown kind %s (valid: %s)" % (", ".join(unknown), ", ".join(KINDS)))
    files = source_files(args.source, kinds)
    if args.sample == "held-out":
        files = [f for i, f in enumerate(files) if i % 25 == 12]
    elif args.sample == "training":
        files = [f for i, f in enumerate(files) if i % 25 == 0]
    if not files:
        print("no source files under %s" % args.source, file=sys.stderr)
        return 2
    binary = os.path.abspath(args.binary)
    with ThreadPoolExecutor(args.jobs) as pool:
        results = list(pool.map(
            lambda f: measure(binary, args.source, f, args.words, args.styles), files))

    rows = []
    for k in kinds:
        part = [r for f, r in zip(files, results) if kind_of(f) == k]
        if part:
            rows.append(("." + k, summarize(part)))
    rows.append(("all", summarize(results)))

    heads = ["kind", "files", "counted", "lines", "same", "change", "wrecked", "unstable"]
    if args.styles:
        heads.append("style moves")
    heads += ["premature (comment open)", "failed"]

    def cells(name, s):
        c = [name, str(s["files"]), str(s["counted"]), str(s["lines"]),
             "%.1f%%" % s["same"], "%.1f%%" % s["change"], str(s["wrecked"]), str(s["unstable"])]
        if args.styles:
            c.append(str(s["style_moves"]))
        c += ["%d (%d)" % (s["premature"], s["premature_open"]), str(s["failed"])]
        return c

    table = [heads] + [cells(n, s) for n, s in rows]
    print(f"OBJFPC agreement, {args.sample} sample of {args.source}"
          + (f", words: {' '.join(args.words)}" if args.words else ""))
    if args.markdown:
        print("| " + " | ".join(heads) + " |")
        print("|" + "|".join(["---"] + ["---:"] * (len(heads) - 1)) + "|")
        for row in table[1:]:
            print("| " + " | ".join(row) + " |")
    else:
        sizes = [max(len(row[i]) for row in table) for i in range(len(heads))]
        for row in table:
            print("  " + "  ".join(cell.ljust(sizes[i]) if i == 0 else cell.rjust(sizes[i])
                                   for i, cell in enumerate(row)))
    if args.list:
        for f, r in zip(files, results):
            for reason in r["wrecks"]:
                print("  wrecked:", f, "-", reason)
            if r["unstable"]:
                print("  unstable:", f)
            if r["style_moves"] is not None:
                print("  style moves:", f, "- %s, then %s" % r["style_moves"])
            if r["premature"]:
                print("  premature end:", f,
                      "- a comment is left open" if r["comment_open"] else "- no comment is left open")
            if r["failed"]:
                print("  failed:", f)
    return 0


if __name__ == "__main__":
    sys.exit(main())
