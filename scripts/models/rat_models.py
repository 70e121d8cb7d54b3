"""The rat machine and its rats, as glTF models for gen_models.py, modelled
at their size in metres: the rat stands on its feet at the origin facing +Z
(its tail curls away behind it), the machine stands on the floor at the
origin with its open deck at the top, where the rats wait facing +Z.

A cartoon rat reads at a glance by its round body, big round ears, a long
snout with a pink nose, and a long thin tail."""
import math

import shapes


def _linear(h, alpha=1.0):
    h = h.lstrip("#")
    return tuple(round((int(h[i:i + 2], 16) / 255) ** 2.2, 4) for i in (0, 2, 4)) + (alpha,)


def _ball(rx, ry, rz, material, at, segments=16, rings=10):
    return shapes.ellipsoid(rx, ry, rz, material=material, center=at, segments=segments, rings=rings)


def _box(hx, hy, hz, material, at, bevel=0.02):
    box = shapes.rounded_box(hx, hy, hz, min(bevel, hx, hy, hz) * 0.9, material=material, steps=2)
    box.positions = [(x + at[0], y + at[1], z + at[2]) for x, y, z in box.positions]
    return box


# Height of the machine's deck above the floor, where the rats stand (the scene reads it).
DECK_HEIGHT = 0.62
# Half sizes of the machine's cabinet: the scene's collider matches them.
CABINET = (0.6, DECK_HEIGHT / 2, 0.36)


def rat(b):
    fur, skin, eye = (b.material("fur", _linear("#8c8581")), b.material("skin", _linear("#f2a7b5")),
                      b.material("eye", _linear("#141414")))
    belly = b.material("belly", _linear("#c9c1bb"))
    body = _ball(0.085, 0.075, 0.15, fur, (0, 0.085, -0.01))
    haunch = _ball(0.08, 0.07, 0.08, fur, (0, 0.08, -0.09))
    head = _ball(0.065, 0.06, 0.08, fur, (0, 0.105, 0.15))
    snout = _ball(0.036, 0.033, 0.06, fur, (0, 0.092, 0.22))
    chest = _ball(0.06, 0.05, 0.1, belly, (0, 0.065, 0.04))
    nose = _ball(0.017, 0.015, 0.014, skin, (0, 0.097, 0.277), segments=10, rings=6)
    ears, inner = [], []
    for s in (-1, 1):
        ears.append(_ball(0.045, 0.048, 0.012, fur, (s * 0.05, 0.175, 0.125)))
        inner.append(_ball(0.032, 0.035, 0.008, skin, (s * 0.05, 0.175, 0.133)))
    eyes = [_ball(0.013, 0.015, 0.012, eye, (s * 0.034, 0.127, 0.205), segments=10, rings=6) for s in (-1, 1)]
    feet = [_ball(0.026, 0.014, 0.036, skin, (sx * 0.055, 0.014, z), segments=10, rings=6)
            for sx in (-1, 1) for z in (0.1, -0.1)]
    # The tail: a string of shrinking beads from the rump, curling to one side.
    tail = []
    n = 26
    for i in range(n):
        t = i / (n - 1)
        a = t * 2.2
        x = 0.12 * math.sin(a) * t
        z = -0.15 - 0.3 * t
        y = 0.06 + 0.05 * t * t
        r = 0.016 * (1 - 0.6 * t)
        tail.append(_ball(r, r, r * 1.6, skin, (x, y, z), segments=8, rings=5))
    whiskers = []
    for s in (-1, 1):
        for dy in (-0.006, 0.008):
            w = _box(0.04, 0.0025, 0.0025, eye, (s * 0.07, 0.092 + dy, 0.245), bevel=0.002)
            whiskers.append(w)
    return [shapes.merge([body, haunch, head, snout] + ears, material=fur), shapes.merge([chest], material=belly),
            shapes.merge([nose] + inner + feet + tail, material=skin), shapes.merge(eyes + whiskers, material=eye)]


def machine(b):
    case, trim, button, metal, dark = (b.material("case", _linear("#8e6bd6")), b.material("trim", _linear("#ffd23f")),
                                       b.material("button", _linear("#e53935")), b.material("metal", _linear("#b0b7c3")),
                                       b.material("dark", _linear("#3a2f5b")))
    hx, hy, hz = CABINET
    cabinet = _box(hx, hy, hz, case, (0, hy, 0), bevel=0.05)
    # A rim round the deck, open at the front where the rats jump off.
    rims = [_box(0.03, 0.06, hz, trim, (s * (hx - 0.03), DECK_HEIGHT + 0.06, 0)) for s in (-1, 1)]
    back = _box(hx, 0.28, 0.04, case, (0, DECK_HEIGHT + 0.28, -hz + 0.04), bevel=0.03)
    stripe = _box(hx + 0.005, 0.03, hz + 0.005, trim, (0, DECK_HEIGHT - 0.05, 0), bevel=0.01)
    # The front: a dark hatch the rats are drawn on, and the big red button.
    hatch = _box(0.42, 0.17, 0.02, dark, (0, 0.3, hz), bevel=0.015)
    knob = shapes.lathe([(0.0, 0.0), (0.09, 0.0), (0.1, 0.03), (0.085, 0.06), (0.0, 0.07)], 24, material=button)
    knob.positions = [(x, y + DECK_HEIGHT + 0.56, z - hz + 0.06) for x, y, z in knob.positions]
    # Gears on the back board: the machine has to look like one.
    gears = []
    for gx, r in ((-0.35, 0.11), (0.33, 0.09)):
        g = shapes.lathe([(0.0, 0.0), (r, 0.0), (r, 0.03), (0.0, 0.03)], 10, material=metal)
        # Turned a quarter about X to face the front.
        g.positions = [(x + gx, -z + DECK_HEIGHT + 0.3, y - hz + 0.085) for x, y, z in g.positions]
        g.normals = [(nx, -nz, ny) for nx, ny, nz in g.normals]
        gears.append(g)
    feet = [_box(0.06, 0.025, 0.06, dark, (sx * (hx - 0.08), 0.0, sz * (hz - 0.08)), bevel=0.01)
            for sx in (-1, 1) for sz in (-1, 1)]
    return [shapes.merge([cabinet, back], material=case), shapes.merge(rims + [stripe], material=trim),
            knob, shapes.merge(gears, material=metal), shapes.merge([hatch] + feet, material=dark)]


MODELS = {"rats/rat.glb": ("Rat", rat), "rats/rat_machine.glb": ("RatMachine", machine)}
