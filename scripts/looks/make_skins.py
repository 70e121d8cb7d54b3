#!/usr/bin/env python3
"""Writes GrandPa's cardigan skins, the textures the menu's tool panel steps
through, as small repeating PNGs under assets/pictures/grandpa_skins/:

  skin0.png  his olive cardigan, knitted in ribs (the colour he is modelled in)
  skin1.png  red and cream stripes
  skin2.png  blue checks with a yellow thread

Each tiles seamlessly; the model wraps it three times round his body and
three times per metre up it.

    python3 scripts/looks/make_skins.py           # write
    python3 scripts/looks/make_skins.py --check   # the committed files are current
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "models"))
import glb  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "pictures", "grandpa_skins")
SIZE = 64


def rgb(h):
    h = h.lstrip("#")
    return tuple(int(h[i:i + 2], 16) for i in (0, 2, 4))


def shade(c, f):
    return tuple(max(0, min(255, round(v * f))) for v in c)


def knit(x, y):
    # Ribs: a light and a dark column in turn, with a stitch line every few rows.
    base = rgb("#6E7A36")
    f = 1.06 if (x // 4) % 2 == 0 else 0.94
    if y % 8 == 0:
        f -= 0.06
    return shade(base, f) + (255,)


def stripes(x, y):
    band = (y // 8) % 4
    c = rgb("#B8322E") if band in (0, 1) else rgb("#EFE3C8") if band == 2 else rgb("#2C3E50")
    return shade(c, 0.96 if x % 4 == 0 else 1.0) + (255,)


def checks(x, y):
    if x % 32 == 15 or y % 32 == 15:
        return rgb("#F1C40F") + (255,)
    dark = ((x // 16) + (y // 16)) % 2 == 0
    return (rgb("#2E5C9A") if dark else rgb("#5B8ED0")) + (255,)


# Index = skin index, as the menu's skin buttons and "GrannyTextureIndex" count them.
SKINS = [("skin0.png", knit), ("skin1.png", stripes), ("skin2.png", checks)]


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for name, pixel in SKINS:
        data = glb.png(SIZE, SIZE, pixel)
        path = os.path.join(OUT, name)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(name)
            except OSError:
                stale.append(name)
            continue
        os.makedirs(OUT, exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    if stale:
        sys.exit("make_skins: out of date: " + ", ".join(stale) + "; run python3 scripts/looks/make_skins.py")
    if not check:
        print(f"make_skins: wrote {len(SKINS)} skins under {OUT}")


if __name__ == "__main__":
    main()
