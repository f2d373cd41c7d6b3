#!/usr/bin/env python3
"""Builds the Windows installer of both programs from installer.wxs with
wixl, so that it depends on nothing but its inputs: two builds of one commit
give the same bytes, two different builds never share a package code.

    make_msi.py [--arch x64|x86] --version V (--commit ID | --commit-file FILE) --mtime EPOCH
                --output OUT.msi FILE[=NAME] ...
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
the version and ID (the commit, and a digest of uncommitted changes if any;
--commit-file names a file that holds it).
The product code is derived from the version (and for x86 the architecture):
each version is a new product that replaces the one before (a major
upgrade). The x86 and x64 installers share the upgrade code, so on a 64-bit
Windows either replaces the other, of the same version too: there is one
Voltamp and Mutefield per machine, with one set of shortcuts and one entry
in Apps & features.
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


# By architecture: wixl's, the Summary Information's platform, whether the
# components are 64-bit, the folder the programs go to, and what the derived
# codes add to the version (nothing for x64, whose codes came first).
ARCHITECTURES = {
    "x64": {"template": "x64", "win64": "yes", "program_files": "ProgramFiles64Folder", "codes": ""},
    "x86": {"template": "Intel", "win64": "no", "program_files": "ProgramFilesFolder", "codes": " x86"},
}


def product_code(version, arch="x64"):
    return str(uuid.uuid5(UPGRADE_CODE, f"product {version}{ARCHITECTURES[arch]['codes']}")).upper()


def package_code(version, commit, arch="x64"):
    return "{" + str(uuid.uuid5(UPGRADE_CODE, f"package {version} {commit}{ARCHITECTURES[arch]['codes']}")).upper() + "}"


def include_own_version(msi, work):
    """The other architecture's installer of the same version has another
    product code; the upgrade replaces it only if its range includes its own
    version. wixl's MajorUpgrade has no AllowSameVersionUpgrades, so its row
    gets the attribute here: migrate features (1) and include the maximum
    (0x200). Attributes is part of the table's key, so the table is written
    again whole rather than updated."""
    table = subprocess.run(["msiinfo", "export", msi, "Upgrade"], check=True, capture_output=True,
                           text=True).stdout
    rows = table.split("\n")
    changed = [row.replace("\t1\t\tWIX_UPGRADE_DETECTED", "\t513\t\tWIX_UPGRADE_DETECTED") for row in rows]
    if sum(a != b for a, b in zip(rows, changed)) != 1:
        raise RuntimeError(f"make_msi: wixl's upgrade table is not the one expected:\n{table}")
    idt = os.path.join(work, "Upgrade.idt")
    with open(idt, "w", newline="") as f:
        f.write("\n".join(changed))
    subprocess.run(["msibuild", msi, "-i", idt], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter,
                                     fromfile_prefix_chars="@")
    parser.add_argument("--arch", choices=sorted(ARCHITECTURES), default="x64")
    parser.add_argument("--version", required=True)
    commit = parser.add_mutually_exclusive_group(required=True)
    commit.add_argument("--commit")
    commit.add_argument("--commit-file")
    parser.add_argument("--mtime", type=int, required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--replace", action="append", default=[], metavar="NAME=FILE")
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()
    if args.commit_file:
        with open(args.commit_file, encoding="utf-8") as f:
            args.commit = f.read().strip()
    replacements = dict(r.split("=", 1) for r in args.replace)
    for tool in ("wixl", "msibuild", "msiinfo", "faketime"):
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
            arch = ARCHITECTURES[args.arch]
            subprocess.run(["faketime", f"@{args.mtime}", "wixl", "--arch", args.arch,
                            "--define", f"Version={args.version}",
                            "--define", f"ProductCode={product_code(args.version, args.arch)}",
                            "--define", f"Win64={arch['win64']}",
                            "--define", f"ProgramFiles={arch['program_files']}",
                            "--output", partial, "installer.wxs"],
                           cwd=work, check=True, env=dict(os.environ, TZ="UTC"))
            include_own_version(partial, work)
            subprocess.run(["msibuild", partial, "-s", "Voltamp and Mutefield",
                            "The Voltamp and Mutefield developers", f"{arch['template']};1033",
                            package_code(args.version, args.commit, args.arch)], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
