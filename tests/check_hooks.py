#!/usr/bin/env python3
"""Runs the commit hooks that NIVELO ships, as a project would use them, in a
scratch git repository with the built binary first on the PATH.

    check_hooks.py SOURCE_DIR NIVELO_BINARY git-hook
        contrib/git-pre-commit as .git/hooks/pre-commit: a commit is judged
        by its staged text (unstaged edits neither block nor pass it), with
        each file's own settings, also for a name with a blank; and README
        shows the same hook.
    check_hooks.py SOURCE_DIR NIVELO_BINARY pre-commit
        .pre-commit-hooks.yaml through the pre-commit framework (try-repo),
        and README's .pre-commit-config.yaml example as it stands.

Exits 77 (a skip for CTest) with the reason when git or pre-commit is not
installed.
"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

FORMATTED = "  program p;\n  begin\n    x;\n  end.\n"
UNFORMATTED = "program p;\nbegin\nx;\nend.\n"
UPPER_FORMATTED = "  PROGRAM p;\n  BEGIN\n    x;\n  END.\n"
SKIP = 77


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def skip(reason):
    print("skipped:", reason)
    sys.exit(SKIP)


class Repo:
    """A scratch git repository that finds the built nivelo first."""

    def __init__(self, scratch, binary):
        self.path = pathlib.Path(scratch) / "repo"
        self.path.mkdir()
        home = pathlib.Path(scratch) / "home"
        home.mkdir()
        self.env = dict(os.environ)
        self.env.update({
            "PATH": str(pathlib.Path(binary).parent) + os.pathsep + os.environ.get("PATH", ""),
            "HOME": str(home),
            "GIT_CONFIG_NOSYSTEM": "1",
            "GIT_CONFIG_GLOBAL": str(home / ".gitconfig"),
            "PRE_COMMIT_HOME": str(pathlib.Path(scratch) / "pre-commit-cache"),
            "NO_COLOR": "1",
        })
        for name in ("GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE"):
            self.env.pop(name, None)
        self.git("init", "-q")
        self.git("config", "user.name", "Test")
        self.git("config", "user.email", "test@example.org")
        self.git("config", "commit.gpgsign", "false")

    def run(self, *words, check=True):
        done = subprocess.run(list(words), cwd=self.path, env=self.env, capture_output=True,
                              text=True, stdin=subprocess.DEVNULL)
        if check and done.returncode != 0:
            fail(f"{' '.join(words)} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
        return done

    def git(self, *words, check=True):
        return self.run("git", *words, check=check)

    def write(self, name, text):
        target = self.path / name
        target.parent.mkdir(parents=True, exist_ok=True)
        target.write_text(text)

    def stage(self, name, text):
        self.write(name, text)
        self.git("add", "--", name)


def check_git_hook(source, binary):
    if not shutil.which("git"):
        skip("git is not installed")
    hook = pathlib.Path(source) / "contrib/git-pre-commit"
    readme = (pathlib.Path(source) / "README.md").read_text()
    # README shows the hook that is tested here, from its first command on.
    body = hook.read_text().split("\ngit ", 1)[1]
    if "git " + body not in readme:
        fail("README does not show contrib/git-pre-commit as it stands")

    with tempfile.TemporaryDirectory() as scratch:
        repo = Repo(scratch, binary)
        installed = repo.path / ".git/hooks/pre-commit"
        shutil.copy(hook, installed)
        installed.chmod(0o755)

        # Each step: what is staged, what the work tree holds besides, and
        # whether the commit goes through.
        steps = [
            ("a clean file", {"a.pas": FORMATTED}, {}, True, None),
            ("clean staged text under an unstaged mess", {"a.pas": FORMATTED + "  { more }\n"},
             {"a.pas": UNFORMATTED}, True, None),
            ("a file that would change", {"b.pas": UNFORMATTED}, {}, False, "b.pas: would be re-indented"),
            ("a staged mess under a clean work tree", {"b.pas": UNFORMATTED + "x;\n"},
             {"b.pas": FORMATTED}, False, "b.pas: would be re-indented"),
            ("the settings of its own directory",
             {"sub/.nivelo": "/KEYWORDS:UC\n", "sub/c.pas": FORMATTED}, {}, False,
             "sub/c.pas: would be re-indented"),
            ("the same file in their case",
             {"sub/.nivelo": "/KEYWORDS:UC\n", "sub/c.pas": UPPER_FORMATTED}, {}, True, None),
            ("a name with a blank, clean", {"my unit.pas": FORMATTED}, {}, True, None),
            ("a name with a blank, not", {"my unit.pas": UNFORMATTED}, {}, False,
             "my unit.pas: would be re-indented"),
            ("a text that ends inside a comment", {"d.pas": "  program p;\n  begin\n      { open\n"},
             {}, False, "d.pas: ** premature end of file"),
            ("only other files", {"notes.txt": UNFORMATTED}, {}, True, None),
        ]
        for name, staged, unstaged, passes, said in steps:
            for path, text in staged.items():
                repo.stage(path, text)
            for path, text in unstaged.items():
                repo.write(path, text)
            done = repo.git("commit", "-q", "-m", name, check=False)
            output = done.stdout + done.stderr
            if (done.returncode == 0) != passes:
                fail(f"{name}: the commit {'was refused' if passes else 'went through'}:\n{output}")
            if said and said not in output:
                fail(f"{name}: no {said!r} in:\n{output}")
            if not passes:
                if "re-indent with: nivelo --in-place" not in output:
                    fail(f"{name}: no advice in:\n{output}")
                # Leave the index clean for the next step.
                repo.git("reset", "-q", "--hard", "HEAD")
            else:
                repo.git("checkout", "-q", "--", ".")


def readme_config(source):
    """README's .pre-commit-config.yaml example, the one with 'repo: local'."""
    readme = (pathlib.Path(source) / "README.md").read_text()
    for block in re.findall(r"```yaml\n(.*?)```", readme, re.S):
        if "repo: local" in block:
            return block
    fail("README has no .pre-commit-config.yaml example with 'repo: local'")


def check_pre_commit(source, binary):
    if not shutil.which("git"):
        skip("git is not installed")
    if not shutil.which("pre-commit"):
        skip("pre-commit is not installed (Debian package pre-commit)")
    with tempfile.TemporaryDirectory() as scratch:
        repo = Repo(scratch, binary)
        repo.stage("good.pas", FORMATTED)
        repo.stage("src/bad.pas", UNFORMATTED)
        repo.stage("notes.txt", UNFORMATTED)

        def try_hook(hook, *files):
            return repo.run("pre-commit", "try-repo", str(pathlib.Path(source).resolve()), hook,
                            "--files", *files, check=False)

        done = try_hook("nivelo-check", "good.pas", "notes.txt")
        if done.returncode != 0:
            fail(f"nivelo-check refused clean files:\n{done.stdout}{done.stderr}")
        done = try_hook("nivelo-check", "good.pas", "src/bad.pas", "notes.txt")
        if done.returncode == 0 or "src/bad.pas: would be re-indented" not in done.stdout:
            fail(f"nivelo-check passed a file that would change:\n{done.stdout}{done.stderr}")
        if (repo.path / "src/bad.pas").read_text() != UNFORMATTED:
            fail("nivelo-check changed a file")

        done = try_hook("nivelo", "good.pas", "src/bad.pas", "notes.txt")
        if done.returncode == 0:
            fail(f"the nivelo hook passed a file it changed:\n{done.stdout}{done.stderr}")
        if (repo.path / "src/bad.pas").read_text() != FORMATTED:
            fail("the nivelo hook did not re-indent src/bad.pas")
        if (repo.path / "notes.txt").read_text() != UNFORMATTED:
            fail("the nivelo hook touched a file that is no Pascal source")
        repo.git("add", "-A")
        done = try_hook("nivelo", "good.pas", "src/bad.pas")
        if done.returncode != 0:
            fail(f"the nivelo hook failed on re-indented files:\n{done.stdout}{done.stderr}")

        # README's example, as a project would paste it.
        repo.stage("src/bad.pas", UNFORMATTED)
        repo.stage(".pre-commit-config.yaml", readme_config(source))
        done = repo.run("pre-commit", "run", "--files", "good.pas", "src/bad.pas", check=False)
        if done.returncode == 0 or "src/bad.pas" not in done.stdout:
            fail(f"README's example passed a file that would change:\n{done.stdout}{done.stderr}")
        repo.stage("src/bad.pas", FORMATTED)
        done = repo.run("pre-commit", "run", "--files", "good.pas", "src/bad.pas", check=False)
        if done.returncode != 0:
            fail(f"README's example refused clean files:\n{done.stdout}{done.stderr}")


def main():
    source, binary, part = sys.argv[1:4]
    if part == "git-hook":
        check_git_hook(source, binary)
    elif part == "pre-commit":
        check_pre_commit(source, binary)
    else:
        fail(f"unknown part {part}")


if __name__ == "__main__":
    main()
