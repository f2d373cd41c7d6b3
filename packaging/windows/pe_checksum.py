#!/usr/bin/env python3
"""Pads a PE program with zeros to a multiple of 8 bytes and sets the
checksum in its optional header, in place.

    pe_checksum.py PROGRAM

Authenticode appends the signature at an 8-byte boundary and signing tools
then rewrite the checksum; a program that is already padded, with its
checksum set, is what removing the signature gives back, byte for byte. The
checksum is the one of imagehlp's CheckSumMappedFile: the file's 16-bit
little-endian words summed with end-around carry, the checksum field itself
counted as zero, plus the file's length."""
import struct
import sys


def checksum_offset(image):
    if image[:2] != b"MZ":
        raise ValueError("not a PE program (no MZ header)")
    (pe,) = struct.unpack_from("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise ValueError("not a PE program (no PE signature)")
    # The checksum sits 64 bytes into the optional header, for PE32 and PE32+ alike.
    return pe + 4 + 20 + 64


def pe_checksum(image, offset):
    total = 0
    padded = image + b"\0" * (len(image) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
    # The field's own two words were counted; take them back out.
    total -= sum(struct.unpack_from("<HH", image, offset))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(image)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    path = sys.argv[1]
    with open(path, "rb") as f:
        image = bytearray(f.read())
    try:
        offset = checksum_offset(image)
    except ValueError as error:
        print(f"pe_checksum: {path}: {error}", file=sys.stderr)
        return 1
    image += b"\0" * (-len(image) % 8)
    struct.pack_into("<I", image, offset, pe_checksum(bytes(image), offset))
    with open(path, "r+b") as f:
        f.write(image)
    return 0


if __name__ == "__main__":
    sys.exit(main())
