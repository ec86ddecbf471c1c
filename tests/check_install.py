#!/usr/bin/env python3
"""Checks what the install rules and the Debian package put in place, and
that the uninstall target takes it away again.

Installs the build into a scratch prefix and checks that exactly the binary,
the help file in share/nivelo, the gzip-compressed manual page, the
copyright and the changelog arrive; that the installed binary finds its
help file there and names its version; that the manual page formats (with
groff and man, where they are there); and that "cmake --build BUILD
--target uninstall" leaves no file behind. Then, when cpack and dpkg-deb are
there, makes the Debian package and checks that it holds the same files
under /usr, with a maintainer of the form "NAME <ADDRESS>", that its binary
finds its help file once unpacked, and that lintian (where installed) finds
no error in it.

The build's own install_manifest.txt (from an install of the user's) is
kept as it was.

Usage: check_install.py SOURCE_DIR BUILD_DIR CMAKE CPACK
"""
import gzip
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

EXPECTED = [
    "bin/nivelo",
    "share/doc/nivelo/changelog.gz",
    "share/doc/nivelo/copyright",
    "share/man/man1/nivelo.1.gz",
    "share/nivelo/nivelo.HLP",
]
MAINTAINER = re.compile(r"^[^<>@\n]+ <[^<>@\s]+@[^<>@\s]+\.[a-z]{2,}>$")


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def files_under(root):
    return sorted(str(p.relative_to(root)) for p in root.rglob("*") if p.is_file() or p.is_symlink())


def check_binary(binary, source):
    """The binary finds its help file and names its version."""
    help_text = subprocess.run([str(binary), "?"], stdin=subprocess.DEVNULL, capture_output=True)
    first = (pathlib.Path(source) / "nivelo.HLP").read_bytes().split(b"\n")[0].replace(b"\x02", b"")
    if not help_text.stdout.startswith(b"     " + first.rstrip(b"\r")) or help_text.stderr:
        fail(f"{binary} does not find its help file: {help_text.stderr!r}")
    version = subprocess.run([str(binary), "--version"], capture_output=True, text=True)
    if version.stdout != "nivelo 1.2\n":
        fail(f"{binary} --version printed {version.stdout!r}")


def check_manual_page(page, source):
    """The page is the source's, gzip-compressed, and man shows it."""
    raw = page.read_bytes()
    if raw[:2] != b"\x1f\x8b":
        fail(f"{page} is not gzip-compressed")
    if gzip.decompress(raw) != (pathlib.Path(source) / "nivelo.1").read_bytes():
        fail(f"{page} is not nivelo.1")
    if shutil.which("man"):
        shown = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True,
                               env={"MANPAGER": "cat", "PAGER": "cat", "MANWIDTH": "80",
                                    "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
        if shown.returncode != 0 or "nivelo" not in shown.stdout:
            fail(f"man -l {page} failed: {shown.stderr}")


def check_install_and_uninstall(source, build, cmake, scratch):
    prefix = pathlib.Path(scratch) / "prefix"
    subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True,
                   stdout=subprocess.DEVNULL)
    found = files_under(prefix)
    if found != EXPECTED:
        fail(f"installed {found}, expected {EXPECTED}")
    check_binary(prefix / "bin/nivelo", source)
    check_manual_page(prefix / "share/man/man1/nivelo.1.gz", source)
    doc = prefix / "share/doc/nivelo"
    if (doc / "copyright").read_bytes() != (pathlib.Path(source) / "packaging/copyright").read_bytes():
        fail("the installed copyright is not packaging/copyright")
    if gzip.decompress((doc / "changelog.gz").read_bytes()) != \
            (pathlib.Path(source) / "packaging/changelog").read_bytes():
        fail("the installed changelog is not packaging/changelog")

    # Uninstall leaves no file and none of NIVELO's own directories; once
    # more, it finds nothing left to do and still succeeds.
    for attempt in ("uninstall", "uninstall again"):
        done = subprocess.run([cmake, "--build", build, "--target", "uninstall"],
                              capture_output=True, text=True)
        if done.returncode != 0:
            fail(f"{attempt} failed:\n{done.stdout}{done.stderr}")
        left = files_under(prefix)
        if left:
            fail(f"{attempt} left {left}")
        own = [str(p.relative_to(prefix)) for p in prefix.rglob("nivelo")]
        if own:
            fail(f"{attempt} left the directories {own}")

    # Staged in a DESTDIR, as packagers install: the uninstall takes the
    # same DESTDIR and leaves the real prefix alone.
    stage = pathlib.Path(scratch) / "stage"
    staged = dict(os.environ, DESTDIR=str(stage))
    subprocess.run([cmake, "--install", build, "--prefix", "/opt/nivelo-check"], check=True,
                   stdout=subprocess.DEVNULL, env=staged)
    if files_under(stage / "opt/nivelo-check") != EXPECTED:
        fail(f"a DESTDIR install put {files_under(stage)} in place")
    done = subprocess.run([cmake, "--build", build, "--target", "uninstall"], capture_output=True,
                          text=True, env=staged)
    if done.returncode != 0 or files_under(stage):
        fail(f"the DESTDIR uninstall left {files_under(stage)}:\n{done.stdout}{done.stderr}")


def check_package(source, build, cpack, scratch):
    if not shutil.which("dpkg-deb"):
        print("no dpkg-deb: the Debian package is not checked")
        return
    packages = pathlib.Path(scratch) / "packages"
    subprocess.run([cpack, "--config", str(pathlib.Path(build) / "CPackConfig.cmake"),
                    "-G", "DEB", "-B", str(packages)], check=True, stdout=subprocess.DEVNULL)
    debs = list(packages.glob("*.deb"))
    if len(debs) != 1:
        fail(f"cpack made {debs}")
    deb = str(debs[0])
    listing = subprocess.run(["dpkg-deb", "-c", deb], check=True, capture_output=True,
                             text=True).stdout
    files = sorted(line.split()[-1].lstrip(".") for line in listing.splitlines()
                   if not line.startswith("d"))
    if files != ["/usr/" + name for name in EXPECTED]:
        fail(f"the package holds {files}")
    maintainer = subprocess.run(["dpkg-deb", "-f", deb, "Maintainer"], check=True,
                                capture_output=True, text=True).stdout.strip()
    if not MAINTAINER.match(maintainer) or "localhost" in maintainer:
        fail(f"the package's maintainer is {maintainer!r}, not NAME <ADDRESS>")

    unpacked = pathlib.Path(scratch) / "unpacked"
    subprocess.run(["dpkg-deb", "-x", deb, str(unpacked)], check=True)
    check_binary(unpacked / "usr/bin/nivelo", source)
    check_manual_page(unpacked / "usr/share/man/man1/nivelo.1.gz", source)

    if not shutil.which("lintian"):
        print("no lintian: the package is not linted")
        return
    linted = subprocess.run(["lintian", "--fail-on", "error", deb], capture_output=True, text=True)
    errors = [line for line in linted.stdout.splitlines() if line.startswith("E:")]
    if linted.returncode != 0 or errors:
        fail("lintian finds errors in the package:\n" + linted.stdout + linted.stderr)


def main():
    source, build, cmake, cpack = sys.argv[1:5]
    if shutil.which("groff"):
        warnings = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z",
                                   str(pathlib.Path(source) / "nivelo.1")],
                                  capture_output=True, text=True).stderr
        if warnings:
            fail("the manual page gives warnings:\n" + warnings)

    manifest = pathlib.Path(build) / "install_manifest.txt"
    kept = manifest.read_bytes() if manifest.exists() else None
    try:
        with tempfile.TemporaryDirectory() as scratch:
            check_install_and_uninstall(source, build, cmake, scratch)
            check_package(source, build, cpack, scratch)
    finally:
        if kept is None:
            manifest.unlink(missing_ok=True)
        else:
            manifest.write_bytes(kept)


if __name__ == "__main__":
    main()
