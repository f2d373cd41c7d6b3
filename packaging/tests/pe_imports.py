#!/usr/bin/env python3
"""Reads the DLLs a Windows program imports straight from its PE import
table, and fails unless every one of them is part of Windows itself: a
program that needs a DLL of the compiler's run time (libgcc, libstdc++,
libwinpthread) starts only where that DLL happens to lie beside it.

    pe_imports.py PROGRAM.exe
    pe_imports.py --zip ARCHIVE.zip NAME      the program inside an archive
    pe_imports.py --windows 10 PROGRAM.exe    a program for Windows 10 and later

Prints the imported DLLs, one per line."""
import argparse
import io
import struct
import sys
import zipfile

# DLLs that every Windows since 7 has in its system folder.
SYSTEM_DLLS = {
    "kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll", "advapi32.dll",
    "comctl32.dll", "comdlg32.dll", "shell32.dll", "ole32.dll", "oleaut32.dll",
    "oleacc.dll", "ws2_32.dll", "version.dll", "ntdll.dll", "imm32.dll",
    "shlwapi.dll", "uxtheme.dll", "dwmapi.dll", "winmm.dll", "userenv.dll",
    "netapi32.dll", "wtsapi32.dll", "authz.dll", "d3d9.dll", "d3d11.dll",
    "dxgi.dll",
}
# And those that Windows has since 10, the oldest a program may ask for with
# --windows 10 (Qt 6's programs: shcore since 8.1, the API sets since 8).
SYSTEM_DLLS_SINCE_10 = SYSTEM_DLLS | {
    "shcore.dll", "api-ms-win-core-winrt-l1-1-0.dll", "api-ms-win-core-winrt-string-l1-1-0.dll",
    "api-ms-win-core-synch-l1-2-0.dll",
}


class PeError(Exception):
    pass


def imported_dlls(image):
    """The names in the import directory of a PE image, in table order."""
    if image[:2] != b"MZ":
        raise PeError("no MZ header")
    (pe_offset,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe_offset:pe_offset + 4] != b"PE\0\0":
        raise PeError("no PE signature")
    coff = pe_offset + 4
    sections_count, = struct.unpack_from("<H", image, coff + 2)
    optional_size, = struct.unpack_from("<H", image, coff + 16)
    optional = coff + 20
    magic, = struct.unpack_from("<H", image, optional)
    # The data directories follow the fields of PE32 (0x10B) or PE32+ (0x20B).
    directories = optional + {0x10B: 96, 0x20B: 112}.get(magic, -1)
    if directories < optional:
        raise PeError(f"unknown optional header magic {magic:#x}")
    import_rva, _ = struct.unpack_from("<II", image, directories + 8)  # entry 1: imports

    sections = []
    table = optional + optional_size
    for i in range(sections_count):
        virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<IIII", image, table + 40 * i + 8)
        sections.append((rva, max(virtual_size, raw_size), raw_offset))

    def file_offset(rva):
        for start, size, raw in sections:
            if start <= rva < start + size:
                return raw + rva - start
        raise PeError(f"address {rva:#x} lies in no section")

    def c_string(rva):
        start = file_offset(rva)
        return image[start:image.index(b"\0", start)].decode("ascii")

    names = []
    if import_rva == 0:
        return names
    descriptor = file_offset(import_rva)
    while True:
        fields = struct.unpack_from("<IIIII", image, descriptor)
        if fields == (0, 0, 0, 0, 0):
            return names
        names.append(c_string(fields[3]))
        descriptor += 20


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zip", help="read the program from this archive")
    parser.add_argument("--windows", choices=("7", "10"), default="7",
                        help="the oldest Windows the program runs on (default 7)")
    parser.add_argument("program")
    args = parser.parse_args()
    if args.zip:
        with zipfile.ZipFile(args.zip) as archive:
            image = archive.read(args.program)
    else:
        with open(args.program, "rb") as f:
            image = f.read()
    try:
        dlls = imported_dlls(image)
    except (PeError, struct.error, ValueError) as error:
        print(f"{args.program}: not a readable PE program: {error}", file=sys.stderr)
        return 1
    for name in dlls:
        print(name)
    system = SYSTEM_DLLS_SINCE_10 if args.windows == "10" else SYSTEM_DLLS
    foreign = [name for name in dlls if name.lower() not in system]
    if foreign:
        print(f"{args.program} imports DLLs that Windows does not have: {', '.join(foreign)}", file=sys.stderr)
        return 1
    if not dlls:
        print(f"{args.program}: no imports found; that is no Windows program", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
