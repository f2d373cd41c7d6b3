#!/usr/bin/env python3
"""The description of a release, written once by the build that makes it
and read by every later step: signing and attaching the signatures, making
an installer again from signed programs, the winget and Scoop manifests,
and the tests.

    release.py collect BUILD_DIR... --into RELEASE
    release.py describe BUILD_DIR... --release RELEASE --root ROOT
    release.py get RELEASE KEY[.KEY...]
    release.py files RELEASE [--kind KIND] [--program P] [--architecture A] [--format FORMAT]
    release.py names ECOSYSTEM

A release folder holds `release.json`:

    version        the programs' version (project() of the top CMakeLists.txt)
    publisher      who makes the programs, as the installer and the package
                   managers name them
    upgrade_code   the installer's upgrade code, which never changes: every
                   version replaces the one before
    architectures  each Windows architecture by our name (x86_64, x86), with
                   the names the ecosystems give it: the MinGW-w64 triplet
                   (mingw), Windows Installer's platform (msi), winget's,
                   Scoop's and Debian's
    source         the commit and date the release is named and dated by, and
                   built_from: the digest of what the packages are made of
                   (packaging/source_tree.py)
    files          every shipped file: its name in the release, its kind (zip,
                   msi, deb, debug, source, qt-source) and what it is made of

The fixed part of it, publisher, upgrade code and architectures, is kept in
packaging/identity.json. Each shipping build writes its part of the
description (BUILD/release-part.json: its files, and where in the build
they are); `collect` copies the packages and debug files of the builds
named into RELEASE, and `describe` writes RELEASE/release.json from their
parts, with the sources' stamp and every file RELEASE then holds.

`get` prints one value (a string as it is, anything else as JSON); `files`
prints the files of one kind, program or architecture, one a line, by
FORMAT (Python's str.format over the entry; default {name}). `names` prints
each architecture of packaging/identity.json with the ecosystem's name of
it (mingw, msi, winget, scoop, debian), one a line, for the scripts that
build before there is a release."""
import argparse
import json
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import source_tree  # noqa: E402
from written_whole import written_whole  # noqa: E402

NAME = "release.json"
PART = "release-part.json"
IDENTITY = os.path.join(HERE, "identity.json")
SHARED = ("version", "publisher", "upgrade_code", "architectures")
# What a build's part says of the build alone: where a file lies in it and
# the tools that read it. It stays out of the release's description, which
# depends on nothing but the sources.
BUILD_ONLY = ("built", "program_built")
KINDS = ("zip", "msi", "deb", "debug", "source", "qt-source")


class ReleaseError(Exception):
    """What is wrong with a release or its description; one line."""


def identity():
    """packaging/identity.json: publisher, upgrade code, architectures."""
    with open(IDENTITY, encoding="utf-8") as f:
        return json.load(f)


def load(release):
    """The description of the release folder RELEASE (or of a build's part,
    when RELEASE names a file)."""
    path = release if os.path.isfile(release) else os.path.join(release, NAME)
    try:
        with open(path, encoding="utf-8") as f:
            description = json.load(f)
    except FileNotFoundError:
        raise ReleaseError(f"{path} is missing: the release was not made by scripts/package "
                           "(make it again with scripts/package)") from None
    except ValueError as error:
        raise ReleaseError(f"{path} is not a release description: {error}") from None
    missing = [key for key in (*SHARED, "files") if key not in description]
    if missing:
        raise ReleaseError(f"{path} has no {', '.join(missing)}")
    return description


def files(description, kind=None, program=None, architecture=None):
    """The file entries of DESCRIPTION that match every criterion given."""
    return [entry for entry in description["files"]
            if (kind is None or entry["kind"] == kind)
            and (program is None or entry.get("program") == program)
            and (architecture is None or entry.get("architecture") == architecture)]


def entry(description, name):
    """The entry of the file NAME."""
    found = [e for e in description["files"] if e["name"] == name]
    if len(found) != 1:
        raise ReleaseError(f"{name}: the release describes {len(found)} files of that name, not one")
    return found[0]


def part(build_dir):
    return load(os.path.join(build_dir, PART))


def parts(build_dirs):
    """The parts of BUILD_DIRS, which must agree on what they share."""
    found = [part(folder) for folder in build_dirs]
    for key in SHARED:
        values = {json.dumps(p[key], sort_keys=True) for p in found}
        if len(values) != 1:
            raise ReleaseError(f"the builds {', '.join(build_dirs)} disagree on the release's {key}")
    dates = {p["source"]["date"] for p in found}
    if len(dates) != 1:
        raise ReleaseError(f"the builds {', '.join(build_dirs)} are dated differently ({sorted(dates)}); "
                           "configure them again from the same sources")
    return found


def check_debug_link(objcopy, program, debug_file):
    """A crash report can be read only with the debug file the program links to."""
    checker = os.path.join(HERE, "tests", "debuglink.py")
    result = subprocess.run([sys.executable, checker, objcopy, program, debug_file], capture_output=True, text=True)
    if result.returncode != 0:
        raise ReleaseError(f"{os.path.basename(program)}: its debug link does not lead to its debug file: "
                           + (result.stdout + result.stderr).strip().replace("\n", "; "))


def collect(build_dirs, into):
    """Copies each build's packages and debug files into INTO."""
    for folder, found in zip(build_dirs, parts(build_dirs)):
        for item in found["files"]:
            target = os.path.join(into, item["name"])
            if os.path.exists(target):
                raise ReleaseError(f"{item['name']}: made by two builds")
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if item["kind"] == "debug":
                check_debug_link(found["objcopy"], item["program_built"], item["built"])
                shutil.copyfile(item["built"], target)
            else:
                shutil.copyfile(os.path.join(folder, "dist", item["name"]), target)


def describe(build_dirs, release, root):
    """Writes RELEASE/release.json from the parts of BUILD_DIRS, the stamp of
    the sources at ROOT and the source files RELEASE holds."""
    found = parts(build_dirs)
    commit, date = source_tree.read_stamp(root)
    if int(date) != found[0]["source"]["date"]:
        raise ReleaseError(f"the builds are dated {found[0]['source']['date']}, the sources {date}; "
                           "configure them again from these sources")
    description = {key: found[0][key] for key in SHARED}
    description["source"] = {"commit": commit, "date": int(date), "built_from": source_tree.built_from(root)}
    described = []
    for p in found:
        for item in p["files"]:
            described.append({key: value for key, value in item.items() if key not in BUILD_ONLY})
    source = os.path.join(release, "source")
    for name in sorted(os.listdir(source)) if os.path.isdir(source) else []:
        kind = "source" if name.startswith("voltamp-mutefield-") else "qt-source"
        described.append({"name": f"source/{name}", "kind": kind})
    on_disk = {os.path.relpath(os.path.join(folder, name), release)
               for folder, _, names in os.walk(release) for name in names}
    missing = sorted({item["name"] for item in described} - on_disk)
    if missing:
        raise ReleaseError(f"{missing[0]}: described, but the release does not hold it")
    description["files"] = sorted(described, key=lambda item: item["name"])
    with written_whole(os.path.join(release, NAME)) as partial:
        with open(partial, "w", encoding="utf-8") as f:
            json.dump(description, f, indent=2, sort_keys=True)
            f.write("\n")


def value(description, key):
    current = description
    for part_name in key.split("."):
        if not isinstance(current, dict) or part_name not in current:
            raise ReleaseError(f"the release's description has no {key}")
        current = current[part_name]
    return current


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    commands = parser.add_subparsers(dest="command", required=True)
    collect_parser = commands.add_parser("collect")
    collect_parser.add_argument("builds", nargs="+")
    collect_parser.add_argument("--into", required=True)
    describe_parser = commands.add_parser("describe")
    describe_parser.add_argument("builds", nargs="+")
    describe_parser.add_argument("--release", required=True)
    describe_parser.add_argument("--root", required=True)
    get_parser = commands.add_parser("get")
    get_parser.add_argument("release")
    get_parser.add_argument("key")
    files_parser = commands.add_parser("files")
    files_parser.add_argument("release")
    files_parser.add_argument("--kind", choices=KINDS)
    files_parser.add_argument("--program")
    files_parser.add_argument("--architecture")
    files_parser.add_argument("--format", default="{name}")
    names_parser = commands.add_parser("names")
    names_parser.add_argument("ecosystem")
    args = parser.parse_args()
    try:
        if args.command == "collect":
            collect(args.builds, args.into)
        elif args.command == "describe":
            describe(args.builds, args.release, args.root)
        elif args.command == "get":
            found = value(load(args.release), args.key)
            print(found if isinstance(found, str) else json.dumps(found, sort_keys=True))
        elif args.command == "names":
            for architecture, names in identity()["architectures"].items():
                print(architecture, names[args.ecosystem])
        else:
            for item in files(load(args.release), args.kind, args.program, args.architecture):
                print(args.format.format_map(item))
    except (ReleaseError, source_tree.SourceError) as error:
        print(f"release: {error}", file=sys.stderr)
        return 1
    except KeyError as error:
        print(f"release: a file of the description has no {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
