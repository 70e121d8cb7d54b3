"""Shared helpers for the character generator: the engine's rotation maths,
object and mesh builders for prefab trees, and a clip builder that keeps the
parts of a sibling rig joined together.

Conventions match engine/core/math.h: Y up, Z forward, X right, left-handed;
Euler degrees applied Z, then X, then Y; +X pitches +Z down toward -Y, +Y
turns +Z toward +X, +Z rolls +X up toward +Y.
"""

import math

# ---------------------------------------------------------------- maths


def q_axis(axis, deg):
    h = math.radians(deg) / 2
    s = math.sin(h)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(h))


def q_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def q_euler(e):
    x, y, z = e
    return q_mul(q_axis((0, 1, 0), y), q_mul(q_axis((1, 0, 0), x), q_axis((0, 0, 1), z)))


def q_rot(q, v):
    # v' = q v q*, written out (t = 2 q.xyz x v; v' = v + w t + q.xyz x t)
    x, y, z, w = q
    tx = 2 * (y * v[2] - z * v[1])
    ty = 2 * (z * v[0] - x * v[2])
    tz = 2 * (x * v[1] - y * v[0])
    return (v[0] + w * tx + (y * tz - z * ty),
            v[1] + w * ty + (z * tx - x * tz),
            v[2] + w * tz + (x * ty - y * tx))


def q_to_euler(q):
    """Inverse of q_euler (x in -90..90)."""
    f = q_rot(q, (0, 0, 1))
    x = math.degrees(math.asin(max(-1.0, min(1.0, -f[1]))))
    y = math.degrees(math.atan2(f[0], f[2])) if abs(f[1]) < 0.99999 else 0.0
    rest = q_mul(q_conj(q_mul(q_axis((0, 1, 0), y), q_axis((1, 0, 0), x))), q)
    r = q_rot(rest, (1, 0, 0))
    z = math.degrees(math.atan2(r[1], r[0]))
    return (x, y, z)


def q_conj(q):
    return (-q[0], -q[1], -q[2], q[3])


def q_same(a, b, eps=1e-4):
    d = abs(sum(i * j for i, j in zip(a, b)))
    return d > 1 - eps


def v_add(a, b):
    return tuple(i + j for i, j in zip(a, b))


def v_sub(a, b):
    return tuple(i - j for i, j in zip(a, b))


def v_scale(a, s):
    return tuple(i * s for i in a)


def v_norm(a):
    n = math.sqrt(sum(i * i for i in a))
    return tuple(i / n for i in a)


def lerp(a, b, t):
    return a + (b - a) * t


def smooth(t):
    """Ease in and out, 0..1 -> 0..1."""
    return 0.5 - 0.5 * math.cos(math.pi * max(0.0, min(1.0, t)))


def r4(v):
    return [round(float(i), 4) + 0.0 for i in v]


def r2(v):
    return [round(float(i), 2) + 0.0 for i in v]


# ---------------------------------------------------------------- prefab trees


def node(name, pos=(0, 0, 0), rot=None, scale=None, children=(), components=(), active=None):
    o = {"name": name, "transform": {"position": r4(pos)}}
    if rot is not None and any(abs(a) > 1e-9 for a in rot):
        o["transform"]["rotation"] = r2(rot)
    if scale is not None:
        o["transform"]["scale"] = r4(scale) if isinstance(scale, (tuple, list)) else round(scale, 4)
    if active is not None:
        o["active"] = active
    if components:
        o["components"] = list(components)
    kids = [c for c in children if c is not None]
    if kids:
        o["children"] = kids
    return o


def mesh(name, shape, colour, pos=(0, 0, 0), scale=1.0, rot=None, shadows=True):
    """A visible leaf: scaled primitive. Leaves carry no children so that no
    hold point or sub-part ever inherits their scale."""
    r = {"type": "MeshRenderer", "mesh": shape, "materials": [colour]}
    if not shadows:
        r["castShadows"] = False
    return node(name, pos, rot, scale, components=[r])


def segment(name, shape, colour, a, b, width, depth=None):
    """A capsule or cylinder (axis Y, height 2 at scale 1) from point a to point b."""
    d = v_sub(b, a)
    length = math.sqrt(sum(i * i for i in d))
    mid = v_scale(v_add(a, b), 0.5)
    dn = v_scale(d, 1 / length)
    # rotation taking +Y onto dn: pitch about X then yaw about Y
    x = math.degrees(math.atan2(math.hypot(dn[0], dn[2]), dn[1]))
    y = math.degrees(math.atan2(dn[0], dn[2])) if math.hypot(dn[0], dn[2]) > 1e-9 else 0.0
    # +X pitch tips +Y toward +Z, yaw turns +Z toward +X
    return mesh(name, shape, colour, mid, (width, length / 2, depth if depth else width), rot=(x, y, 0))


def walk(obj, prefix=""):
    """Yields (path, object) for every object below obj (paths from obj)."""
    for c in obj.get("children", []):
        p = prefix + c["name"]
        yield p, c
        yield from walk(c, p + "/")


# ---------------------------------------------------------------- clips


class Rig:
    """A sibling rig: Body plus parts attached to it at fixed points.

    rest: part -> rest local position (model space).
    attach: part -> where it joins the body, in Body's local frame.
    follows: parts whose rotation is composed with the body's (they turn with it).
    subparts: deeper paths whose rotation is animated too (rest position kept).
    derived: deeper path -> fn(pose) -> (local position, quaternion), for a
      part placed from others (a hand that hangs off the arm but follows its
      elbow).
    """

    def __init__(self, rest, follows, subparts=(), derived=None):
        self.rest = rest
        self.body = rest["Body"]
        self.attach = {p: v_sub(v, self.body) for p, v in rest.items() if p != "Body"}
        self.follows = set(follows)
        self.subparts = list(subparts)
        self.derived = dict(derived or {})

    def solve(self, pose):
        """pose: part -> {"rot": euler (relative to the body for followers),
        "pos": offset (model space)}; returns part -> (position, quaternion)."""
        out = {}
        b = pose.get("Body", {})
        bq = q_euler(b.get("rot", (0, 0, 0)))
        bp = v_add(self.body, b.get("pos", (0, 0, 0)))
        out["Body"] = (bp, bq)
        for p, off in self.attach.items():
            pp = pose.get(p, {})
            q = q_euler(pp.get("rot", (0, 0, 0)))
            if p in self.follows:
                q = q_mul(bq, q)
            out[p] = (v_add(v_add(bp, q_rot(bq, off)), pp.get("pos", (0, 0, 0))), q)
        for p in self.subparts:
            out[p] = (None, q_euler(pose.get(p, {}).get("rot", (0, 0, 0))))
        for p, fn in self.derived.items():
            out[p] = fn(pose)
        return out

    def animated(self):
        """Every path the clips key."""
        return list(self.rest) + self.subparts + list(self.derived)


def blend_pose(a, b, t):
    """Component-wise blend of two poses (Euler angles and offsets)."""
    out = {}
    for part in set(a) | set(b):
        pa, pb = a.get(part, {}), b.get(part, {})
        out[part] = {}
        for ch in ("rot", "pos"):
            va = pa.get(ch, (0, 0, 0))
            vb = pb.get(ch, (0, 0, 0))
            out[part][ch] = tuple(lerp(i, j, t) for i, j in zip(va, vb))
    return out


def keyed(keys, t):
    """Pose at time t from [(time, pose), ...], easing between neighbours."""
    if t <= keys[0][0]:
        return keys[0][1]
    for (t0, p0), (t1, p1) in zip(keys, keys[1:]):
        if t <= t1:
            return blend_pose(p0, p1, smooth((t - t0) / (t1 - t0)) if t1 > t0 else 1)
    return keys[-1][1]


def clip(rig, name, length, loop, pose_at, samples, comment, events=None, extra_times=()):
    """Samples pose_at(t) at `samples` even steps (plus extra_times) over the
    length and writes every part's position and rotation, so no channel is
    left at the value an earlier state gave it."""
    times = sorted({round(length * i / samples, 4) for i in range(samples + 1)} |
                   {round(t, 4) for t in extra_times})
    tracks = {p: {"path": p, "position": [], "rotation": []} for p in rig.rest}
    for p in rig.subparts:
        tracks[p] = {"path": p, "rotation": []}
    for p in rig.derived:
        tracks[p] = {"path": p, "position": [], "rotation": []}
    for t in times:
        phase = t / length
        solved = rig.solve(pose_at(t, phase))
        for p, (pos, q) in solved.items():
            if pos is not None:
                tracks[p]["position"].append([t, r4(pos)])
            tracks[p]["rotation"].append([t, r2(q_to_euler(q))])
    if loop:
        # the seam: the last key repeats the first exactly
        for tr in tracks.values():
            for ch in ("position", "rotation"):
                if ch in tr:
                    tr[ch][-1][1] = list(tr[ch][0][1])
    out = {"_comment": comment, "name": name, "length": length, "loop": loop,
           "tracks": list(tracks.values())}
    if events:
        out["events"] = events
    return out


def wave(phase, offset=0.0, harmonic=1):
    """sin over one loop: phase 0..1."""
    return math.sin(2 * math.pi * (phase * harmonic + offset))
