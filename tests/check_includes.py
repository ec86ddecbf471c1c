#!/usr/bin/env python3
"""Keeps the folders of src/ in one-way layers, and the files of each folder
in one-way order.

Each folder may include its own headers and those of the folders below it in
LAYERS, never one above it. main.cpp sits at the top. Every upward include is
reported as FILE:LINE with the folders involved, and the exit status is 1.

Inside a folder, a file may include another only when that one does not
include it back, directly or by way of others of the folder; nor may a
module (NAME.h with its NAME.cpp) include the header of one that includes
its own, other than the pairs in KNOWN_MUTUAL, which are still to be
undone; in a folder with no such pair left, not by way of other modules of
the folder either. Every such cycle or pair is reported, and the exit
status is 1; a known pair that has gone is reported too, to be taken off
the list.

Usage: check_includes.py [SRC_DIR]
       check_includes.py --self-test   (the checks over small trees of their own)
"""
import pathlib
import re
import sys
import tempfile

# Bottom to top: the shared vocabulary, the character tables, the operating
# system, the keyword tables, the engine that re-indents one text, the help
# viewer, the command line and its files, and the program entry.
LAYERS = ["base", "textutil", "platform", "keywords", "engine", "help", "config", "cli"]

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def layer_of(folder):
    return LAYERS.index(folder) if folder in LAYERS else None


def check(src):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src)
        # A file at the top of src/ (main.cpp) may include anything.
        own = layer_of(rel.parts[0]) if len(rel.parts) > 1 else len(LAYERS)
        if own is None:
            problems.append(f"{rel}: folder '{rel.parts[0]}' is not in the layer list")
            continue
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            target = match.group(1).split("/")
            if len(target) < 2:
                continue
            theirs = layer_of(target[0])
            if theirs is None:
                problems.append(f"{rel}:{number}: includes '{match.group(1)}' "
                                f"from a folder that is not in the layer list")
            elif theirs > own:
                problems.append(f"{rel}:{number}: '{rel.parts[0]}' includes "
                                f"'{match.group(1)}', which is above it "
                                f"(order: {' < '.join(LAYERS)})")
    return problems


def folder_includes(src):
    """For each file of a folder ("folder/NAME.h"), the other files of the
    same folder that it includes."""
    edges = {}
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(src)
        if len(rel.parts) < 2:
            continue
        folder = "/".join(rel.parts[:-1])
        targets = edges.setdefault(str(rel), set())
        for line in path.read_text(errors="replace").splitlines():
            match = INCLUDE.match(line)
            if not match:
                continue
            target = pathlib.PurePosixPath(match.group(1))
            if str(target.parent) == folder and str(target) != str(rel):
                targets.add(str(target))
    return edges


# Modules of one folder that include each other's headers, from before the
# check looked at modules: each is to be undone, and taken off the list then.
KNOWN_MUTUAL = {
    ("engine/case_pass", "engine/line_reader"),
    ("engine/held_output", "engine/run"),
    ("engine/keyword_machine", "engine/run"),
    ("engine/line_reader", "engine/run"),
    ("engine/output_writer", "engine/run"),
    ("keywords/keyword_listing", "keywords/keyword_table"),
}


def mutual_modules(edges):
    """The pairs of modules of one folder that include each other's headers,
    each pair sorted."""
    includes = {}
    for name, targets in edges.items():
        module = name.rsplit(".", 1)[0]
        others = {target.rsplit(".", 1)[0] for target in targets}
        includes.setdefault(module, set()).update(others - {module})
    return sorted({tuple(sorted((a, b))) for a in includes for b in includes[a]
                   if a in includes.get(b, ())})


def module_graph(edges, excused=()):
    """For each module of a folder, the other modules of the folder whose
    headers it includes, less the pairs in `excused` (either way round)."""
    graph = {}
    for name, targets in edges.items():
        module = name.rsplit(".", 1)[0]
        graph.setdefault(module, set()).update(target.rsplit(".", 1)[0] for target in targets)
    for module, others in graph.items():
        others.discard(module)
    for a, b in excused:
        graph.get(a, set()).discard(b)
        graph.get(b, set()).discard(a)
    return graph


def module_cycles(edges, excused):
    """The groups of three modules or more of one folder that include each
    other's headers round in a cycle (two are a pair, reported as such), in
    the folders that hold none of the excused pairs."""
    unfinished = {a.rsplit("/", 1)[0] for pair in excused for a in pair}
    return [group for group in cycles_of(module_graph(edges))
            if len(group) > 2 and group[0].rsplit("/", 1)[0] not in unfinished]


def cycles_of(edges):
    """The groups of files that include each other round in a cycle (the
    strongly connected components of more than one file), each sorted."""
    index = {}  # the order in which the search reached each file
    low = {}  # the earliest file reachable back from each
    stack, on_stack, groups = [], set(), []
    for root in sorted(edges):
        if root in index:
            continue
        work = [(root, iter(sorted(edges.get(root, ()))))]
        index[root] = low[root] = len(index)
        stack.append(root)
        on_stack.add(root)
        while work:
            node, rest = work[-1]
            following = next(rest, None)
            if following is not None:
                if following not in index:
                    index[following] = low[following] = len(index)
                    stack.append(following)
                    on_stack.add(following)
                    work.append((following, iter(sorted(edges.get(following, ())))))
                elif following in on_stack:
                    low[node] = min(low[node], index[following])
                continue
            work.pop()
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
    return groups


def report(src, known=frozenset(KNOWN_MUTUAL)):
    """What is wrong with the includes under `src`, one line each, and the
    notes that fail nothing (known pairs that have gone)."""
    lines = check(src)
    if lines:
        lines.append(f"{len(lines)} upward include(s)")
    edges = folder_includes(src)
    for group in cycles_of(edges):
        lines.append("files that include each other in a cycle: " + ", ".join(group))
    pairs = mutual_modules(edges)
    for a, b in pairs:
        if (a, b) not in known:
            lines.append(f"modules that include each other: {a} and {b}")
    for group in module_cycles(edges, known):
        lines.append("modules that include each other round in a cycle: " + ", ".join(group))
    notes = [f"no longer include each other, to be taken off KNOWN_MUTUAL: {a} and {b}"
             for a, b in sorted(set(known) - set(pairs))]
    return lines, notes


# Small trees, each file with the folders of src/ it includes, and the
# first words of the lines the checks must report about it (none: clean).
SELF_TESTS = [
    ("one-way", {"config/a.h": [], "config/a.cpp": ["config/a.h", "config/b.h"],
                 "config/b.h": ["base/x.h"], "config/b.cpp": ["config/b.h"], "base/x.h": []},
     []),
    ("upward", {"base/x.h": ["config/a.h"], "config/a.h": []},
     ["base/x.h:1: 'base' includes", "1 upward include(s)"]),
    ("file cycle", {"config/a.h": ["config/b.h"], "config/b.h": ["config/a.h"]},
     ["files that include each other in a cycle: config/a.h, config/b.h",
      "modules that include each other: config/a and config/b"]),
    ("module pair", {"config/a.h": [], "config/a.cpp": ["config/a.h", "config/b.h"],
                     "config/b.h": [], "config/b.cpp": ["config/b.h", "config/a.h"]},
     ["modules that include each other: config/a and config/b"]),
    ("module cycle", {"config/a.h": [], "config/a.cpp": ["config/a.h", "config/b.h"],
                      "config/b.h": [], "config/b.cpp": ["config/b.h", "config/c.h"],
                      "config/c.h": [], "config/c.cpp": ["config/c.h", "config/a.h"]},
     ["modules that include each other round in a cycle: config/a, config/b, config/c"]),
]

# The same for a folder that still holds a known pair: only the pair is
# excused, and it is known, so nothing is reported.
SELF_TESTS_KNOWN = {("engine/a", "engine/b")}
SELF_TESTS.append(
    ("unfinished folder", {"engine/a.h": [], "engine/a.cpp": ["engine/a.h", "engine/b.h"],
                           "engine/b.h": [], "engine/b.cpp": ["engine/b.h", "engine/c.h",
                                                              "engine/a.h"],
                           "engine/c.h": [], "engine/c.cpp": ["engine/c.h", "engine/a.h"]},
     []))


def self_test():
    failed = 0
    for name, files, expected in SELF_TESTS:
        with tempfile.TemporaryDirectory() as root:
            src = pathlib.Path(root)
            for path, includes in files.items():
                (src / path).parent.mkdir(parents=True, exist_ok=True)
                (src / path).write_text("".join(f'#include "{i}"\n' for i in includes))
            lines, _ = report(src, frozenset(SELF_TESTS_KNOWN))
        if len(lines) != len(expected) or any(
                not line.startswith(start) for line, start in zip(lines, expected)):
            failed += 1
            print(f"{name}: expected {expected}, got {lines}")
    print(f"{len(SELF_TESTS) - failed} of {len(SELF_TESTS)} trees as expected")
    return 1 if failed else 0


def main():
    if len(sys.argv) > 1 and sys.argv[1] == "--self-test":
        return self_test()
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    lines, notes = report(src)
    for line in lines + notes:
        print(line)
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main())
