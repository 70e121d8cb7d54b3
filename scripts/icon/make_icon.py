#!/usr/bin/env python3
"""Draws the game's desktop icon: the baby's face with its dummy, on a warm
rounded tile. Shapes are signed distances, sampled 4 x 4 a pixel so the
edges are smooth; the PNG is written with the standard library alone.

    python3 scripts/icon/make_icon.py [--size 256] [--out packaging/nappy-havoc.png]
    python3 scripts/icon/make_icon.py --check    # the committed icon is current
"""
import argparse
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
DEFAULT_OUT = os.path.join(ROOT, "packaging", "nappy-havoc.png")


def circle(x, y, cx, cy, r):
    return math.hypot(x - cx, y - cy) - r


def ellipse(x, y, cx, cy, rx, ry):
    # Not exact away from the edge, but exact enough for a coverage test.
    k = math.hypot((x - cx) / rx, (y - cy) / ry)
    return (k - 1.0) * min(rx, ry)


def rounded_square(x, y, half, radius):
    qx, qy = abs(x) - half + radius, abs(y) - half + radius
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    return outside + min(max(qx, qy), 0.0) - radius


# Layers from the back: (distance function in unit coordinates, RGBA).
LAYERS = [
    (lambda x, y: rounded_square(x, y, 0.96, 0.22), (255, 196, 77, 255)),   # tile
    (lambda x, y: circle(x, y, 0.0, 0.06, 0.70), (120, 170, 235, 255)),    # bonnet
    (lambda x, y: circle(x, y, 0.0, 0.16, 0.58), (252, 214, 182, 255)),    # face
    (lambda x, y: circle(x, y, -0.56, 0.20, 0.13), (252, 214, 182, 255)),  # ears
    (lambda x, y: circle(x, y, 0.56, 0.20, 0.13), (252, 214, 182, 255)),
    (lambda x, y: ellipse(x, y, -0.34, 0.36, 0.12, 0.08), (250, 160, 150, 255)),  # cheeks
    (lambda x, y: ellipse(x, y, 0.34, 0.36, 0.12, 0.08), (250, 160, 150, 255)),
    (lambda x, y: ellipse(x, y, -0.21, 0.05, 0.065, 0.09), (50, 40, 45, 255)),   # eyes
    (lambda x, y: ellipse(x, y, 0.21, 0.05, 0.065, 0.09), (50, 40, 45, 255)),
    (lambda x, y: circle(x, y, -0.19, 0.02, 0.022), (255, 255, 255, 255)),      # glints
    (lambda x, y: circle(x, y, 0.23, 0.02, 0.022), (255, 255, 255, 255)),
    (lambda x, y: ellipse(x, y, 0.0, 0.47, 0.20, 0.09), (240, 90, 120, 255)),   # dummy shield
    (lambda x, y: circle(x, y, 0.0, 0.47, 0.075), (255, 235, 120, 255)),       # dummy knob
    (lambda x, y: circle(x, y, 0.0, -0.66, 0.09), (90, 140, 215, 255)),       # bonnet bobble
]


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = ((px + (sx + 0.5) / samples) / size) * 2.0 - 1.0
                    y = ((py + (sy + 0.5) / samples) / size) * 2.0 - 1.0
                    colour = (0, 0, 0, 0)
                    for shape, rgba in LAYERS:
                        if shape(x, y) <= 0.0:
                            colour = rgba
                    a = colour[3] / 255.0
                    for i in range(3):
                        acc[i] += colour[i] * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                rgb = [round(acc[i] / acc[3]) for i in range(3)]
            else:
                rgb = [0, 0, 0]
            row += bytes(rgb + [round(alpha * 255)])
        rows.append(bytes(row))
    return rows


def png_bytes(rows, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + r for r in rows)
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--size", type=int, default=256)
    ap.add_argument("--out", default=DEFAULT_OUT)
    ap.add_argument("--check", action="store_true", help="fail when the committed icon differs")
    args = ap.parse_args()
    if not 16 <= args.size <= 1024:
        sys.exit("make_icon: --size must be 16..1024")
    data = png_bytes(render(args.size), args.size)
    if args.check:
        try:
            with open(args.out, "rb") as f:
                current = f.read()
        except OSError as e:
            sys.exit(f"make_icon: cannot read {args.out}: {e}")
        if current != data:
            sys.exit(f"make_icon: {args.out} is out of date; run python3 scripts/icon/make_icon.py")
        return
    with open(args.out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
