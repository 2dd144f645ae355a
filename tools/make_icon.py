#!/usr/bin/env python3
"""Makes the player's icon: a scalable SVG and PNGs at 48 and 256 pixels, drawn from one list of
shapes so that every size shows the same picture.

    tools/make_icon.py [OUTPUT_DIR [SIZE...]]   (default: packaging/icons, sizes 48 and 256)

Only the Python standard library is used; the PNGs are rasterised here with 8x8 supersampling,
so the output is the same on every machine.
"""
import os
import struct
import sys
import zlib

# The picture on a 256 x 256 canvas, y downward as in SVG. Each shape: kind, colour, geometry.
BACKGROUND = ("roundrect", (0x1D, 0x3B, 0x5E, 255), (8, 8, 248, 248, 44))
SCREEN = ("roundrect", (0x0B, 0x16, 0x24, 255), (36, 52, 220, 176, 16))
PLAY = ("triangle", (0xF2, 0xA5, 0x2E, 255), ((100, 76), (100, 152), (166, 114)))
# Three bars under the screen: the red, green and blue of the player's 16-bit pixels.
BARS = [
    ("rect", (0xE0, 0x40, 0x40, 255), (52, 196, 100, 216)),
    ("rect", (0x40, 0xC0, 0x50, 255), (104, 196, 152, 216)),
    ("rect", (0x40, 0x70, 0xE0, 255), (156, 196, 204, 216)),
]
SHAPES = [BACKGROUND, SCREEN, PLAY] + BARS


def hex_colour(c):
    return "#%02X%02X%02X" % c[:3]


def svg():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">',
           '  <title>VORN Player</title>']
    for kind, colour, g in SHAPES:
        fill = hex_colour(colour)
        if kind == "roundrect":
            x1, y1, x2, y2, r = g
            out.append('  <rect x="%d" y="%d" width="%d" height="%d" rx="%d" fill="%s"/>'
                       % (x1, y1, x2 - x1, y2 - y1, r, fill))
        elif kind == "rect":
            x1, y1, x2, y2 = g
            out.append('  <rect x="%d" y="%d" width="%d" height="%d" fill="%s"/>'
                       % (x1, y1, x2 - x1, y2 - y1, fill))
        elif kind == "triangle":
            points = " ".join("%d,%d" % p for p in g)
            out.append('  <polygon points="%s" fill="%s"/>' % (points, fill))
    out.append("</svg>")
    return "\n".join(out) + "\n"


def inside(kind, g, x, y):
    if kind == "rect":
        x1, y1, x2, y2 = g
        return x1 <= x < x2 and y1 <= y < y2
    if kind == "roundrect":
        x1, y1, x2, y2, r = g
        if not (x1 <= x < x2 and y1 <= y < y2):
            return False
        cx = min(max(x, x1 + r), x2 - r)
        cy = min(max(y, y1 + r), y2 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r
    if kind == "triangle":
        (ax, ay), (bx, by), (cx, cy) = g
        d1 = (bx - ax) * (y - ay) - (by - ay) * (x - ax)
        d2 = (cx - bx) * (y - by) - (cy - by) * (x - bx)
        d3 = (ax - cx) * (y - cy) - (ay - cy) * (x - cx)
        return (d1 >= 0 and d2 >= 0 and d3 >= 0) or (d1 <= 0 and d2 <= 0 and d3 <= 0)
    raise ValueError(kind)


def raster(size, samples=8):
    scale = 256.0 / size
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    x = (px + (sx + 0.5) / samples) * scale
                    y = (py + (sy + 0.5) / samples) * scale
                    colour = None
                    for kind, c, g in SHAPES:  # later shapes lie on top
                        if inside(kind, g, x, y):
                            colour = c
                    if colour is not None:
                        # Premultiplied sums, so edges blend against transparency correctly.
                        acc[0] += colour[0] * colour[3]
                        acc[1] += colour[1] * colour[3]
                        acc[2] += colour[2] * colour[3]
                        acc[3] += colour[3]
            n = samples * samples
            alpha = acc[3] / n
            if acc[3] == 0:
                row += bytes(4)
            else:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]), round(acc[2] / acc[3]),
                              round(alpha)))
        rows.append(bytes(row))
    return rows


def png(size):
    rows = raster(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "packaging", "icons")
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "vornplay.svg"), "w") as f:
        f.write(svg())
    sizes = [int(a) for a in sys.argv[2:]] or [48, 256]
    for size in sizes:
        with open(os.path.join(out, "vornplay-%d.png" % size), "wb") as f:
            f.write(png(size))


if __name__ == "__main__":
    main()
