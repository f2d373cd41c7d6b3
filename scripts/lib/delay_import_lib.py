#!/usr/bin/env python3
"""Makes a delay-import library from one of MinGW-w64's import libraries:
the same functions of the same DLLs, but the DLL is loaded at the first call
of any of them instead of when the program starts. Linked in place of the
import library of that name, it leaves every link interface as it is.

    delay_import_lib.py --dlltool DLLTOOL --nm NM --ar AR [--machine i386 --as AS] IMPORT_LIB OUT_LIB

MinGW's import libraries are made by dlltool from lists of exports, one
object per function named lib<dll>s<number>.o; the list is read back from
those objects, and dlltool --output-delaylib makes a delay-import library of
each DLL from it. Objects of the import library that are not imports (a few
helper functions some of them carry) are kept as they are. A data export
cannot be delay-loaded; it is left out, so a program that uses one fails to
link instead of reading a stub. Member and symbol names depend only on the
DLL names, so the program's debug file stays the same from build to build.

For 32-bit x86 (--machine i386) the symbols carry C's leading underscore and
stdcall's @<bytes> (_HeapFree@12); the list gives dlltool the names without
the underscore, which it adds back, and --kill-at imports each function by
its name without the @<bytes>, as the DLLs export it and as MinGW's own
import libraries are made."""
import argparse
import os
import re
import struct
import subprocess
import sys
import tempfile

# One import per object: lib<dll stem>s<five digits>.o; the head and tail of
# each DLL's table are lib<dll stem>h.o and lib<dll stem>t.o.
IMPORT_MEMBER = re.compile(r"^lib(?P<stem>.+)s\d{5}\.o$")
TABLE_MEMBER = re.compile(r"^lib.+[ht]\.o$")
# dlltool's own objects of a delay-import library: one per function named
# <prefix>s<five digits>.o, beside the head and tail.
DELAY_MEMBER = re.compile(r"s\d{5}\.o$")
NM_LINE = re.compile(r"^(?P<archive>.*?):(?P<member>[^:]+):\s*(?:[0-9a-fA-F]+)?\s+(?P<type>[A-Za-z])\s+(?P<name>\S+)$")


class ImportLibError(Exception):
    pass


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        raise ImportLibError(f"{' '.join(command)} failed: {result.stderr.strip()}")
    return result.stdout


def read_exports(nm, library):
    """{dll stem: [function names]} and the members that are no imports."""
    functions, members = {}, set()
    for line in run([nm, "-A", "-g", library]).splitlines():
        match = NM_LINE.match(line)
        if not match:
            continue
        member = match["member"]
        members.add(member)
        imported = IMPORT_MEMBER.match(member)
        if imported and match["type"] == "T":
            functions.setdefault(imported["stem"], []).append(match["name"])
    others = sorted(m for m in members if not IMPORT_MEMBER.match(m) and not TABLE_MEMBER.match(m))
    return {stem: sorted(set(names)) for stem, names in functions.items()}, others


COFF_HEADER = struct.Struct("<HHIIIHH")
COFF_SECTION = struct.Struct("<8sIIIIIIHHI")


def section_bytes(path, name):
    """The raw contents of a COFF object's section."""
    with open(path, "rb") as f:
        data = f.read()
    _, count, _, _, _, optional, _ = COFF_HEADER.unpack_from(data, 0)
    for k in range(count):
        fields = COFF_SECTION.unpack_from(data, COFF_HEADER.size + optional + k * COFF_SECTION.size)
        if fields[0].rstrip(b"\0") == name.encode():
            size, offset = fields[3], fields[4]
            return data[offset:offset + size]
    raise ImportLibError(f"{path} has no section {name}")


def split_member(assembler, nm, member):
    """Replaces dlltool's 32-bit object of one delay-loaded function (its
    stub, its table slot and its name) by two that together do the same:
    the stub in one, the slot and the name in the other."""
    symbols = {}
    for line in run([nm, member]).splitlines():
        fields = line.split()
        symbols.setdefault(fields[-2], []).append(fields[-1])
    stub, slot, tail = symbols.get("T", []), symbols.get("I", []), symbols.get("U", [])
    if len(stub) != 1 or len(slot) != 1 or len(tail) != 1:
        raise ImportLibError(f"{member}: not a delay-import object of one function ({symbols})")
    stub, slot, tail = f'"{stub[0]}"', f'"{slot[0]}"', f'"{tail[0]}"'
    # The hint and name as dlltool wrote them.
    hint_name = ",".join(str(b) for b in section_bytes(member, ".idata$6"))
    folder, name = os.path.split(member)
    table = f"""\
\t.section .idata$5
\t.globl {slot}
{slot}:
\t.long {stub}+6
\t.section .idata$4
\t.rva 1f
\t.section .idata$6
1:\t.byte {hint_name}
"""
    # jmp *slot (6 bytes), where the slot leads to the load until it holds
    # the function: mov $slot, %eax, then the DLL's shared tail.
    code = f"""\
\t.text
\t.globl {stub}
{stub}:
\tjmp *{slot}
\tmovl ${slot}, %eax
\tjmp {tail}
"""
    stub_member = os.path.join(folder, name[:-len(".o")] + "j.o")
    for source, output in ((table, member), (code, stub_member)):
        run([assembler, "--32", "-o", output, "-"], input=source)
    return [member, stub_member]


def def_name(symbol, machine):
    """The name a .def file gives dlltool for the symbol of an import."""
    if machine == "i386" and symbol.startswith("_"):
        return symbol[1:]
    return symbol


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--dlltool", required=True)
    parser.add_argument("--nm", required=True)
    parser.add_argument("--ar", required=True)
    parser.add_argument("--machine", default="i386:x86-64", choices=["i386:x86-64", "i386"])
    parser.add_argument("--as", dest="assembler", help="the assembler, for --machine i386")
    parser.add_argument("import_lib")
    parser.add_argument("out_lib")
    args = parser.parse_args()
    if args.machine == "i386" and not args.assembler:
        parser.error("--machine i386 needs --as")
    try:
        exports, others = read_exports(args.nm, args.import_lib)
        if not exports:
            raise ImportLibError(f"{args.import_lib} holds no imports of the form lib<dll>s<number>.o")
        # The names the library itself gives its DLLs, by stem (winspool's is
        # winspool.drv): each stem must name one of them.
        named = {os.path.splitext(name)[0].lower(): name
                 for name in run([args.dlltool, "--identify", args.import_lib]).split()}
        dll_names = {}
        for stem in exports:
            if stem.lower() not in named:
                raise ImportLibError(f"{args.import_lib}: objects of {stem} but no DLL of that name in it "
                                     f"({', '.join(sorted(named.values()))})")
            dll_names[stem] = named[stem.lower()]
        with tempfile.TemporaryDirectory() as scratch:
            objects = []
            for stem, names in sorted(exports.items()):
                folder = os.path.join(scratch, stem)
                os.mkdir(folder)
                with open(os.path.join(folder, "exports.def"), "w") as f:
                    f.write(f'LIBRARY "{dll_names[stem]}"\nEXPORTS\n')
                    f.writelines(f"{def_name(name, args.machine)}\n" for name in names)
                # Temporary and member names from the stem alone, not the
                # process id dlltool would use.
                prefix = re.sub(r"[^A-Za-z0-9]", "_", stem)
                # The table's symbols are named after the output file: one per DLL.
                delay_lib = prefix + ".a"
                command = [args.dlltool, "--machine", args.machine, "--input-def", "exports.def",
                           "--output-delaylib", delay_lib, "--temp-prefix", prefix]
                if args.machine == "i386":
                    command.append("--kill-at")
                run(command, cwd=folder)
                run([args.ar, "x", delay_lib], cwd=folder)
                members = [os.path.join(folder, m) for m in run([args.ar, "t", delay_lib], cwd=folder).split()]
                if args.machine == "i386":
                    members = [piece for m in members
                               for piece in (split_member(args.assembler, args.nm, m)
                                             if DELAY_MEMBER.search(os.path.basename(m)) else [m])]
                objects += members
            if others:
                kept = os.path.join(scratch, "kept")
                os.mkdir(kept)
                run([args.ar, "x", os.path.abspath(args.import_lib), *others], cwd=kept)
                objects += [os.path.join(kept, m) for m in others]
            partial = args.out_lib + ".partial"
            if os.path.exists(partial):
                os.remove(partial)
            run([args.ar, "rcsD", partial, *objects])
            os.replace(partial, args.out_lib)
    except ImportLibError as error:
        print(f"delay_import_lib: {error}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
