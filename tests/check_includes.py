#!/usr/bin/env python3
"""Keeps the folders of src/ in one-way layers, and the files of each folder
in one-way order.

Each folder may include its own headers and those of the folders below it in
LAYERS, never one above it. main.cpp sits at the top. Every upward include is
reported as FILE:LINE with the folders involved, and the exit status is 1.

Inside a folder, a file may include another only when that one does not
include it back, directly or by way of others of the folder; nor may a
module (NAME.h with its NAME.cpp) include the header of one that includes
its own, other than the pairs in KNOWN_MUTUAL, which are still to be undone.
Every such cycle or pair is reported, and the exit status is 1; a known pair
that has gone is reported too, to be taken off the list.

Usage: check_includes.py [SRC_DIR]
"""
import pathlib
import re
import sys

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
    ("config/project_settings", "config/start_up"),
    ("engine/case_pass", "engine/line_reader"),
    ("engine/held_output", "engine/run"),
    ("engine/keyword_machine", "engine/run"),
    ("engine/line_reader", "engine/run"),
    ("engine/output_writer", "engine/run"),
    ("engine/scan_lines", "engine/scan_loop"),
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


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} upward include(s)")
    edges = folder_includes(src)
    cycles = cycles_of(edges)
    for group in cycles:
        print("files that include each other in a cycle: " + ", ".join(group))
    pairs = mutual_modules(edges)
    new = [pair for pair in pairs if pair not in KNOWN_MUTUAL]
    for a, b in new:
        print(f"modules that include each other: {a} and {b}")
    for a, b in sorted(KNOWN_MUTUAL - set(pairs)):
        print(f"no longer include each other, to be taken off KNOWN_MUTUAL: {a} and {b}")
    return 1 if problems or cycles or new else 0


if __name__ == "__main__":
    sys.exit(main())
