#!/usr/bin/env python3
"""Runs the examples of a document of the project with the built nivelo and
checks that the document shows what the program writes.

    check_doc_examples.py DOC NIVELO_BINARY [--update]

The examples are fenced code blocks, told apart by their info string (what
follows the opening fence; a renderer shows only the first word):

    ```pascal [NAME]
        a source; it is saved as NAME (example.pas when none is given),
        and the blocks after it until the next source use it
    ```pascal output [WORD...]
        what `nivelo NAME - WORD...` writes for the last source
    ```console
        lines "$ COMMAND" run by the shell, each followed by what it
        prints on standard output

Everything runs in a scratch directory that holds the sources met so far and
a .nivelo with "/PASCAL:OBJFPC --root", with the binary's directory first on
the PATH. Each output block is also run again on itself: a second run must
write the same text, and --show-style must print the same style for the
output as for the source.

With --update the output and console blocks are rewritten with what the
program prints (read every change before keeping it).
"""
import os
import pathlib
import shlex
import subprocess
import sys
import tempfile

SETTINGS = "/PASCAL:OBJFPC --root\n"


class Block:
    def __init__(self, info, first, lines):
        self.info = info.split()
        self.first = first  # the line number of the first content line (1-based)
        self.lines = lines  # the content lines, without their line ends

    @property
    def kind(self):
        if not self.info:
            return None
        if self.info[0] == "pascal":
            return "output" if self.info[1:2] == ["output"] else "source"
        if self.info[0] == "console":
            return "console"
        return None


def read_blocks(text):
    """The fenced blocks of a Markdown text, with their place."""
    blocks = []
    lines = text.split("\n")
    i = 0
    while i < len(lines):
        line = lines[i]
        if line.startswith("```"):
            info = line[3:].strip()
            body = []
            j = i + 1
            while j < len(lines) and not lines[j].startswith("```"):
                body.append(lines[j])
                j += 1
            blocks.append(Block(info, i + 2, body))
            i = j + 1
        else:
            i += 1
    return blocks


def as_text(lines):
    return "".join(line + "\n" for line in lines)


class Scratch:
    def __init__(self, root, binary):
        self.root = pathlib.Path(root)
        (self.root / ".nivelo").write_text(SETTINGS)
        self.env = dict(os.environ)
        self.env["PATH"] = str(pathlib.Path(binary).resolve().parent) + os.pathsep + \
            self.env.get("PATH", "")
        self.binary = str(pathlib.Path(binary).resolve())

    def save(self, name, text):
        path = self.root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_bytes(text.encode())

    def nivelo(self, args, stdin=None):
        done = subprocess.run([self.binary] + args, cwd=self.root, env=self.env,
                              input=stdin, capture_output=True, timeout=60)
        return done.returncode, done.stdout.decode(errors="replace"), \
            done.stderr.decode(errors="replace")

    def shell(self, command):
        done = subprocess.run(command, shell=True, cwd=self.root, env=self.env,
                              capture_output=True, timeout=60)
        return done.stdout.decode(errors="replace")


def style_of(scratch, name):
    code, out, err = scratch.nivelo(["--show-style", name])
    return out.split(": ", 1)[-1].strip() if code == 0 else f"failed ({code}): {err.strip()}"


def main():
    args = [a for a in sys.argv[1:] if a != "--update"]
    update = "--update" in sys.argv[1:]
    if len(args) != 2:
        print(__doc__)
        return 2
    doc, binary = pathlib.Path(args[0]), args[1]
    text = doc.read_text()
    blocks = read_blocks(text)
    failures = []
    replaced = {}  # first content line -> new content lines
    with tempfile.TemporaryDirectory() as root:
        scratch = Scratch(root, binary)
        name = None
        examples = 0
        for block in blocks:
            where = f"{doc.name}:{block.first}"
            if block.kind == "source":
                name = block.info[1] if len(block.info) > 1 else "example.pas"
                scratch.save(name, as_text(block.lines))
            elif block.kind == "output":
                examples += 1
                if name is None:
                    failures.append(f"{where}: an output block with no source before it")
                    continue
                words = block.info[2:]
                code, out, err = scratch.nivelo([name, "-"] + words)
                if code != 0:
                    failures.append(f"{where}: nivelo {name} - {' '.join(words)} exits {code}: {err}")
                    continue
                if update:
                    replaced[block.first] = out.split("\n")[:-1]
                elif out != as_text(block.lines):
                    failures.append(f"{where}: nivelo {name} - {' '.join(words)} writes\n{out}")
                # The output is its own output, in the style it was made in.
                again_name = "again." + name.rsplit(".", 1)[-1]
                scratch.save(again_name, out)
                _, again, _ = scratch.nivelo([again_name, "-"] + words)
                if again != out:
                    failures.append(f"{where}: a second run changes the output:\n{again}")
                source_style = style_of(scratch, name)
                output_style = style_of(scratch, again_name)
                if "--style" not in " ".join(words) and source_style != output_style:
                    failures.append(f"{where}: the output derives {output_style}, "
                                    f"the source {source_style}")
            elif block.kind == "console":
                examples += 1
                new_lines = []
                expected = []
                actual = []
                for line in block.lines + ["$ "]:
                    if line.startswith("$ "):
                        if new_lines and expected != actual:
                            failures.append(f"{where}: {new_lines[-1]} prints\n" +
                                            as_text(actual))
                        if line == "$ ":
                            break
                        new_lines.append(line)
                        expected = []
                        actual = scratch.shell(line[2:]).split("\n")[:-1]
                        new_lines.extend(actual)
                    else:
                        expected.append(line)
                if update:
                    replaced[block.first] = new_lines
        if examples == 0:
            failures.append(f"{doc.name}: no examples found")
    if update:
        lines = text.split("\n")
        out = []
        i = 0
        starts = {b.first - 1: b for b in blocks}
        while i < len(lines):
            b = starts.pop(i, None)
            if b is not None and b.first in replaced:
                out.extend(replaced[b.first])
                i += len(b.lines)
                continue
            out.append(lines[i])
            i += 1
        doc.write_text("\n".join(out))
        failures = [f for f in failures if "writes\n" not in f and " prints\n" not in f]
    for failure in failures:
        print("FAIL:", failure)
    if not failures:
        print(f"{doc.name}: every example is what nivelo writes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
