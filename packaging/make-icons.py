#!/usr/bin/env python3
"""Draws the Tavelrune mark and writes the icon set of icons-public/.

The mark: a rounded square of card-table green, a gold chip ring with cream spots, and inside it
the T rune (an upward arrow) in cream. Shapes are signed distance fields, so every size is drawn
directly with smooth edges instead of being scaled down from a large image. Standard library only;
the output is deterministic, so running it again reproduces the committed files byte for byte.

    packaging/make-icons.py [OUTPUT_FOLDER]    (default: icons-public next to this folder)
"""

import math
import pathlib
import struct
import sys
import zlib

TOP = (0x17, 0x6b, 0x45)  # background gradient, top to bottom
BOTTOM = (0x0b, 0x3d, 0x27)
GOLD = (0xf2, 0xc1, 0x4e)
CREAM = (0xfb, 0xf4, 0xe2)

# Geometry in units of the icon's side (0..1, y downwards).
CORNER = 0.22
MARGIN = 0.03
RING_RADIUS = 0.355
RING_HALF_WIDTH = 0.035
SPOTS = 8  # the chip's edge spots, drawn from 32 pixels up
SPOT_HALF_LENGTH = 0.045
# The T rune: a chevron (outer triangle less the same triangle moved down) on a stem.
HEAD = ((0.5, 0.245), (0.675, 0.475), (0.325, 0.475))
HEAD_THICKNESS = 0.115
STEM = (0.462, 0.30, 0.538, 0.755)  # left, top, right, bottom


def rounded_square(x, y):
    half = 0.5 - MARGIN - CORNER
    qx = abs(x - 0.5) - half
    qy = abs(y - 0.5) - half
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - CORNER


def ring(x, y):
    return abs(math.hypot(x - 0.5, y - 0.5) - RING_RADIUS) - RING_HALF_WIDTH


def spots(x, y):
    """The ring's spots: short arcs centred between the compass points."""
    angle = math.atan2(y - 0.5, x - 0.5)
    step = 2 * math.pi / SPOTS
    offset = (angle - step / 2) % step
    along = min(offset, step - offset) * RING_RADIUS
    return max(ring(x, y), along - SPOT_HALF_LENGTH)


def convex(x, y, corners):
    """Distance to a convex polygon given clockwise (y down): the largest edge distance."""
    distance = -math.inf
    for (ax, ay), (bx, by) in zip(corners, corners[1:] + corners[:1]):
        length = math.hypot(bx - ax, by - ay)
        distance = max(distance, ((x - ax) * (by - ay) - (y - ay) * (bx - ax)) / length)
    return distance


def rune(x, y):
    outer = convex(x, y, list(HEAD))
    inner = convex(x, y, [(px, py + HEAD_THICKNESS) for px, py in HEAD])
    head = max(outer, -inner)
    left, top, right, bottom = STEM
    stem = max(left - x, x - right, top - y, y - bottom)
    return min(head, stem)


def coverage(distance, size):
    """Fraction of a pixel inside a shape whose edge is `distance` (in side units) away."""
    return max(0.0, min(1.0, 0.5 - distance * size))


def over(base, colour, alpha):
    return tuple(b + (c - b) * alpha for b, c in zip(base, colour))


def render(size):
    """RGBA rows, top row first."""
    rows = []
    for j in range(size):
        y = (j + 0.5) / size
        shade = over(TOP, BOTTOM, y)
        row = bytearray()
        for i in range(size):
            x = (i + 0.5) / size
            alpha = coverage(rounded_square(x, y), size)
            if alpha == 0.0:
                row += b"\0\0\0\0"
                continue
            colour = over(shade, GOLD, coverage(ring(x, y), size))
            if size >= 32:
                colour = over(colour, CREAM, coverage(spots(x, y), size))
            colour = over(colour, CREAM, coverage(rune(x, y), size))
            row += bytes(round(c) for c in colour) + bytes([round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png(rows):
    size = len(rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    raw = b"".join(b"\0" + row for row in rows)  # filter type 0 on every row
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def ico_bitmap(rows):
    """A 32-bit icon image: BITMAPINFOHEADER (double height for the mask), BGRA bottom row
    first, then the 1-bit AND mask (set where fully transparent), rows padded to 4 bytes."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    mask = bytearray()
    stride = (size + 31) // 32 * 4
    for row in reversed(rows):
        bits = bytearray(stride)
        for i in range(size):
            r, g, b, a = row[4 * i:4 * i + 4]
            pixels += bytes((b, g, r, a))
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    return header + bytes(pixels) + bytes(mask)


def ico(images):
    """images: (size, bitmap) in directory order. Every size, 256 included, is a bitmap: some
    readers (gdk-pixbuf among them) mis-read a directory that mixes in PNG images."""
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    return out + b"".join(data for _, data in images)


def icns(entries):
    body = b"".join(kind + struct.pack(">I", 8 + len(data)) + data for kind, data in entries)
    return b"icns" + struct.pack(">I", 8 + len(body)) + body


def main():
    here = pathlib.Path(__file__).resolve().parent
    folder = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else here.parent / "icons-public"
    folder.mkdir(parents=True, exist_ok=True)

    rows = {size: render(size) for size in (16, 24, 32, 48, 64, 128, 256, 512, 1024)}
    pngs = {size: png(r) for size, r in rows.items()}

    for size in (16, 24, 32, 48, 64, 128, 256):
        (folder / f"{size}x{size}.png").write_bytes(pngs[size])
    (folder / "128x128@2x.png").write_bytes(pngs[256])

    # The order of the program's icon group: 32, 16, 24, 48, 64 and 256 pixels.
    group = [(s, ico_bitmap(rows[s])) for s in (32, 16, 24, 48, 64, 256)]
    (folder / "icon.ico").write_bytes(ico(group))

    (folder / "icon.icns").write_bytes(icns([
        (b"icp4", pngs[16]), (b"icp5", pngs[32]), (b"icp6", pngs[64]), (b"ic07", pngs[128]),
        (b"ic08", pngs[256]), (b"ic09", pngs[512]), (b"ic10", pngs[1024]),
    ]))


if __name__ == "__main__":
    main()
