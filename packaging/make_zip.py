#!/usr/bin/env python3
"""Packs files into a zip archive that depends on nothing but its inputs:
entries in the order given, each dated at --mtime (seconds since 1970, UTC),
with fixed permissions and no owner, so two builds of one commit give the
same bytes.

    make_zip.py --mtime EPOCH --output OUT.zip FILE[=NAME] ...

NAME is the entry's name in the archive; by default the file's own name.
The archive is written beside OUT and renamed into place when complete."""
import argparse
import os
import sys
import time
import zipfile

sys.dont_write_bytecode = True  # nothing of the build goes into the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from written_whole import written_whole  # noqa: E402


def write_zip(output, mtime, entries):
    """Writes the (name, bytes) pairs of ENTRIES, in that order, as the zip
    OUTPUT dated at MTIME: what a release's zip holds is fixed by its
    entries alone, so a zip made again with one entry changed (a signed
    program) differs from the first in that entry only."""
    # Zip stores local times with two-second steps from 1980 on; UTC keeps
    # the entry independent of the build machine's time zone.
    stamp = time.gmtime(max(mtime, 315532800))[:6]
    with written_whole(output) as partial, zipfile.ZipFile(partial, "w") as archive:
        for name, data in entries:
            entry = zipfile.ZipInfo(name, date_time=stamp)
            entry.compress_type = zipfile.ZIP_DEFLATED
            entry.create_system = 0  # MS-DOS: no Unix owner or mode bits
            entry.external_attr = 0x20  # the archive attribute, as Windows sets it
            archive.writestr(entry, data, compresslevel=9)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--mtime", type=int, required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("files", nargs="+")
    args = parser.parse_args()

    entries = []
    for argument in args.files:
        path, _, name = argument.partition("=")
        with open(path, "rb") as source:
            entries.append((name or os.path.basename(path), source.read()))
    write_zip(args.output, args.mtime, entries)
    return 0


if __name__ == "__main__":
    sys.exit(main())
