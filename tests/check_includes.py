#!/usr/bin/env python3
"""Keeps the folders of src/ in one-way layers.

Each folder may include its own headers and those of the folders below it in
LAYERS, never one above it. main.cpp sits at the top. Every upward include is
reported as FILE:LINE with the folders involved, and the exit status is 1.

Usage: check_includes.py [SRC_DIR]
"""
import pathlib
import re
import sys

# Bottom to top: the shared vocabulary, the operating system, the character
# tables, the keyword tables, the engine that re-indents one text, the help
# viewer, the command line and its files, and the program entry.
LAYERS = ["base", "platform", "textutil", "keywords", "engine", "help", "config", "cli"]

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


def main():
    src = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else
                       pathlib.Path(__file__).resolve().parent.parent / "src")
    problems = check(src)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} upward include(s)")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
