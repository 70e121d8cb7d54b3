"""The toy weapons the baby holds and the pickups show, and what they fire,
as glTF models for gen_models.py. Unlike the props these are modelled at
their size in metres (the baby is half a metre tall), pointing along +Z
with the grip at the origin, so a weapon object and its muzzle or hold
point share one frame: a fruit launcher, a water gun, a shock gun, a bow,
a crossbow, and the suction-cup arrow both bows shoot.

Everything is chunky and bright, as a toy aisle would have it."""
import math

import shapes


def _linear(h, alpha=1.0):
    h = h.lstrip("#")
    return tuple(round((int(h[i:i + 2], 16) / 255) ** 2.2, 4) for i in (0, 2, 4)) + (alpha,)


def _moved(prim, offset=(0, 0, 0), rot_x=0.0, rot_y=0.0, rot_z=0.0):
    """Turns a primitive about X, then Y, then Z (degrees) and moves it."""
    def turn(v):
        x, y, z = v
        a = math.radians(rot_x)
        y, z = y * math.cos(a) - z * math.sin(a), y * math.sin(a) + z * math.cos(a)
        a = math.radians(rot_y)
        x, z = x * math.cos(a) + z * math.sin(a), -x * math.sin(a) + z * math.cos(a)
        a = math.radians(rot_z)
        x, y = x * math.cos(a) - y * math.sin(a), x * math.sin(a) + y * math.cos(a)
        return (x, y, z)
    prim.positions = [tuple(p + o for p, o in zip(turn(v), offset)) for v in prim.positions]
    prim.normals = [turn(n) for n in prim.normals]
    return prim


def _tube(radius, length, material, start=(0, 0, 0), segments=20):
    """A closed cylinder of `radius` along +Z from `start`, with rounded rims."""
    r, e = radius, min(radius * 0.25, length * 0.2)
    profile = [(0.0, 0.0), (r - e, 0.0), (r, e), (r, length - e), (r - e, length), (0.0, length)]
    return _moved(shapes.lathe(profile, segments, material=material), start, rot_x=90)


def _box(hx, hy, hz, material, at, bevel=0.012):
    return _moved(shapes.rounded_box(hx, hy, hz, min(bevel, hx, hy, hz) * 0.9, material=material, steps=2), at)


def _ball(r, material, at, squash=(1, 1, 1)):
    return shapes.ellipsoid(r * squash[0], r * squash[1], r * squash[2], material=material, center=at,
                            segments=16, rings=10)


def _arc(radius, degrees, thickness, material, centre, segments=10, axis="x"):
    """A limb bent along an arc of `radius` in the YZ plane (axis x) or XZ plane (axis y), as capsules."""
    parts = []
    for i in range(segments):
        a0 = math.radians(-degrees / 2 + degrees * i / segments)
        a1 = math.radians(-degrees / 2 + degrees * (i + 1) / segments)
        p0 = (0, radius * math.sin(a0), -radius * math.cos(a0))
        p1 = (0, radius * math.sin(a1), -radius * math.cos(a1))
        if axis == "y":
            p0, p1 = (p0[1], 0, p0[2]), (p1[1], 0, p1[2])
        parts.append(_segment(p0, p1, thickness, material, centre))
    return shapes.merge(parts, material=material)


def _segment(p0, p1, radius, material, offset=(0, 0, 0)):
    """A capsule from p0 to p1."""
    d = [b - a for a, b in zip(p0, p1)]
    length = math.sqrt(sum(c * c for c in d)) or 1e-6
    cap = shapes.capsule(radius, length + 2 * radius, material=material, segments=10, rings=3)
    cap.positions = [(x, y - radius, z) for x, y, z in cap.positions]
    # Tilt +Y onto d: about X by the pitch, then about Y by the heading.
    pitch = math.degrees(math.atan2(math.hypot(d[0], d[2]), d[1]))
    heading = math.degrees(math.atan2(d[0], d[2]))
    return _moved(cap, tuple(a + o for a, o in zip(p0, offset)), rot_x=pitch, rot_y=heading)


def launcher(b):
    m = [b.material("barrel", _linear("#ff8c2b")), b.material("band", _linear("#3fa34d")),
         b.material("grip", _linear("#2d6cdf")), b.material("fruit", _linear("#d62c2c"))]
    barrel = _tube(0.055, 0.36, m[0], start=(0, 0.08, -0.1))
    mouth = _tube(0.068, 0.05, m[1], start=(0, 0.08, 0.24))
    bands = shapes.merge([_tube(0.062, 0.025, m[1], start=(0, 0.08, z)) for z in (-0.06, 0.08)], material=m[1])
    grip = _moved(shapes.rounded_box(0.022, 0.06, 0.03, 0.018, material=m[2]), (0, 0.0, 0.0), rot_x=-15)
    stock = _box(0.03, 0.035, 0.06, m[2], (0, 0.05, -0.14))
    hopper = _ball(0.045, m[3], (0, 0.15, 0.02))
    return [shapes.merge([barrel], material=m[0]), shapes.merge([mouth, bands], material=m[1]),
            shapes.merge([grip, stock], material=m[2]), hopper]


def water_gun(b):
    m = [b.material("body", _linear("#23a6f0")), b.material("tank", _linear("#ffd60a")),
         b.material("nozzle", _linear("#ff5da2")), b.material("handle", _linear("#1b6fb8"))]
    body = _box(0.04, 0.045, 0.13, m[0], (0, 0.075, 0.06), bevel=0.035)
    tank = _ball(0.06, m[1], (0, 0.15, 0.02), squash=(0.8, 0.9, 1.2))
    nozzle = _tube(0.018, 0.07, m[2], start=(0, 0.08, 0.18))
    tip = _tube(0.026, 0.02, m[2], start=(0, 0.08, 0.245))
    handle = _moved(shapes.rounded_box(0.025, 0.065, 0.032, 0.02, material=m[3]), (0, 0.0, -0.01), rot_x=-18)
    trigger = _box(0.008, 0.025, 0.01, m[3], (0, 0.02, 0.04))
    return [body, tank, shapes.merge([nozzle, tip], material=m[2]), shapes.merge([handle, trigger], material=m[3])]


def shock_gun(b):
    m = [b.material("body", _linear("#8e44ff")), b.material("coil", _linear("#ffe14d"), emissive=(0.35, 0.3, 0.0)),
         b.material("handle", _linear("#3b2a66"))]
    body = _box(0.04, 0.042, 0.11, m[0], (0, 0.075, 0.04), bevel=0.03)
    fin = _box(0.01, 0.03, 0.06, m[0], (0, 0.13, 0.02))
    coils = [_tube(0.036 - 0.004 * i, 0.014, m[1], start=(0, 0.075, 0.16 + 0.024 * i)) for i in range(3)]
    prong = _tube(0.008, 0.07, m[1], start=(0, 0.075, 0.16))
    orb = _ball(0.02, m[1], (0, 0.075, 0.25))
    handle = _moved(shapes.rounded_box(0.025, 0.065, 0.032, 0.02, material=m[2]), (0, 0.0, -0.02), rot_x=-18)
    return [shapes.merge([body, fin], material=m[0]), shapes.merge(coils + [prong, orb], material=m[1]), handle]


def bow(b):
    # Upright, the string toward the baby (-Z) and the limbs bowing out to +Z.
    m = [b.material("limb", _linear("#ff6f91")), b.material("grip", _linear("#ffd60a")),
         b.material("string", _linear("#fdfdfd"))]
    limbs = _arc(0.2, 110, 0.014, m[0], (0, 0.0, 0.24), segments=12)
    tips = shapes.merge([_ball(0.02, m[1], (0, y, 0.24 - 0.2 * math.cos(math.radians(55)))) for y in
                         (0.2 * math.sin(math.radians(55)), -0.2 * math.sin(math.radians(55)))], material=m[1])
    grip = _box(0.02, 0.04, 0.02, m[1], (0, 0.0, 0.045))
    top = (0, 0.2 * math.sin(math.radians(55)), 0.24 - 0.2 * math.cos(math.radians(55)))
    bottom = (0, -top[1], top[2])
    string = shapes.merge([_segment(top, (0, 0, -0.02), 0.003, m[2]), _segment((0, 0, -0.02), bottom, 0.003, m[2])],
                          material=m[2])
    return [limbs, shapes.merge([tips, grip], material=m[1]), string]


def crossbow(b):
    m = [b.material("stock", _linear("#c77d3a")), b.material("prod", _linear("#2ecc71")),
         b.material("string", _linear("#fdfdfd")), b.material("trim", _linear("#e74c3c"))]
    stock = _box(0.025, 0.025, 0.16, m[0], (0, 0.06, 0.05))
    butt = _box(0.03, 0.04, 0.04, m[0], (0, 0.05, -0.11))
    grip = _moved(shapes.rounded_box(0.02, 0.05, 0.025, 0.015, material=m[0]), (0, 0.0, -0.03), rot_x=-15)
    prod = _arc(0.16, 120, 0.013, m[1], (0, 0.075, 0.34), segments=12, axis="y")
    half = 0.16 * math.sin(math.radians(60))
    z = 0.34 - 0.16 * math.cos(math.radians(60))
    string = shapes.merge([_segment((-half, 0.075, z), (0, 0.075, 0.1), 0.003, m[2]),
                           _segment((0, 0.075, 0.1), (half, 0.075, z), 0.003, m[2])], material=m[2])
    ends = shapes.merge([_ball(0.018, m[3], (x, 0.075, z)) for x in (-half, half)] +
                        [_box(0.028, 0.02, 0.02, m[3], (0, 0.075, 0.2))], material=m[3])
    return [shapes.merge([stock, butt, grip], material=m[0]), prod, string, ends]


def arrow(b):
    # A toy arrow: a shaft along +Z from its tail, a red suction cup at the tip.
    m = [b.material("shaft", _linear("#fdfdfd")), b.material("cup", _linear("#e53935")),
         b.material("fletch", _linear("#ffb300"))]
    shaft = _tube(0.007, 0.3, m[0], start=(0, 0, -0.15), segments=10)
    cup = _moved(shapes.lathe([(0.0, 0.0), (0.006, 0.0), (0.022, 0.025), (0.024, 0.03), (0.0, 0.03)], 16,
                              material=m[1]), (0, 0, 0.145), rot_x=90)
    vanes = shapes.merge([_moved(shapes.rounded_box(0.002, 0.02, 0.035, 0.0015, material=m[2], steps=1),
                                 (0, 0, -0.12), rot_z=a) for a in (0, 120, 240)], material=m[2])
    return [shaft, cup, vanes]


# file: (root node name, maker)
WEAPONS = {
    "weapons/launcher.glb": ("FruitLauncher", launcher), "weapons/water_gun.glb": ("WaterGun", water_gun),
    "weapons/shock_gun.glb": ("ShockGun", shock_gun), "weapons/bow.glb": ("Bow", bow),
    "weapons/crossbow.glb": ("CrossBow", crossbow), "weapons/arrow.glb": ("Arrow", arrow),
}
