#!/usr/bin/env python3
"""Writes mutefield.ico: the picture of packaging/debian/mutefield.svg (a
window whose one field holds a caret and nothing else) at 16, 24, 32, 48 and
256 pixels, in 32-bit colour with soft edges; the largest is stored as PNG,
as Windows Vista and later read it, the others as bitmaps. The picture is a few rounded
rectangles, drawn here with 8 x 8 samples per pixel. Run it again after a
change of the picture and commit the result; the build only reads the .ico."""
import struct
import sys
import zlib

SIZES = (16, 24, 32, 48, 256)
VIEW = 48.0  # the picture's own units, as in the SVG's viewBox
SAMPLES = 8

FRAME, PAPER, WHITE, CARET = (0x4A, 0x55, 0x63), (0xDF, 0xE3, 0xE8), (0xFF, 0xFF, 0xFF), (0x1F, 0x29, 0x33)


def in_rounded(x, y, left, top, width, height, radius):
    if not (left <= x <= left + width and top <= y <= top + height):
        return False
    cx = min(max(x, left + radius), left + width - radius)
    cy = min(max(y, top + radius), top + height - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


# Painted in order, later shapes over earlier ones; a stroke of width w is a
# rectangle grown by w/2 under one shrunk by w/2.
SHAPES = [
    (FRAME, (2, 5, 44, 38, 4)),           # the window's outline (stroke 2)
    (PAPER, (4, 7, 40, 34, 2)),           # the window's inside
    (FRAME, (3, 6, 42, 8, 3)),            # the title bar
    (FRAME, (3, 11, 42, 3, 0)),
    (FRAME, (8.25, 22.25, 31.5, 11.5, 2.25)),  # the field's outline (stroke 1.5)
    (WHITE, (9.75, 23.75, 28.5, 8.5, 0.75)),   # the field's inside
    (CARET, (13, 25, 1.5, 6, 0)),         # the caret
]


def pixel(size, px, py):
    """Average colour and coverage of one pixel."""
    total = [0.0, 0.0, 0.0]
    covered = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) * VIEW / size
            y = (py + (sy + 0.5) / SAMPLES) * VIEW / size
            colour = None
            for fill, shape in SHAPES:
                if in_rounded(x, y, *shape):
                    colour = fill
            if colour is not None:
                covered += 1
                for k in range(3):
                    total[k] += colour[k]
    if covered == 0:
        return (0, 0, 0, 0)
    return tuple(round(total[k] / covered) for k in range(3)) + (round(255 * covered / SAMPLES ** 2),)


def bitmap(size):
    """One icon image: a BITMAPINFOHEADER, BGRA rows bottom-up, an empty AND mask."""
    rows = []
    for py in reversed(range(size)):
        row = bytearray()
        for px in range(size):
            r, g, b, a = pixel(size, px, py)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = ((size + 31) // 32) * 4
    header = struct.pack('<IiiHHIIiiII', 40, size, 2 * size, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + b''.join(rows) + bytes(mask_row * size)


def png(size):
    """One icon image as a PNG file: RGBA rows top-down, each after filter byte 0."""
    raw = b''.join(b'\0' + b''.join(bytes(pixel(size, px, py)) for px in range(size)) for py in range(size))

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))

    header = struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw, 9)) +
            chunk(b'IEND', b''))


def main(path):
    images = [png(size) if size == 256 else bitmap(size) for size in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip(SIZES, images):
        side = 0 if size == 256 else size  # 0 means 256 in a directory entry
        out += struct.pack('<BBBBHHII', side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    with open(path, 'wb') as f:
        f.write(out + b''.join(images))


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'mutefield.ico')
