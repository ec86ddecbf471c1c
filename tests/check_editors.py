#!/usr/bin/env python3
"""Runs the editor recipes of doc/editors.md with the built nivelo first on
the PATH, in a scratch project whose subdirectory has a .nivelo of its own
(/KEYWORDS:UC), so that a recipe that loses the file's name shows it.

    check_editors.py SOURCE_DIR NIVELO_BINARY vim
        the :%! filter line of the doc and contrib/nivelo.vim (:Nivelo, a
        failed run, the cursor, the save hook, CR LF files), in vim -es
    check_editors.py SOURCE_DIR NIVELO_BINARY emacs
        contrib/nivelo.el in emacs --batch (the buffer, point, a failed run,
        the save mode, CR LF files)
    check_editors.py SOURCE_DIR NIVELO_BINARY commands
        the Lazarus external tool and the VS Code formatter setting, run as
        the IDE and the extension run them (the IDEs themselves are not
        here)

Exits 77 (a skip for CTest) with the reason when the editor is not
installed.
"""
import json
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

SOURCE = "program p;\nbegin\nfoo;\nend.\n"
PLAIN = "  program p;\n  begin\n    foo;\n  end.\n"      # no settings file
UPPER = "  PROGRAM p;\n  BEGIN\n    foo;\n  END.\n"      # with sub/.nivelo
SKIP = 77


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def skip(reason):
    print("skipped:", reason)
    sys.exit(SKIP)


def expect(what, actual, expected):
    if actual != expected:
        fail(f"{what}:\n  got      {actual!r}\n  expected {expected!r}")


class Project:
    """A scratch project: sub/.nivelo asks for upper-case keywords."""

    def __init__(self, scratch, binary):
        self.root = pathlib.Path(scratch) / "project"
        (self.root / "sub").mkdir(parents=True)
        (self.root / "sub/.nivelo").write_text("/KEYWORDS:UC\n")
        self.env = dict(os.environ)
        self.env["PATH"] = str(pathlib.Path(binary).parent) + os.pathsep + self.env.get("PATH", "")
        self.env["HOME"] = str(pathlib.Path(scratch))

    def write(self, name, text, newline="\n"):
        path = self.root / name
        path.write_bytes(text.replace("\n", newline).encode())
        return path

    def read(self, name):
        return (self.root / name).read_bytes().decode()

    def run(self, words, **options):
        return subprocess.run(words, cwd=options.pop("cwd", self.root), env=self.env,
                              capture_output=True, text=True, **options)


def doc_text(source):
    return (pathlib.Path(source) / "doc/editors.md").read_text()


def blocks(source, language):
    return re.findall(r"```" + language + r"\n(.*?)```", doc_text(source), re.S)


# ---------------------------------------------------------------- vim

def check_vim(source, binary):
    if not shutil.which("vim"):
        skip("vim is not installed (Debian package vim)")
    plugin = pathlib.Path(source).resolve() / "contrib/nivelo.vim"
    vim_blocks = blocks(source, "vim")
    filters = [line for block in vim_blocks for line in block.splitlines() if line.startswith(":%!")]
    if not filters:
        fail("doc/editors.md shows no :%! filter line for vim")
    if not any("contrib/nivelo.vim" in block for block in vim_blocks):
        fail("doc/editors.md does not show how to source contrib/nivelo.vim")

    with tempfile.TemporaryDirectory() as scratch:
        project = Project(scratch, binary)
        results = pathlib.Path(scratch) / "results"

        def vim(name, commands):
            """Runs `commands` on the file `name` in vim -es; the lines that
            they write with Out() come back."""
            script = pathlib.Path(scratch) / "script.vim"
            escaped = name.replace(" ", "\\ ")
            script.write_text("\n".join([
                f"let g:results = {json.dumps(str(results))}",
                "let g:out = []",
                "function! Out(value) abort",
                "  call add(g:out, type(a:value) == v:t_string ? a:value : string(a:value))",
                "endfunction",
                f"source {plugin}",
                f"edit {escaped}",
            ] + commands + ["call writefile(g:out, g:results)", "qa!"]) + "\n")
            if results.exists():
                results.unlink()
            done = project.run(["vim", "-Nu", "NONE", "-i", "NONE", "-n", "-es", "-S", str(script)],
                               stdin=subprocess.DEVNULL, timeout=120)
            if not results.exists():
                fail(f"vim did not finish the script ({done.returncode}):\n{done.stdout}{done.stderr}")
            return results.read_text().splitlines()

        # The doc's filter line, as typed.
        for line in filters:
            project.write("sub/x.pas", SOURCE)
            out = vim("sub/x.pas", [line[1:], "call Out(join(getline(1, '$'), '|'))"])
            expect(f"{line} in vim", out, ["|".join(UPPER.splitlines())])

        # :Nivelo, with the cursor on the "o" of "foo".
        project.write("sub/x.pas", SOURCE)
        out = vim("sub/x.pas", [
            "call cursor(3, 2)", "Nivelo",
            "call Out(join(getline(1, '$'), '|'))",
            "call Out(getline('.')[col('.') - 1 :])",
            "call Out(&modified)",
        ])
        expect(":Nivelo", out, ["|".join(UPPER.splitlines()), "oo;", "1"])

        # A failed run keeps the buffer and says why.
        project.write("sub/x.pas", SOURCE)
        out = vim("sub/x.pas", [
            "redir => g:said", "silent Nivelo /K:X", "redir END",
            "call Out(join(getline(1, '$'), '|'))",
            "call Out(&modified)",
            "call Out(g:said =~# 'Option not valid')",
        ])
        expect(":Nivelo /K:X", out, ["|".join(SOURCE.splitlines()), "0", "1"])

        # The save hook, also for a name with a blank and in another letter
        # case; it leaves other files alone.
        for name in ("sub/x.pas", "sub/my unit.PAS"):
            project.write(name, SOURCE)
            vim(name, ["let g:nivelo_on_save = 1", "write"])
            expect(f"saving {name} with g:nivelo_on_save", project.read(name), UPPER)
        project.write("sub/notes.txt", SOURCE)
        vim("sub/notes.txt", ["let g:nivelo_on_save = 1", "write"])
        expect("saving a text file", project.read("sub/notes.txt"), SOURCE)
        project.write("sub/x.pas", SOURCE)
        vim("sub/x.pas", ["write"])
        expect("saving without g:nivelo_on_save", project.read("sub/x.pas"), SOURCE)

        # A file with CR LF line ends keeps them.
        project.write("sub/dos.pas", SOURCE, "\r\n")
        vim("sub/dos.pas", ["Nivelo", "write"])
        expect("a CR LF file", (project.root / "sub/dos.pas").read_bytes(),
               UPPER.replace("\n", "\r\n").encode())


# ---------------------------------------------------------------- Emacs

def check_emacs(source, binary):
    if not shutil.which("emacs"):
        skip("Emacs is not installed (Debian package emacs-nox)")
    contrib = pathlib.Path(source).resolve() / "contrib"
    if not any("(require 'nivelo)" in block for block in blocks(source, "elisp")):
        fail("doc/editors.md does not show how to load contrib/nivelo.el")

    with tempfile.TemporaryDirectory() as scratch:
        project = Project(scratch, binary)
        results = pathlib.Path(scratch) / "results"

        def emacs(name, forms):
            """Visits `name` and evaluates `forms`; each (out VALUE) comes
            back as one line."""
            script = pathlib.Path(scratch) / "script.el"
            script.write_text(
                "(require 'nivelo)\n"
                "(defvar results nil)\n"
                "(defun out (value) (push (if (stringp value) value (prin1-to-string value)) results))\n"
                f"(find-file {json.dumps(str(project.root / name))})\n"
                + "\n".join(forms) + "\n"
                f"(with-temp-file {json.dumps(str(results))}\n"
                "  (dolist (line (reverse results)) (insert line \"\\n\")))\n")
            if results.exists():
                results.unlink()
            done = project.run(["emacs", "--batch", "-Q", "-L", str(contrib), "-l", str(script)],
                               stdin=subprocess.DEVNULL, timeout=120)
            if not results.exists():
                fail(f"emacs did not finish the script ({done.returncode}):\n{done.stdout}{done.stderr}")
            return results.read_text().splitlines(), done.stderr

        flat = "(out (replace-regexp-in-string \"\\n\" \"|\" (buffer-string)))"
        one_line = lambda text: "|".join(text.splitlines()) + "|"

        # The buffer, with point on the "o" of "foo".
        project.write("sub/x.pas", SOURCE)
        out, _ = emacs("sub/x.pas", [
            "(goto-char (point-min)) (forward-line 2) (forward-char 1)",
            "(out (nivelo-buffer))", flat,
            "(out (buffer-substring (point) (line-end-position)))",
            "(out (buffer-modified-p))",
        ])
        expect("nivelo-buffer", out, ["t", one_line(UPPER), "oo;", "t"])

        # A failed run keeps the buffer and says why.
        project.write("sub/x.pas", SOURCE)
        out, said = emacs("sub/x.pas", [
            "(setq nivelo-options '(\"/K:X\"))",
            "(out (nivelo-buffer))", flat, "(out (buffer-modified-p))",
        ])
        expect("nivelo-buffer with /K:X", out, ["nil", one_line(SOURCE), "nil"])
        if "nivelo failed: *** NIVELO ERROR *** Option not valid" not in said:
            fail(f"no message of the failed run in:\n{said}")

        # The save mode, also for a name with a blank; and CR LF line ends.
        for name in ("sub/x.pas", "sub/my unit.pas"):
            project.write(name, SOURCE)
            emacs(name, ["(nivelo-on-save-mode 1)", "(set-buffer-modified-p t)", "(save-buffer)"])
            expect(f"saving {name} in nivelo-on-save-mode", project.read(name), UPPER)
        project.write("sub/dos.pas", SOURCE, "\r\n")
        out, _ = emacs("sub/dos.pas", ["(nivelo-on-save-mode 1)", "(out buffer-file-coding-system)",
                                       "(set-buffer-modified-p t)", "(save-buffer)"])
        expect("the coding of a CR LF file", out[0].endswith("-dos"), True)
        expect("saving a CR LF file", (project.root / "sub/dos.pas").read_bytes(),
               UPPER.replace("\n", "\r\n").encode())


# ---------------------------------------------------------------- the IDEs' command lines

def lazarus_entry(source):
    for block in blocks(source, "text"):
        fields = dict(line.split(":", 1) for line in block.splitlines() if ":" in line)
        fields = {key.strip(): value.strip() for key, value in fields.items()}
        if "Parameters" in fields:
            return fields
    fail("doc/editors.md shows no Lazarus external tool entry")


def check_commands(source, binary):
    with tempfile.TemporaryDirectory() as scratch:
        project = Project(scratch, binary)

        # Lazarus: $EdFile() is the file's full name, $Path() its directory
        # with the separator at its end; the parameters are split at blanks.
        entry = lazarus_entry(source)
        for name in ("sub/x.pas", "sub/x.pas /K:X"):
            edited = project.write("sub/x.pas", SOURCE)
            parameters = entry["Parameters"].replace("$EdFile()", str(edited))
            if name.endswith("/K:X"):
                parameters += " /K:X"
            directory = entry["Working Directory"].replace("$Path($EdFile())", str(edited.parent) + "/")
            done = project.run([binary] + parameters.split(), cwd=directory)
            if name.endswith("/K:X"):
                expect("the Lazarus tool with a bad option: exit code", done.returncode, 1)
                expect("the Lazarus tool with a bad option: the file", project.read("sub/x.pas"), SOURCE)
            else:
                expect("the Lazarus tool: exit code", done.returncode, 0)
                expect("the Lazarus tool: its report", done.stdout, f"{edited}: re-indented\n")
                expect("the Lazarus tool: the file", project.read("sub/x.pas"), UPPER)

        # VS Code: ${file} is the document's path, the command runs through
        # the shell in the workspace folder, the document on its input.
        settings = json.loads(blocks(source, "json")[0])
        command = settings["customLocalFormatters.formatters"][0]["command"]
        for name in ("sub/x.pas", "sub/my unit.pas"):
            document = project.root / name
            done = project.run(["sh", "-c", command.replace("${file}", str(document))],
                               input=SOURCE)
            expect(f"the VS Code formatter on {name}: exit code", done.returncode, 0)
            expect(f"the VS Code formatter on {name}: the text", done.stdout, UPPER)
        done = project.run(["sh", "-c", command.replace("${file}", str(project.root / "x.pas"))],
                           input=SOURCE)
        expect("the VS Code formatter at the top: the text", done.stdout, PLAIN)
        done = project.run(["sh", "-c", command.replace("${file}", str(project.root / "sub/x.pas"))
                            + " /K:X"], input=SOURCE)
        expect("the VS Code formatter with a bad option: standard output", done.stdout, "")
        if done.returncode == 0 or "Option not valid" not in done.stderr:
            fail(f"the VS Code formatter with a bad option: {done.returncode} {done.stderr!r}")


def main():
    source, binary, part = sys.argv[1:4]
    binary = str(pathlib.Path(binary).resolve())
    {"vim": check_vim, "emacs": check_emacs, "commands": check_commands}[part](source, binary)


if __name__ == "__main__":
    main()
