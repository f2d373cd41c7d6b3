#!/usr/bin/env python3
"""Records what a build of Qt took from third parties, for the notices of the
programs linked with it: every attribution file of the Qt sources
(qt_attribution.json) with the licence files it names, and, for each library
target of the build, the files it compiled or included that lie in a folder
with an attribution. Reads the build's own dependency records (ninja -t deps).

    qt_third_party.py SOURCE BUILD OUT

OUT/attributions/<path>/qt_attribution.json  copied with their licence files
OUT/used.txt                                 "<target> <path in SOURCE>" lines
"""
import json
import os
import re
import shutil
import subprocess
import sys


def read_attribution(path):
    """Qt's attribution files are JSON with a few liberties: line breaks
    inside strings and a key given twice (the last one counts)."""
    with open(path, encoding="utf-8") as f:
        data = json.loads(f.read(), strict=False)
    return data if isinstance(data, list) else [data]


def main(source, build, out):
    source = os.path.realpath(source)
    folders = set()
    for folder, _, files in os.walk(source):
        if "qt_attribution.json" not in files:
            continue
        relative = os.path.relpath(folder, source)
        folders.add(relative)
        target = os.path.join(out, "attributions", relative)
        os.makedirs(target, exist_ok=True)
        attribution = os.path.join(folder, "qt_attribution.json")
        shutil.copyfile(attribution, os.path.join(target, "qt_attribution.json"))
        for entry in read_attribution(attribution):
            licence = entry.get("LicenseFile")
            if licence and os.path.isfile(os.path.join(folder, licence)):
                copy = os.path.normpath(os.path.join(target, licence))
                os.makedirs(os.path.dirname(copy), exist_ok=True)
                shutil.copyfile(os.path.join(folder, licence), copy)

    deps = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True, capture_output=True,
                          text=True).stdout
    used = set()
    target = None
    for line in deps.splitlines():
        if not line.startswith(" "):
            match = re.search(r"CMakeFiles/([^/]+)\.dir/", line)
            target = match.group(1) if match else None
            continue
        path = os.path.realpath(os.path.join(build, line.strip()))
        if target is None or not path.startswith(source + os.sep):
            continue
        relative = os.path.relpath(path, source)
        folder = os.path.dirname(relative)
        while folder and folder not in folders:
            folder = os.path.dirname(folder)
        if folder:
            used.add(f"{target} {relative}")
    with open(os.path.join(out, "used.txt"), "w", encoding="utf-8") as f:
        f.write("".join(line + "\n" for line in sorted(used)))


if __name__ == "__main__":
    main(*sys.argv[1:])
