#!/usr/bin/env python3
"""Reads the DLLs a Windows program imports straight from its PE import
table, and fails unless every one of them is part of Windows itself: a
program that needs a DLL of the compiler's run time (libgcc, libstdc++,
libwinpthread) starts only where that DLL happens to lie beside it.

    pe_imports.py PROGRAM.exe
    pe_imports.py --zip ARCHIVE.zip NAME      the program inside an archive
    pe_imports.py --windows 10 PROGRAM.exe    a program for Windows 10 and later
    pe_imports.py --eager A.dll,B.dll --delayed C.dll PROGRAM.exe
                                              and it loads exactly A and B at
                                              start, and exactly C on first use

Prints the imported DLLs, one per line, those loaded on first use (the delay
import table) marked so. Names compare without regard to case, as Windows
compares them. Fails too when the address table's slot of a function loaded
on first use does not start out pointing at the stub that loads it."""
import argparse
import io
import itertools
import re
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

# The KnownDLLs of Windows 10 (HKLM\SYSTEM\CurrentControlSet\Control\Session
# Manager\KnownDLLs): Windows maps these from its own folder whatever the
# search order, so a DLL of one of these names beside a program is never
# loaded. Every other DLL is searched for, the program's folder first,
# unless the program loads it from the system folder itself.
KNOWN_DLLS = {
    "advapi32.dll", "clbcatq.dll", "combase.dll", "comdlg32.dll", "coml2.dll", "difxapi.dll", "gdi32.dll",
    "gdiplus.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll", "msvcrt.dll", "normaliz.dll",
    "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll", "sechost.dll", "setupapi.dll",
    "shcore.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}


DLL_NAME = re.compile(r"^[A-Za-z0-9_.-]+\.(dll|drv)$", re.IGNORECASE)


class PeError(Exception):
    pass


def imported_dlls(image):
    """The names in the import directory of a PE image, in table order: the
    DLLs the loader loads before the program starts."""
    return PeImage(image).dll_names(1, 20, 3)


def delay_descriptors(image):
    """(DLL name, descriptor fields) of each DLL that the program's
    delay-load helper loads at the first call into it (ImgDelayDescr: eight
    32-bit fields, the name's address the second, the function addresses'
    table the fourth and the names' table the fifth). GNU ld 2.40 leaves the
    delay import directory empty; Windows does not need it, since the helper
    is handed its descriptor by each function's stub. Then the descriptors
    are found by their shape: addresses given as RVAs (attributes 1), a DLL
    name, the module handle's place, a table of function addresses inside
    the import address table's directory, no bound or unload tables and no
    time stamp."""
    pe = PeImage(image)
    if pe.directory(13)[0]:
        table = pe.file_offset(pe.directory(13)[0])
        found = []
        while any(fields := struct.unpack_from("<8I", image, table)):
            found.append((pe.c_string(fields[1]), fields))
            table += 32
        return found
    iat_start, iat_size = pe.directory(12)
    found = []
    position = image.find(b"\1\0\0\0")
    while position >= 0:
        fields = struct.unpack_from("<8I", image, position) if position + 32 <= len(image) else None
        if (position % 4 == 0 and fields and all(fields[1:5]) and not any(fields[5:])
                and iat_start <= fields[3] < iat_start + iat_size):
            try:
                name = pe.c_string(fields[1])
            except (PeError, UnicodeDecodeError, ValueError):
                name = ""
            if DLL_NAME.match(name):
                found.append((name, fields))
        position = image.find(b"\1\0\0\0", position + 1)
    return found


def delay_loaded_dlls(image):
    """The names of the DLLs loaded on first use."""
    return [name for name, _ in delay_descriptors(image)]


def loads_slot(pe, target_rva, slot_rva):
    """Whether the code at target_rva is a delay-load stub's second half for
    this slot: the slot's address put in the accumulator, as dlltool's stubs
    do (mov $slot, %eax on x86; lea slot(%rip), %rax on x86-64), before the
    jump to the DLL's shared tail."""
    try:
        at = pe.file_offset(target_rva)
    except PeError:
        return False
    code = pe.image[at:at + 7]
    if pe.pe32_plus:
        return (code[:3] == b"\x48\x8d\x05"
                and target_rva + 7 + struct.unpack("<i", code[3:7])[0] == slot_rva)
    return code[:1] == b"\xb8" and struct.unpack("<I", code[1:5])[0] == pe.image_base + slot_rva


def unready_delay_slots(image):
    """dll!function of each delay-loaded function whose slot in the address
    table does not start out pointing at the stub that loads its DLL. The
    first call goes through the slot; one that points elsewhere (a linker
    that dropped the stub leaves 0) sends that call there instead."""
    pe = PeImage(image)
    width, word = (8, "<Q") if pe.pe32_plus else (4, "<I")
    unready = []
    for dll, fields in delay_descriptors(image):
        slots, names = pe.file_offset(fields[3]), pe.file_offset(fields[4])
        for k in itertools.count():
            entry, = struct.unpack_from(word, image, names + width * k)
            if entry == 0:
                break
            ordinal = entry >> (width * 8 - 1)
            function = f"#{entry & 0xFFFF}" if ordinal else pe.c_string(entry + 2)
            target, = struct.unpack_from(word, image, slots + width * k)
            if not loads_slot(pe, target - pe.image_base, fields[3] + width * k):
                unready.append(f"{dll}!{function} (slot holds {target:#x})")
    return unready


class PeImage:
    """The headers and sections of a PE image (and where its COFF symbol
    table lies, for pe_hardening.py)."""

    def __init__(self, image):
        self.image = image
        if image[:2] != b"MZ":
            raise PeError("no MZ header")
        (pe_offset,) = struct.unpack_from("<I", image, 0x3C)
        if image[pe_offset:pe_offset + 4] != b"PE\0\0":
            raise PeError("no PE signature")
        coff = pe_offset + 4
        (self.machine, sections_count, _, self.symbol_table, self.symbols_count, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", image, coff)
        optional = coff + 20
        magic, = struct.unpack_from("<H", image, optional)
        if magic not in (0x10B, 0x20B):
            raise PeError(f"unknown optional header magic {magic:#x}")
        self.pe32_plus = magic == 0x20B
        if self.pe32_plus:
            self.image_base, = struct.unpack_from("<Q", image, optional + 24)
        else:
            self.image_base, = struct.unpack_from("<I", image, optional + 28)
        self.dll_characteristics, = struct.unpack_from("<H", image, optional + 70)
        # The data directories follow the fields of PE32 (0x10B) or PE32+ (0x20B).
        self.directories = optional + (96 if magic == 0x10B else 112)
        self.sections = []
        table = optional + optional_size
        for k in range(sections_count):
            raw_name, virtual_size, rva, raw_size, raw_offset = struct.unpack_from("<8sIIII", image, table + 40 * k)
            flags, = struct.unpack_from("<I", image, table + 40 * k + 36)
            self.sections.append({"name": self.section_name(raw_name), "rva": rva, "size": max(virtual_size, raw_size),
                                  "raw_size": raw_size, "raw_offset": raw_offset, "flags": flags})

    def section_name(self, raw):
        """A section's name; a long one (/N) is read from the COFF string table."""
        name = raw.rstrip(b"\0").decode("ascii", "replace")
        if name.startswith("/") and name[1:].isdigit() and self.symbol_table:
            strings = self.symbol_table + 18 * self.symbols_count
            start = strings + int(name[1:])
            name = self.image[start:self.image.index(b"\0", start)].decode("ascii", "replace")
        return name

    def file_offset(self, rva):
        for section in self.sections:
            if section["rva"] <= rva < section["rva"] + section["size"]:
                return section["raw_offset"] + rva - section["rva"]
        raise PeError(f"address {rva:#x} lies in no section")

    def c_string(self, rva):
        start = self.file_offset(rva)
        return self.image[start:self.image.index(b"\0", start)].decode("ascii")

    def directory(self, index):
        """(RVA, size) of data directory index."""
        return struct.unpack_from("<II", self.image, self.directories + 8 * index)

    def dll_names(self, directory, descriptor_size, name_field):
        """The DLL names of a table of descriptors that ends with one of zeros."""
        table_rva, _ = self.directory(directory)
        names = []
        if table_rva == 0:
            return names
        descriptor = self.file_offset(table_rva)
        while True:
            fields = struct.unpack_from(f"<{descriptor_size // 4}I", self.image, descriptor)
            if not any(fields):
                return names
            names.append(self.c_string(fields[name_field]))
            descriptor += descriptor_size


def dll_list(text):
    return [name for name in text.split(",") if name]


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--zip", help="read the program from this archive")
    parser.add_argument("--windows", choices=("7", "10"), default="7",
                        help="the oldest Windows the program runs on (default 7)")
    parser.add_argument("--eager", type=dll_list, help="exactly the DLLs loaded at start, comma-separated")
    parser.add_argument("--delayed", type=dll_list, help="exactly the DLLs loaded on first use, comma-separated")
    parser.add_argument("program")
    args = parser.parse_args()
    if args.zip:
        with zipfile.ZipFile(args.zip) as archive:
            image = archive.read(args.program)
    else:
        with open(args.program, "rb") as f:
            image = f.read()
    try:
        eager = imported_dlls(image)
        delayed = delay_loaded_dlls(image)
        unready = unready_delay_slots(image)
    except (PeError, struct.error, ValueError) as error:
        print(f"{args.program}: not a readable PE program: {error}", file=sys.stderr)
        return 1
    for name in eager:
        print(name)
    for name in delayed:
        print(f"{name} (on first use)")
    failed = False
    system = SYSTEM_DLLS_SINCE_10 if args.windows == "10" else SYSTEM_DLLS
    foreign = [name for name in eager + delayed if name.lower() not in system]
    if foreign:
        print(f"{args.program} imports DLLs that Windows does not have: {', '.join(foreign)}", file=sys.stderr)
        failed = True
    if not eager:
        print(f"{args.program}: no imports found; that is no Windows program", file=sys.stderr)
        failed = True
    if unready:
        print(f"{args.program}: functions loaded on first use whose first call would not load them: "
              f"{', '.join(unready)}", file=sys.stderr)
        failed = True
    for when, expected, found in (("at start", args.eager, eager), ("on first use", args.delayed, delayed)):
        if expected is None:
            continue
        wanted, have = {n.lower() for n in expected}, {n.lower() for n in found}
        extra = [n for n in found if n.lower() not in wanted]
        missing = [n for n in expected if n.lower() not in have]
        if extra or missing:
            print(f"{args.program} loads {when}: unexpected {', '.join(extra) or 'none'}; "
                  f"missing {', '.join(missing) or 'none'}", file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
