#!/usr/bin/env python3
"""Keeps every test in the working directory it was started in.

A test that changes the process's directory changes it for every test that
runs after it in the same binary, and a test that fails half-way leaves it
changed. The code under test is given its files instead: a file system in
memory (tests/support/memory_file_system.h), or absolute paths into a
scratch directory.

Every call that changes the directory (chdir, fchdir, current_path with an
argument, os.chdir, os.fchdir) in a C++ or Python file under the tests
folder is reported as FILE:LINE, and the exit status is 1. Comments are not
read. The places in ALLOWED change the directory of a child process only,
between its fork and its exec; one that no longer does is reported too, to
be taken off the list.

Usage: check_working_directory.py [TESTS_DIR]
"""
import pathlib
import re
import sys

# File (relative to the tests folder) -> why its call leaves the test alone.
ALLOWED = {
    "support/child_process.h": "the child's directory, set after fork and before exec",
}

CPP_CALL = re.compile(r"\b(f?chdir\s*\(|current_path\s*\(\s*[^)\s])")
PYTHON_CALL = re.compile(r"\bos\s*\.\s*f?chdir\s*\(")


def code_of(line, suffix):
    """The line without its comment (a rough cut that ignores strings)."""
    marker = "#" if suffix == ".py" else "//"
    return line.split(marker, 1)[0]


def check(tests):
    problems = []
    seen_allowed = set()
    for path in sorted(tests.rglob("*")):
        if path.suffix not in (".h", ".cpp", ".py") or not path.is_file():
            continue
        rel = path.relative_to(tests).as_posix()
        pattern = PYTHON_CALL if path.suffix == ".py" else CPP_CALL
        for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
            if not pattern.search(code_of(line, path.suffix)):
                continue
            if rel in ALLOWED:
                seen_allowed.add(rel)
                continue
            problems.append(f"{rel}:{number}: changes the working directory: {line.strip()}")
    for rel in sorted(set(ALLOWED) - seen_allowed):
        problems.append(f"{rel}: allowed to change a child's directory, but no longer does;"
                        " take it off ALLOWED")
    return problems


def main():
    tests = pathlib.Path(sys.argv[1] if len(sys.argv) > 1
                         else pathlib.Path(__file__).resolve().parent)
    problems = check(tests)
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
