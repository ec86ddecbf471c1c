#!/usr/bin/env python3
"""Checks what the install rules and the Debian package put in place.

Installs the build into a scratch prefix and checks that exactly the binary,
its help file beside it and the manual page arrive, that the installed
binary finds its help file, and that the manual page formats without a
warning (when groff is there). Then, when cpack and dpkg-deb are there,
makes the Debian package and checks that it holds the same three files
under /usr.

Usage: check_install.py SOURCE_DIR BUILD_DIR CMAKE CPACK
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

EXPECTED = ["bin/nivelo", "bin/nivelo.HLP", "share/man/man1/nivelo.1"]


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    source, build, cmake, cpack = sys.argv[1:5]
    with tempfile.TemporaryDirectory() as scratch:
        prefix = pathlib.Path(scratch) / "prefix"
        subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], check=True,
                       stdout=subprocess.DEVNULL)
        found = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*") if p.is_file())
        if found != EXPECTED:
            fail(f"installed {found}, expected {EXPECTED}")
        # Into a pipe the help comes as plain text.
        shown = subprocess.run([str(prefix / "bin/nivelo"), "?"], stdin=subprocess.DEVNULL,
                               capture_output=True)
        if not shown.stdout.startswith(b"     NIVELO") or shown.stderr:
            fail("the installed binary does not find its help file")

        if shutil.which("groff"):
            warnings = subprocess.run(["groff", "-man", "-Tutf8", "-ww", "-z",
                                       str(pathlib.Path(source) / "nivelo.1")],
                                      capture_output=True, text=True).stderr
            if warnings:
                fail("the manual page gives warnings:\n" + warnings)

        if not shutil.which("dpkg-deb"):
            print("no dpkg-deb: the Debian package is not checked")
            return
        packages = pathlib.Path(scratch) / "packages"
        subprocess.run([cpack, "--config", str(pathlib.Path(build) / "CPackConfig.cmake"),
                        "-G", "DEB", "-B", str(packages)], check=True,
                       stdout=subprocess.DEVNULL)
        debs = list(packages.glob("*.deb"))
        if len(debs) != 1:
            fail(f"cpack made {debs}")
        listing = subprocess.run(["dpkg-deb", "-c", str(debs[0])], check=True,
                                 capture_output=True, text=True).stdout
        files = sorted(line.split()[-1].lstrip(".") for line in listing.splitlines()
                       if not line.startswith("d"))
        if files != ["/usr/" + name for name in EXPECTED]:
            fail(f"the package holds {files}")


if __name__ == "__main__":
    main()
