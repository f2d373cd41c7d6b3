#!/usr/bin/env python3
"""Writes voltamp.ico: one 32 x 32 picture in the 16 colours of the standard
VGA palette, a yellow lightning bolt on a navy square. Run it again after a
change and commit the result; the build only reads the .ico."""
import struct
import sys

PALETTE = [  # the system's 16 colours, as (red, green, blue)
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255)]
NAVY, SILVER, YELLOW, BLACK, WHITE = 4, 7, 11, 0, 15
BOLT = [(19, 2), (7, 17), (15, 17), (11, 30), (25, 13), (17, 13), (22, 2)]


def inside(polygon, x, y):
    hit = False
    for (x1, y1), (x2, y2) in zip(polygon, polygon[1:] + polygon[:1]):
        if (y1 > y) != (y2 > y) and x < x1 + (y - y1) * (x2 - x1) / (y2 - y1):
            hit = not hit
    return hit


def pixel(x, y):
    """Colour index and transparency of the pixel at x, y (top row 0)."""
    corner = min(x, 31 - x) + min(y, 31 - y) < 3
    if corner:
        return BLACK, True
    if x in (0, 31) or y in (0, 31):
        return SILVER, False
    if inside(BOLT, x + 0.5, y + 0.5):
        return YELLOW, False
    if inside(BOLT, x - 0.5, y + 0.5) or inside(BOLT, x + 0.5, y - 0.5):
        return WHITE, False
    return NAVY, False


def main(path):
    xor = bytearray()
    mask = bytearray()
    for y in range(31, -1, -1):  # bottom-up rows, as a DIB is stored
        row = [pixel(x, y) for x in range(32)]
        for x in range(0, 32, 2):
            xor.append(row[x][0] << 4 | row[x + 1][0])
        bits = 0
        for x in range(32):
            bits = bits << 1 | (1 if row[x][1] else 0)
        mask += struct.pack('>I', bits)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack('<IiiHHIIiiII', 40, 32, 64, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    image = header + palette + bytes(xor) + bytes(mask)
    directory = struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', 32, 32, 16, 0, 1, 4, len(image), 22)
    with open(path, 'wb') as out:
        out.write(directory + image)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'voltamp.ico')
