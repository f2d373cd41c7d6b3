#!/usr/bin/env python3
"""Checks that a Windows program carries the exploit mitigations Windows
offers a program built for them, read from its PE headers and, for stack
protection, from its symbol table (the release's debug file):

- ASLR: relocatable (a base relocation table, relocations not stripped) and
  marked so (DYNAMIC_BASE); on x86-64 with the whole 64-bit address space
  (HIGH_ENTROPY_VA);
- DEP (NX_COMPAT), and no section both writable and executable;
- on x86, no structured exception handler in the image (NO_SEH): nothing in
  the image registers one, so no overwritten handler record on the stack
  can send the system's exception dispatch into the image;
- stack protection: the canary's check (__stack_chk_fail) and value
  (__stack_chk_guard) linked in, and called by functions of each part of the
  program that --protected names.

    pe_hardening.py PROGRAM.exe [--debug PROGRAM.exe.debug] [--protected REGEX ...]

Each REGEX must match the (mangled) name of at least one function that
checks the canary before it returns. Prints what it read; fails naming each
mitigation that is missing."""
import argparse
import re
import struct
import sys

from pe_imports import PeError, PeImage

MACHINE_I386, MACHINE_AMD64 = 0x14C, 0x8664
RELOCS_STRIPPED = 0x0001
HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT, NO_SEH = 0x0020, 0x0040, 0x0100, 0x0400
SCN_MEM_EXECUTE, SCN_MEM_WRITE = 0x20000000, 0x80000000
BASE_RELOCATION_DIRECTORY = 5
FUNCTION_TYPE = 0x20


class Pe(PeImage):
    """The headers, sections and COFF symbols of a PE image."""

    @property
    def relocations(self):
        return self.directory(BASE_RELOCATION_DIRECTORY)

    def functions(self):
        """(RVA, name) of each function symbol, leading underscore of x86 C
        names removed."""
        if not self.symbol_table:
            return []
        strings = self.symbol_table + 18 * self.symbols_count
        found = []
        k = 0
        while k < self.symbols_count:
            at = self.symbol_table + 18 * k
            raw, value, section, kind, _, aux = struct.unpack_from("<8sIhHBB", self.image, at)
            k += 1 + aux
            if section <= 0 or section > len(self.sections):
                continue
            if raw[:4] == b"\0\0\0\0":
                offset, = struct.unpack_from("<I", raw, 4)
                end = self.image.index(b"\0", strings + offset)
                name = self.image[strings + offset:end].decode("ascii", "replace")
            else:
                name = raw.rstrip(b"\0").decode("ascii", "replace")
            if self.machine == MACHINE_I386 and name.startswith("_"):
                name = name[1:]
            found.append((self.sections[section - 1]["rva"] + value, name, kind & 0xF0 == FUNCTION_TYPE))
        return found

    def code(self):
        """(RVA, bytes) of each executable section that has contents."""
        return [(s["rva"], self.image[s["raw_offset"]:s["raw_offset"] + s["raw_size"]])
                for s in self.sections if s["flags"] & SCN_MEM_EXECUTE and s["raw_size"]]


def calls_to(code, target):
    """RVAs of the direct calls (E8 rel32) to target in code."""
    sites = []
    for start, data in code:
        position = data.find(b"\xE8")
        while 0 <= position <= len(data) - 5:
            rel, = struct.unpack_from("<i", data, position + 1)
            if start + position + 5 + rel == target:
                sites.append(start + position)
            position = data.find(b"\xE8", position + 1)
    return sites


def protected_functions(program, symbols):
    """The names of the functions that call __stack_chk_fail."""
    addresses = {name: rva for rva, name, _ in symbols}
    if "__stack_chk_fail" not in addresses:
        return []
    functions = sorted((rva, name) for rva, name, is_function in symbols if is_function)
    starts = [rva for rva, _ in functions]
    names = set()
    for site in calls_to(program.code(), addresses["__stack_chk_fail"]):
        # The function holding the call: the last one starting at or before it.
        low, high = 0, len(starts)
        while low < high:
            middle = (low + high) // 2
            if starts[middle] <= site:
                low = middle + 1
            else:
                high = middle
        if low:
            names.add(functions[low - 1][1])
    return sorted(names)


def check(program, symbols, protected_patterns):
    """The missing mitigations, one line each."""
    missing = []
    x86 = program.machine == MACHINE_I386
    flags = program.dll_characteristics
    print(f"machine {'x86' if x86 else 'x86-64'}, DllCharacteristics {flags:#06x}")
    if program.characteristics & RELOCS_STRIPPED or not program.relocations[1]:
        missing.append("ASLR: the image has no base relocations, so it can only load at its preferred address")
    if not flags & DYNAMIC_BASE:
        missing.append("ASLR: not marked DYNAMIC_BASE")
    if not x86 and not flags & HIGH_ENTROPY_VA:
        missing.append("high-entropy ASLR: not marked HIGH_ENTROPY_VA")
    if not flags & NX_COMPAT:
        missing.append("DEP: not marked NX_COMPAT")
    for section in program.sections:
        if section["flags"] & SCN_MEM_WRITE and section["flags"] & SCN_MEM_EXECUTE:
            missing.append(f"no writable and executable section: {section['name']} is both")
    if x86 and not flags & NO_SEH:
        missing.append("SEH: not marked NO_SEH, so a handler record on the stack may point into the image")
    defined = {name for _, name, _ in symbols}
    if not symbols:
        missing.append("stack protection: no symbol table to read it from (give the debug file)")
    elif not {"__stack_chk_fail", "__stack_chk_guard"} <= defined:
        missing.append("stack protection: no __stack_chk_fail and __stack_chk_guard linked in")
    else:
        names = protected_functions(program, symbols)
        print(f"stack protection: {len(names)} functions check the canary")
        for pattern in protected_patterns:
            if not any(re.search(pattern, name) for name in names):
                missing.append(f"stack protection: no function matching {pattern} checks the canary")
    return missing


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("program")
    parser.add_argument("--debug", help="the program's debug file, which holds its symbols (default: the program)")
    parser.add_argument("--protected", action="append", default=[], metavar="REGEX",
                        help="a function name pattern of which one function must check the canary")
    args = parser.parse_args()
    try:
        with open(args.program, "rb") as f:
            program = Pe(f.read())
        if args.debug:
            with open(args.debug, "rb") as f:
                symbols = Pe(f.read()).functions()
        else:
            symbols = program.functions()
    except (OSError, PeError, struct.error, ValueError) as error:
        print(f"{args.program}: not a readable PE program: {error}", file=sys.stderr)
        return 1
    missing = check(program, symbols, args.protected)
    for line in missing:
        print(f"{args.program} lacks {line}", file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
