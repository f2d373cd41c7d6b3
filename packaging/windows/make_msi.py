#!/usr/bin/env python3
"""Builds the Windows installer of both programs from installer.wxs with
wixl, so that it depends on nothing but its inputs: two builds of one commit
give the same bytes, two different builds never share a package code.

    make_msi.py --description DESCRIPTION --name NAME --from FOLDER --output OUT.msi
                [--commit ID | --commit-file FILE] [--replace NAME=FILE ...]

DESCRIPTION is the release's description (packaging/release.py: a build's
part or a release's release.json). Its entry for the installer NAME says
what goes into it (made_from): files of the zips in FOLDER and files of the
sources, each by the name installer.wxs asks for; its version, publisher,
upgrade code and architecture come from the description too, and its date
from the sources'. A signed release makes its installer again this way from
its own description and zips, --replace NAME=FILE taking the file the
installer calls NAME (a signed program) from FILE instead.
wixl dates the database at the time of the build and gives it a random
package code; here the build runs with the clock stopped at the sources'
date (faketime), the files are dated then too (the cabinet records their times),
and msibuild then sets the package code, which is derived from the version
and ID (the commit, and a digest of uncommitted changes if any; the
description's commit unless one is given).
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
import time
import uuid
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
sys.path.insert(0, os.path.dirname(HERE))
import release  # noqa: E402
from written_whole import written_whole  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(HERE))


class Installer:
    """What the description says of one installer: the codes it is known by
    and how wixl and msibuild are to make it."""

    def __init__(self, description, name):
        self.entry = release.entry(description, name)
        if self.entry["kind"] != "msi":
            raise release.ReleaseError(f"{name} is not an installer of the release")
        self.version = description["version"]
        self.publisher = description["publisher"]
        self.date = description["source"]["date"]
        self.commit = description["source"].get("commit")
        # The upgrade code is also the namespace of the derived codes.
        self.upgrade_code = uuid.UUID(description["upgrade_code"])
        self.architecture = self.entry["architecture"]
        self.platform = description["architectures"][self.architecture]["msi"]
        self.win64 = self.platform == "x64"
        # What the derived codes add to the version: nothing for x86_64,
        # whose codes came first.
        self.codes = "" if self.architecture == "x86_64" else f" {self.architecture}"

    def product_code(self):
        return str(uuid.uuid5(self.upgrade_code, f"product {self.version}{self.codes}")).upper()

    def package_code(self, commit):
        return "{" + str(uuid.uuid5(self.upgrade_code, f"package {self.version} {commit}{self.codes}")).upper() + "}"


def gather(installer, source_folder, work, replacements):
    """Puts the installer's files into WORK, each dated at the sources' date."""
    for item in installer.entry["made_from"]:
        if "source" in item:
            name = os.path.basename(item["source"])
            content = None
            path = os.path.join(ROOT, item["source"])
        else:
            name = item.get("as", item["file"])
            with zipfile.ZipFile(os.path.join(source_folder, item["zip"])) as archive:
                content = archive.read(item["file"])
            path = None
        target = os.path.join(work, name)
        if name in replacements:
            shutil.copyfile(replacements.pop(name), target)
        elif content is not None:
            with open(target, "wb") as f:
                f.write(content)
        else:
            shutil.copyfile(path, target)
        os.utime(target, (installer.date, installer.date))
    if replacements:
        raise release.ReleaseError(f"the installer has no file {', '.join(sorted(replacements))} to replace")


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
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--description", required=True)
    parser.add_argument("--name", required=True)
    parser.add_argument("--from", dest="source_folder", required=True)
    commit = parser.add_mutually_exclusive_group()
    commit.add_argument("--commit")
    commit.add_argument("--commit-file")
    parser.add_argument("--output", required=True)
    parser.add_argument("--replace", action="append", default=[], metavar="NAME=FILE")
    args = parser.parse_args()
    for tool in ("wixl", "msibuild", "msiinfo", "faketime"):
        if shutil.which(tool) is None:
            print(f"make_msi: {tool} is missing (run scripts/setup)", file=sys.stderr)
            return 1
    try:
        installer = Installer(release.load(args.description), args.name)
        commit = args.commit
        if args.commit_file:
            with open(args.commit_file, encoding="utf-8") as f:
                commit = f.read().strip()
        commit = commit or installer.commit
        if not commit:
            raise release.ReleaseError("the description names no commit: give --commit or --commit-file")
        with tempfile.TemporaryDirectory() as work:
            # wixl takes sources relative to the folder it runs in.
            shutil.copyfile(os.path.join(HERE, "installer.wxs"), os.path.join(work, "installer.wxs"))
            gather(installer, args.source_folder, work, dict(r.split("=", 1) for r in args.replace))
            # The clock stands still at the sources' date: libfaketime's
            # "@" form would start it there and let it run, and on a busy
            # machine the database would be dated a second later.
            frozen = time.strftime("%Y-%m-%d %H:%M:%S", time.gmtime(installer.date))
            with written_whole(args.output) as partial:
                subprocess.run(["faketime", "-f", frozen, "wixl", "--arch", installer.platform.lower(),
                                "--define", f"Version={installer.version}",
                                "--define", f"ProductCode={installer.product_code()}",
                                "--define", f"UpgradeCode={installer.upgrade_code}",
                                "--define", f"Publisher={installer.publisher}",
                                "--define", f"Win64={'yes' if installer.win64 else 'no'}",
                                "--define", f"ProgramFiles={'ProgramFiles64Folder' if installer.win64 else 'ProgramFilesFolder'}",
                                "--output", partial, "installer.wxs"],
                               cwd=work, check=True, env=dict(os.environ, TZ="UTC"))
                include_own_version(partial, work)
                subprocess.run(["msibuild", partial, "-s", "Voltamp and Mutefield", installer.publisher,
                                f"{installer.platform};1033", installer.package_code(commit)], check=True)
    except (release.ReleaseError, KeyError, OSError, zipfile.BadZipFile) as error:
        print(f"make_msi: {args.name}: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
