"""Toy-like shapes for the model generator, as glb.Primitive: lathed
profiles (vases, cups, bottles), bevelled boxes (books, blocks) and smooth
capsules (limbs). Normals are smooth; every shape is closed and faces out
with glTF's counter-clockwise winding."""
import math

from glb import Primitive


def lathe(profile, segments=24, color=(1, 1, 1, 1), material=None):
    """Turns a profile of (radius, height) points, bottom to top, about +Y.
    A radius of 0 at either end closes the shape there."""
    pos, nor, uv, idx = [], [], [], []
    rings = len(profile)
    for i, (r, y) in enumerate(profile):
        # The profile's slope gives the normal's tilt.
        r0, y0 = profile[max(i - 1, 0)]
        r1, y1 = profile[min(i + 1, rings - 1)]
        dr, dy = r1 - r0, y1 - y0
        length = math.hypot(dr, dy) or 1.0
        nr, ny = dy / length, -dr / length
        for s in range(segments + 1):
            a = 2 * math.pi * s / segments
            c, sn = math.cos(a), math.sin(a)
            pos.append((r * c, y, r * sn))
            nor.append((nr * c, ny, nr * sn))
            uv.append((s / segments, 1 - i / (rings - 1)))
    for i in range(rings - 1):
        for s in range(segments):
            a = i * (segments + 1) + s
            b = a + segments + 1
            idx += [a, b, a + 1, a + 1, b, b + 1]
    return Primitive(pos, idx, nor, uv, [color] * len(pos), material=material)


def rounded_box(sx, sy, sz, bevel, color=(1, 1, 1, 1), material=None, steps=3):
    """A box of half sizes sx, sy, sz whose edges are rounded by `bevel`:
    a subdivided cube pushed onto the rounded shape."""
    n = 4 + 2 * steps
    inner = (sx - bevel, sy - bevel, sz - bevel)
    pos, nor, uv, idx = [], [], [], []
    faces = [((1, 0, 0), (0, 0, -1), (0, 1, 0)), ((-1, 0, 0), (0, 0, 1), (0, 1, 0)),
             ((0, 1, 0), (1, 0, 0), (0, 0, -1)), ((0, -1, 0), (1, 0, 0), (0, 0, 1)),
             ((0, 0, 1), (1, 0, 0), (0, 1, 0)), ((0, 0, -1), (-1, 0, 0), (0, 1, 0))]
    for normal, u_axis, v_axis in faces:
        base = len(pos)
        for j in range(n + 1):
            for i in range(n + 1):
                u, v = 2 * i / n - 1, 2 * j / n - 1
                p = [normal[k] + u * u_axis[k] + v * v_axis[k] for k in range(3)]
                # The point on the unit cube, to the inner box, then out by the bevel.
                core = [max(-inner[k], min(inner[k], p[k] * (sx, sy, sz)[k])) for k in range(3)]
                d = [p[k] * (sx, sy, sz)[k] - core[k] for k in range(3)]
                length = math.sqrt(sum(x * x for x in d)) or 1.0
                nrm = [x / length for x in d]
                pos.append(tuple(core[k] + nrm[k] * bevel for k in range(3)))
                nor.append(tuple(nrm))
                uv.append((i / n, 1 - j / n))
        for j in range(n):
            for i in range(n):
                a = base + j * (n + 1) + i
                idx += [a, a + 1, a + n + 1, a + 1, a + n + 2, a + n + 1]
    return Primitive(pos, idx, nor, uv, [color] * len(pos), material=material)


def ellipsoid(rx, ry, rz, color=(1, 1, 1, 1), material=None, segments=20, rings=12, center=(0, 0, 0)):
    profile = [(math.sin(math.pi * i / rings), -math.cos(math.pi * i / rings)) for i in range(rings + 1)]
    prim = lathe(profile, segments, color, material)
    cx, cy, cz = center
    prim.positions = [(x * rx + cx, y * ry + cy, z * rz + cz) for x, y, z in prim.positions]
    nor = []
    for x, y, z in prim.normals:
        # An ellipsoid's normal is the sphere's scaled by the inverse radii.
        v = (x / rx, y / ry, z / rz)
        length = math.sqrt(sum(c * c for c in v)) or 1.0
        nor.append(tuple(c / length for c in v))
    prim.normals = nor
    return prim


def capsule(radius, length, color=(1, 1, 1, 1), material=None, segments=16, rings=6):
    """Along +Y from 0 to `length`, hemispheres included."""
    profile = []
    for i in range(rings + 1):
        a = math.pi / 2 * i / rings
        profile.append((radius * math.sin(a), radius - radius * math.cos(a)))
    for i in range(rings + 1):
        a = math.pi / 2 * i / rings
        profile.append((radius * math.cos(a), length - radius + radius * math.sin(a)))
    return lathe(profile, segments, color, material)


def merge(primitives, material=None):
    """One primitive of several (indices rebased)."""
    out = Primitive([], [], [], [], [], material=material)
    for p in primitives:
        base = len(out.positions)
        out.positions += p.positions
        out.normals += p.normals
        out.uvs += p.uvs
        out.colors += p.colors
        out.indices += [i + base for i in p.indices]
    return out
