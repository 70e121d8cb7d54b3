#!/usr/bin/env python3
"""The tablet's pictures of the looks, rendered from the models: the game
draws the two gallery scenes (scripts/scenes/looks.py: the five baby looks and
the five GrandPas side by side) in a virtual display, and each figure is cut
out of the frame as a square picture under assets/pictures/looks/.

    python3 scripts/looks/make_pictures.py [BINARY]    # default build/release/app/nappy-havoc

Python 3 standard library only (the PNGs are read and written here)."""

import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "scripts", "scenes"))
import looks  # noqa: E402

OUT = os.path.join(ROOT, "assets", "pictures", "looks")
SIDE = 256  # pixels of a picture

# The gallery camera: 1280x720, 50 degrees high, looking along -Z from z = depth.
FOCAL = 360 / 0.46630765815  # 360 / tan(25 degrees)


def screen_x(x, depth):
    return round(640 - x / depth * FOCAL)


# (scene, picture name, figure x positions, camera depth, square: top, side
# and shift left in pixels: the babies face left, so their heads lead)
GALLERIES = [
    ("BabyLooks", "baby", looks.BABY_GALLERY_X, 2.9, 285, 230, 25),
    ("GrandPaLooks", "grandpa", looks.GRANDPA_GALLERY_X, 4.6, 165, 220, 0),
]


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 6), "8-bit RGB or RGBA expected"
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev = [], bytearray(stride)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, cur = line[0], bytearray(line[1:])
        for i in range(stride):
            a = cur[i - channels] if i >= channels else 0
            b = prev[i]
            c = prev[i - channels] if i >= channels else 0
            if kind == 1:
                cur[i] = (cur[i] + a) & 255
            elif kind == 2:
                cur[i] = (cur[i] + b) & 255
            elif kind == 3:
                cur[i] = (cur[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                cur[i] = (cur[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(b"".join(bytes(cur[j * channels:j * channels + 3]) for j in range(width)))
        prev = cur
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + r for r in rows)
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))
    with open(path, "wb") as f:
        f.write(png)


def square(rows, left, top, side):
    """The square of the frame at left, top, scaled to SIDE pixels (nearest)."""
    out = []
    for y in range(SIDE):
        src = rows[top + y * side // SIDE]
        out.append(b"".join(src[(left + x * side // SIDE) * 3:(left + x * side // SIDE) * 3 + 3] for x in range(SIDE)))
    return out


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "app", "nappy-havoc")
    os.makedirs(OUT, exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        for scene, name, xs, depth, top, side, shift in GALLERIES:
            shot = os.path.join(tmp, name + ".png")
            subprocess.run([os.path.join(ROOT, "scripts", "xvfb-run.sh"), binary, "--assets",
                            os.path.join(ROOT, "tests", "fixtures", "looks"), "--scene", scene, "--frame-time",
                            "0.0333", "--frames", "4", "--screenshot", shot + "@3", "--data-dir",
                            os.path.join(tmp, "data")], check=True, stdout=subprocess.DEVNULL)
            width, height, rows = read_png(shot)
            assert (width, height) == (1280, 720), (width, height)
            for i, x in enumerate(xs):
                left = screen_x(x, depth) - side // 2 - shift
                write_png(os.path.join(OUT, f"{name}{i}.png"), SIDE, SIDE, square(rows, left, top, side))
    return 0


if __name__ == "__main__":
    sys.exit(main())
