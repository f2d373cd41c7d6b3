#!/usr/bin/env python3
"""Checks that a shipped program carries no debug information of its own and
that its debug link leads to the given debug file: the link names the file
and holds its CRC-32, which is how a debugger finds and trusts the file.

    debuglink.py OBJCOPY PROGRAM DEBUG_FILE"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib


def sections(objcopy, program):
    objdump = objcopy[:-len("objcopy")] + "objdump"
    listing = subprocess.run([objdump, "-h", program], capture_output=True, text=True).stdout
    return {fields[1] for fields in map(str.split, listing.splitlines()) if len(fields) > 1 and fields[0].isdigit()}


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    objcopy, program, debug_file = sys.argv[1:]
    problems = []
    present = sections(objcopy, program)
    debug_sections = sorted(name for name in present if name.startswith((".debug_", ".zdebug_")))
    if debug_sections:
        problems.append(f"still holds debug sections: {', '.join(debug_sections)}")
    if ".gnu_debuglink" not in present:
        problems.append("has no debug link")
    else:
        with tempfile.TemporaryDirectory() as scratch:
            dumped = os.path.join(scratch, "link")
            copy = os.path.join(scratch, "program")
            subprocess.run([objcopy, f"--dump-section=.gnu_debuglink={dumped}", program, copy], check=True)
            with open(dumped, "rb") as f:
                link = f.read()
        name = link[:link.index(b"\0")].decode()
        (crc,) = struct.unpack_from("<I", link, len(link) - 4)
        with open(debug_file, "rb") as f:
            actual = zlib.crc32(f.read())
        if name != os.path.basename(debug_file):
            problems.append(f"links to {name}, not {os.path.basename(debug_file)}")
        if crc != actual:
            problems.append(f"link checksum {crc:08x} does not match the debug file's {actual:08x}")
    if ".debug_info" not in sections(objcopy, debug_file):
        problems.append(f"{debug_file} holds no debug information")
    for problem in problems:
        print(f"{program}: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
