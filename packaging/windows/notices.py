#!/usr/bin/env python3
"""Writes THIRD-PARTY-NOTICES.txt for a Windows program: what other people's
code is linked into it, with each copyright notice and licence text.

    notices.py --program NAME --output FILE [--qt THIRD_PARTY --qt-version V]

Every program carries the GCC and MinGW-w64 run-time libraries (the texts in
notices/). With --qt, the program also carries Qt under the LGPL-3.0, and
every third-party part of Qt that the Qt build compiled into the libraries
the program links: THIRD_PARTY is the record scripts/lib/qt_third_party.py
made of that build (attributions/ and used.txt)."""
import argparse
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
RULE = "=" * 78
# The Qt build's libraries that a Qt program of ours links, by their build
# targets: everything but the test library and the unused minimal platform.
QT_TARGETS_LINKED = ("Core", "Gui", "Widgets", "EntryPointImplementation", "QWindowsIntegrationPlugin",
                     "QWindowsVistaStylePlugin", "BundledHarfbuzz", "BundledPcre2", "BundledLibpng", "BundledZLIB")


def read_attribution(path):
    """Qt's attribution files allow line breaks inside strings and a key
    given twice (the last one counts)."""
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


def linked(target):
    return any(target == name or target.startswith(name + "_") for name in QT_TARGETS_LINKED)


def used_files(record):
    with open(os.path.join(record, "used.txt"), encoding="utf-8") as f:
        pairs = (line.split(" ", 1) for line in f.read().splitlines() if line)
        return {path for target, path in pairs if linked(target)}


def covered_paths(folder, entry):
    """The files or folders an attribution entry speaks for, relative to the
    Qt sources: its Files, else its Path, else its whole folder."""
    if entry.get("Files"):
        return [os.path.normpath(os.path.join(folder, name)) for name in entry["Files"].split()]
    if entry.get("Path"):
        return [os.path.normpath(os.path.join(folder, entry["Path"]))]
    return [folder]


def used_attributions(record):
    """(folder, entry) of each attribution whose code the linked libraries use."""
    used = used_files(record)
    root = os.path.join(record, "attributions")
    found = []
    for folder, _, files in sorted(os.walk(root)):
        if "qt_attribution.json" not in files:
            continue
        relative = os.path.relpath(folder, root)
        for entry in read_attribution(os.path.join(folder, "qt_attribution.json")):
            paths = covered_paths(relative, entry)
            if any(u == p or u.startswith(p + os.sep) for u in used for p in paths):
                found.append((folder, entry))
    return found


def licence_texts(folder, entry):
    names = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
    texts = []
    for name in names:
        path = os.path.join(folder, name)
        if os.path.isfile(path):
            with open(path, encoding="utf-8", errors="replace") as f:
                texts.append(f.read().strip())
    return texts


def section(title, body):
    return f"{RULE}\n{title}\n{RULE}\n\n{body.strip()}\n\n"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--qt")
    parser.add_argument("--qt-version")
    args = parser.parse_args()

    with_qt = args.qt is not None
    out = (f"Third-party code in {args.program}.exe\n\n"
           f"{args.program}'s own code is under the MIT licence (LICENSE.txt). Linked\n"
           f"statically into {args.program}.exe, so that it needs no other DLL than\n"
           "those of Windows, is the following code of others, each part under the\n"
           "terms given with it below.\n\n")
    for name in ("gcc-runtime.txt", "mingw-w64-runtime.txt"):
        with open(os.path.join(HERE, "notices", name), encoding="utf-8") as f:
            title, body = f.read().split("\n", 1)
        out += section(title.rstrip("."), body)
    if with_qt:
        out += section(f"Qt {args.qt_version}", f"""
Qt {args.qt_version}, its Core, Gui and Widgets libraries, the Windows platform
and the Windows Vista style, built from Debian's qt6-base source package
with the changes in scripts/qt-windows-patches/ of the program's sources.
Copyright (C) The Qt Company Ltd. and other contributors.

Qt is licensed under the GNU Lesser General Public License, version 3
(LGPL-3.0); its text, and that of the GNU General Public License, version 3,
which it builds on, are at the end of this file. You may modify Qt and
relink {args.program}.exe with your version: the release carries the
program's source code, the exact Qt source package it was built with, and
in docs/qt-for-windows.md ("Rebuilding Mutefield.exe with another Qt") how
Qt was built and configured, and the commands that rebuild the program.

Qt contains the following third-party code, each part named with the terms
it is under; listed is every part the Qt build compiled into the libraries
{args.program}.exe links.""")
        for folder, entry in used_attributions(args.qt):
            body = entry.get("Copyright", "").strip()
            body += f"\n\nLicence: {entry.get('License', entry.get('LicenseId', ''))}"
            for text in licence_texts(folder, entry):
                body += "\n\n" + text
            version = f" {entry['Version']}" if entry.get("Version") else ""
            out += section(f"Qt third-party part: {entry['Name']}{version}", body)
        for name, path in (("GNU Lesser General Public License, version 3", "/usr/share/common-licenses/LGPL-3"),
                           ("GNU General Public License, version 3", "/usr/share/common-licenses/GPL-3")):
            with open(path, encoding="utf-8") as f:
                out += section(name, f.read())
    # Windows users open it with Notepad: CRLF line ends, UTF-8 with a BOM.
    with open(args.output, "w", encoding="utf-8-sig", newline="\r\n") as f:
        f.write(out)


if __name__ == "__main__":
    main()
