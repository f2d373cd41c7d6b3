#!/usr/bin/env python3
"""Builds the Windows installer of both programs from installer.wxs with
wixl, so that it depends on nothing but its inputs: two builds of one commit
give the same bytes, two different builds never share a package code.

    make_msi.py --version V --commit ID --mtime EPOCH --output OUT.msi FILE[=NAME] ...
    make_msi.py @ARGUMENTS [--output OUT.msi] [--replace NAME=FILE ...]

FILE=NAME puts FILE into the installer's folder as NAME (the names
installer.wxs asks for). @ARGUMENTS reads the arguments from a file, one a
line: the build writes the ones it uses beside the installer, so that the
installer can be made again with the same inputs but for the programs, which
--replace NAME=FILE takes from FILE instead (the signed programs of a signed
release). wixl dates the database at the time of the build
and gives it a random package code; here the build runs with the clock set
to EPOCH (faketime), the files are dated at EPOCH too (the cabinet records
their times), and msibuild then sets the package code, which is derived from
the version and ID (the commit, and the hash of uncommitted changes if any).
The product code is derived from the version alone: each version is a new
product that replaces the one before (a major upgrade).
The installer is written beside OUT and renamed into place when complete."""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
sys.path.insert(0, os.path.dirname(HERE))
from written_whole import written_whole  # noqa: E402

# installer.wxs's upgrade code, also the namespace of the derived codes.
UPGRADE_CODE = uuid.UUID("f5b651ba-207e-4ea5-b07d-18184011949e")


def product_code(version):
    return str(uuid.uuid5(UPGRADE_CODE, f"product {version}")).upper()


def package_code(version, commit):
    return "{" + str(uuid.uuid5(UPGRADE_CODE, f"package {version} {commit}")).upper() + "}"


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                     fromfile_prefix_chars="@")
    parser.add_argument("--version", required=True)
    parser.add_argument("--commit", required=True)
    parser.add_argument("--mtime", type=int, required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--replace", action="append", default=[], metavar="NAME=FILE")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    replacements = dict(r.split("=", 1) for r in args.replace)
    for tool in ("wixl", "msibuild", "faketime"):
        if shutil.which(tool) is None:
            print(f"make_msi: {tool} is missing (run scripts/setup)", file=sys.stderr)
            return 1

    with tempfile.TemporaryDirectory() as work:
        # wixl takes sources relative to the folder it runs in.
        shutil.copyfile(os.path.join(HERE, "installer.wxs"), os.path.join(work, "installer.wxs"))
        for argument in args.files:
            path, _, name = argument.partition("=")
            name = name or os.path.basename(path)
            target = os.path.join(work, name)
            shutil.copyfile(replacements.pop(name, path), target)
            os.utime(target, (args.mtime, args.mtime))
        if replacements:
            print(f"make_msi: the installer has no file {', '.join(sorted(replacements))} to replace",
                  file=sys.stderr)
            return 1
        with written_whole(args.output) as partial:
            subprocess.run(["faketime", f"@{args.mtime}", "wixl", "--arch", "x64",
                            "--define", f"Version={args.version}",
                            "--define", f"ProductCode={product_code(args.version)}",
                            "--output", partial, "installer.wxs"],
                           cwd=work, check=True, env=dict(os.environ, TZ="UTC"))
            subprocess.run(["msibuild", partial, "-s", "Voltamp and Mutefield",
                            "The Voltamp and Mutefield developers", "x64;1033",
                            package_code(args.version, args.commit)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
