#!/usr/bin/env python3
"""Checks that a package carries its licence and the notices of the code of
others in it.

    licences.py --zip ARCHIVE.zip --licence LICENSE [--qt-record DIR]
    licences.py --deb PACKAGE.deb

A zip must hold LICENSE.txt, the project's licence with Windows line ends,
and THIRD-PARTY-NOTICES.txt naming the compiler's run-time libraries with
their terms. With --qt-record (what scripts/lib/qt_third_party.py recorded
of the Qt build), the notices must also give Qt's LGPL and name every
bundled library of Qt whose code the build compiled into the libraries a Qt
program links. A Debian package must say in its machine-readable copyright
file that the program is under the Expat (MIT) licence."""
import argparse
import io
import json
import os
import subprocess
import sys
import tarfile
import zipfile

# Build targets of Qt that end up in no program of ours.
QT_TARGETS_NOT_LINKED = ("Test", "QMinimalIntegrationPlugin")


def bundled_libraries_used(record):
    """{folder under src/3rdparty: names in its attribution} for every such
    folder with a file that a linked Qt target compiled or included."""
    folders = set()
    with open(os.path.join(record, "used.txt"), encoding="utf-8") as f:
        for line in f.read().splitlines():
            target, path = line.split(" ", 1)
            if target.startswith(QT_TARGETS_NOT_LINKED):
                continue
            parts = path.split("/")
            if parts[:2] == ["src", "3rdparty"] and len(parts) > 3:
                folders.add("/".join(parts[:3]))
    names = {}
    for folder in sorted(folders):
        with open(os.path.join(record, "attributions", folder, "qt_attribution.json"), encoding="utf-8") as f:
            entries = json.loads(f.read(), strict=False)
        names[folder] = [entry["Name"] for entry in (entries if isinstance(entries, list) else [entries])]
    return names


def check_zip(args, problems):
    with zipfile.ZipFile(args.zip) as archive:
        members = set(archive.namelist())
        for name in ("LICENSE.txt", "THIRD-PARTY-NOTICES.txt"):
            if name not in members:
                problems.append(f"{name} is missing")
        if problems:
            return
        licence = archive.read("LICENSE.txt")
        notices = archive.read("THIRD-PARTY-NOTICES.txt").decode("utf-8-sig")
    with open(args.licence, "rb") as f:
        expected = f.read().replace(b"\n", b"\r\n")
    if licence != expected:
        problems.append("LICENSE.txt is not the project's licence with Windows line ends")
    for needed in ("GCC RUNTIME LIBRARY EXCEPTION", "libstdc++", "MinGW-w64", "winpthreads"):
        if needed not in notices:
            problems.append(f"the notices do not mention {needed!r}")
    if "\n" in notices.replace("\r\n", ""):
        problems.append("the notices have lines that do not end in CR LF")
    if args.qt_record:
        if "GNU LESSER GENERAL PUBLIC LICENSE" not in notices or "Version 3, 29 June 2007" not in notices:
            problems.append("the notices do not give the LGPL, version 3")
        used = bundled_libraries_used(args.qt_record)
        if not used:
            problems.append("the Qt record names no bundled library: it cannot be the record of a Qt build")
        for folder, names in used.items():
            if not any(f"Qt third-party part: {name}" in notices for name in names):
                problems.append(f"Qt's {folder} is linked but none of {names} is in the notices")
            else:
                print(f"listed: {folder}")


def check_deb(args, problems):
    contents = subprocess.run(["dpkg-deb", "--fsys-tarfile", args.deb], check=True, capture_output=True).stdout
    with tarfile.open(fileobj=io.BytesIO(contents)) as tar:
        copyright_file = tar.extractfile("./usr/share/doc/mutefield/copyright").read().decode("utf-8")
    for needed in ("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/",
                   "License: Expat", "Permission is hereby granted, free of charge"):
        if needed not in copyright_file:
            problems.append(f"the copyright file lacks {needed!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--zip")
    parser.add_argument("--licence")
    parser.add_argument("--qt-record")
    parser.add_argument("--deb")
    args = parser.parse_args()
    problems = []
    if args.zip:
        check_zip(args, problems)
    if args.deb:
        check_deb(args, problems)
    for problem in problems:
        print(f"{args.zip or args.deb}: {problem}", file=sys.stderr)
    if not problems:
        print("licence and notices complete")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
