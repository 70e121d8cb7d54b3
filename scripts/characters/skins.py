"""The characters as skinned glTF models, from the same part trees that
gen_characters.py writes as prefabs.

Each shape leaf of a character's tree (a scaled sphere, capsule, cylinder or
box on a part) becomes a smooth, finely divided surface in one skinned mesh
with vertex colours, hung on the joint it sits under; the parts the clips key
(Body, Head, ArmL/ElbowL, ...) are the joints, so the clips move the mesh
through the prefab's own part objects (ModelInstance adopts them). Around a
bending joint (the neck, elbows, wrists, knees) the vertices near its pivot
share their weight with the joint above, so the surface bends there rather
than breaking. A few shapes the primitives only hinted at are drawn as they
are meant: round spectacle rims, a crooked cane, the baby's brows and the
dummy's ring.

The trees are built in the engine's frame (left-handed, +Z forward); the
file is glTF's (right-handed): X is mirrored on the way out and the
triangles turned back to face outwards.
"""
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "models"))
import glb  # noqa: E402
import rig  # noqa: E402
import shapes  # noqa: E402

# ---------------------------------------------------------------- 3 x 4 affine maths (engine frame)


def m_trs(pos=(0, 0, 0), rot=None, scale=None):
    q = rig.q_euler(rot) if rot else (0, 0, 0, 1)
    s = scale if isinstance(scale, (list, tuple)) else (scale, scale, scale) if scale is not None else (1, 1, 1)
    cols = [rig.q_rot(q, (s[0], 0, 0)), rig.q_rot(q, (0, s[1], 0)), rig.q_rot(q, (0, 0, s[2]))]
    return [[cols[0][r], cols[1][r], cols[2][r], pos[r]] for r in range(3)]


def m_mul(a, b):
    out = []
    for r in range(3):
        row = [sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)]
        row.append(sum(a[r][k] * b[k][3] for k in range(3)) + a[r][3])
        out.append(row)
    return out


def m_point(m, p):
    return tuple(m[r][0] * p[0] + m[r][1] * p[1] + m[r][2] * p[2] + m[r][3] for r in range(3))


def m_normal(m, n):
    """The normal through the inverse transpose of the linear part."""
    a = [row[:3] for row in m]
    cof = [[a[(r + 1) % 3][(c + 1) % 3] * a[(r + 2) % 3][(c + 2) % 3] -
            a[(r + 1) % 3][(c + 2) % 3] * a[(r + 2) % 3][(c + 1) % 3] for c in range(3)] for r in range(3)]
    v = tuple(sum(cof[r][c] * n[c] for c in range(3)) for r in range(3))
    length = math.sqrt(sum(x * x for x in v)) or 1.0
    return tuple(x / length for x in v)


def hexcolor(h):
    h = h.lstrip("#")
    return tuple(round((int(h[i:i + 2], 16) / 255) ** 2.2, 4) for i in (0, 2, 4)) + (1.0,)


# ---------------------------------------------------------------- unit shapes, as the engine's primitives


def _detail(size):
    """Segments and rings for a shape of about `size` metres across."""
    if size > 0.2:
        return 20, 12
    if size > 0.08:
        return 14, 8
    if size > 0.035:
        return 12, 7
    return 8, 5


def unit_shape(kind, size):
    seg, rings = _detail(size)
    if kind == "sphere":
        return shapes.ellipsoid(0.5, 0.5, 0.5, segments=seg, rings=rings)
    if kind == "capsule":
        p = shapes.capsule(0.5, 2.0, segments=seg, rings=max(3, rings // 2))
        p.positions = [(x, y - 1.0, z) for x, y, z in p.positions]
        return p
    if kind == "cylinder":
        # a drum with rounded rims, radius 0.5, y from -1 to 1
        profile = [(0.0, -1.0), (0.36, -1.0), (0.46, -0.97), (0.5, -0.85), (0.5, 0.85), (0.46, 0.97), (0.36, 1.0),
                   (0.0, 1.0)]
        return shapes.lathe(profile, seg)
    if kind == "cube":
        return shapes.rounded_box(0.5, 0.5, 0.5, 0.14, steps=1 if size > 0.2 else 0)
    raise ValueError(kind)


def torus(major, minor, arc=360.0, start=0.0, segments=24, sides=8):
    """A ring about +Y in the XZ plane, or an arc of it from `start` degrees
    (0 at +X, 90 at +Z)."""
    pos, nor, idx = [], [], []
    closed = arc >= 360.0
    for i in range(segments + 1):
        a = math.radians(start + arc * i / segments)
        ca, sa = math.cos(a), math.sin(a)
        for j in range(sides + 1):
            b = 2 * math.pi * j / sides
            cb, sb = math.cos(b), math.sin(b)
            n = (cb * ca, sb, cb * sa)
            nor.append(n)
            pos.append(((major + minor * cb) * ca, minor * sb, (major + minor * cb) * sa))
    for i in range(segments):
        for j in range(sides):
            a = i * (sides + 1) + j
            b = a + sides + 1
            idx += [a, a + 1, b, a + 1, b + 1, b]
    prim = glb.Primitive(pos, idx, nor)
    if not closed:
        # round caps on both ends of the arc
        for end in (0, 1):
            a = math.radians(start + arc * end)
            cap = shapes.ellipsoid(minor, minor, minor, segments=8, rings=6,
                                   center=(major * math.cos(a), 0, major * math.sin(a)))
            base = len(prim.positions)
            prim.positions += cap.positions
            prim.normals += cap.normals
            prim.indices += [i + base for i in cap.indices]
    return prim


def rod(a, b, radius, segments=8):
    """A capsule from a to b (as the unit shapes, before placing): the
    primitive and the matrix that places it."""
    d = rig.v_sub(b, a)
    length = math.sqrt(sum(x * x for x in d))
    prim = shapes.capsule(radius, length + 2 * radius, segments=segments, rings=3)
    prim.positions = [(x, y - radius, z) for x, y, z in prim.positions]
    # the rotation taking +Y onto a -> b: pitch about X, then yaw about Y
    x = math.degrees(math.atan2(math.hypot(d[0], d[2]), d[1]))
    y = math.degrees(math.atan2(d[0], d[2])) if math.hypot(d[0], d[2]) > 1e-9 else 0.0
    return prim, m_trs(a, (x, y, 0))


# ---------------------------------------------------------------- the mesh being built


class SkinMesh:
    def __init__(self, joints, parents, pivots, blend):
        """joints: joint paths in order; parents: path -> the joint a bend
        shares weight with; pivots: path -> rest position (model space);
        blend: path -> radius (m) round the pivot over which weight is shared."""
        self.joints = joints
        self.parents = parents
        self.pivots = pivots
        self.blend = blend
        self.pos, self.nor, self.col, self.jnt, self.wgt, self.idx = [], [], [], [], [], []
        self.uv = None  # a list once texture coordinates are wanted (see wrap_uvs)

    def wrap_uvs(self):
        """Texture coordinates from each vertex's rest position: u once round
        the body's upright axis per SKIN_WRAPS, v along it, so a patterned
        texture wraps the clothes like knitting does."""
        self.uv = []

    def weights(self, joint, p):
        j = self.joints.index(joint)
        other = self.parents.get(joint)
        radius = self.blend.get(joint, 0.0)
        if not other or radius <= 0:
            return (j, 0, 0, 0), (1.0, 0, 0, 0)
        d = math.dist(p, self.pivots[joint])
        share = 0.5 * (1 - rig.smooth(d / radius))
        if share <= 1e-4:
            return (j, 0, 0, 0), (1.0, 0, 0, 0)
        share = round(share, 4)
        return (j, self.joints.index(other), 0, 0), (1 - share, share, 0, 0)

    def add(self, prim, m, colour, joint):
        base = len(self.pos)
        for p, n in zip(prim.positions, prim.normals):
            q = m_point(m, p)
            self.pos.append(q)
            self.nor.append(m_normal(m, n))
            self.col.append(colour)
            j, w = self.weights(joint, q)
            self.jnt.append(j)
            self.wgt.append(w)
            if self.uv is not None:
                u = (math.atan2(q[0], q[2]) / (2 * math.pi) + 0.5) * SKIN_WRAPS
                self.uv.append((round(u, 4), round(q[1] * SKIN_WRAPS, 4)))
        self.idx += [i + base for i in prim.indices]

    def primitive(self, material):
        """In glTF's frame: X mirrored, triangles turned back outwards."""
        pos = [(round(-x, 5), round(y, 5), round(z, 5)) for x, y, z in self.pos]
        nor = [(round(-x, 4), round(y, 4), round(z, 4)) for x, y, z in self.nor]
        idx = []
        for t in range(0, len(self.idx), 3):
            a, b, c = self.idx[t:t + 3]
            idx += [a, c, b]
        return glb.Primitive(pos, idx, nor, uvs=self.uv, colors=self.col, joints=self.jnt, weights=self.wgt,
                             material=material)


# ---------------------------------------------------------------- from a part tree


def leaves(obj, joints, m=None, path="", joint=None, skip=()):
    """(model matrix, MeshRenderer, leaf name, joint path) for every shape
    under obj; paths in `skip` (and what is under them) are left out."""
    m = m if m is not None else m_trs()
    for c in obj.get("children", []):
        p = path + c["name"]
        if p in skip:
            continue
        t = c["transform"]
        cm = m_mul(m, m_trs(t.get("position", (0, 0, 0)), t.get("rotation"), t.get("scale")))
        j = p if p in joints else joint
        for comp in c.get("components", []):
            if comp["type"] == "MeshRenderer":
                yield cm, comp, c["name"], j
        yield from leaves(c, joints, cm, p + "/", j, skip)


def node_matrix(tree, path, m=None):
    """The model matrix of the object at `path` in a part tree."""
    m = m if m is not None else m_trs()
    head, _, rest = path.partition("/")
    for c in tree.get("children", []):
        if c["name"] == head:
            t = c["transform"]
            cm = m_mul(m, m_trs(t.get("position", (0, 0, 0)), t.get("rotation"), t.get("scale")))
            return node_matrix(c, rest, cm) if rest else cm
    raise KeyError(path)


def size_of(m):
    return max(math.sqrt(sum(m[r][c] ** 2 for r in range(3))) for c in range(3))


def rest_positions(prefab, joints):
    """Each joint's rest position in model space: pivots carry no rotation
    or scale at rest, so their positions simply add up."""
    out = {}

    def walk(obj, pos, prefix):
        for c in obj.get("children", []):
            p = prefix + c["name"]
            here = rig.v_add(pos, c["transform"].get("position", (0, 0, 0)))
            if p in joints:
                out[p] = here
            walk(c, here, p + "/")
    walk(prefab, (0, 0, 0), "")
    return out


# How many times a texture repeats round the body and per metre up it.
SKIN_WRAPS = 3


def build(prefab, name, joints, bends, extras=(), replace=None, skip=(), skin=None, apart=None, skin_uvs=False):
    """The .glb of a character: its joint nodes at rest, a skinned mesh node
    `name` of every shape leaf (and `extras`: (prim, matrix, colour, joint)),
    and a white material the vertex colours tint.

    With `skin` ((colour, shades): the skin's colour and the darker tones of
    it), the leaves of those colours become a first primitive of their own
    whose material carries the skin colour and whose vertex colours only
    shade it, so a look can change the skin by its material. `apart` maps a
    mesh node's name to leaf names drawn by that node instead (the same skin),
    so a look can hide them by their object. With `skin_uvs` the skin's
    primitive has texture coordinates, so a texture on its material shows."""
    replace = replace or {}
    apart = apart or {}
    pivots = rest_positions(prefab, joints)
    parents = {j: b[0] for j, b in bends.items()}
    blends = {j: b[1] for j, b in bends.items()}

    def new_mesh():
        return SkinMesh(joints, parents, pivots, blends)

    mesh, skin_mesh = new_mesh(), new_mesh()
    if skin_uvs:
        skin_mesh.wrap_uvs()
    apart_meshes = {node: new_mesh() for node in apart}
    skin_colours = set()
    if skin:
        skin_colours = {skin[0].upper()} | {c.upper() for c in skin[1]}
        base = hexcolor(skin[0])
    for m, comp, leaf, joint in leaves(prefab, joints, skip=skip):
        if leaf in replace:
            continue
        colour = hexcolor(comp["materials"][0])
        target = next((apart_meshes[n] for n, names in apart.items() if leaf in names), None)
        if target is None and comp["materials"][0].upper() in skin_colours:
            # the shade against the skin colour, which the material brings
            target = skin_mesh
            colour = tuple(round(min(1.0, c / b), 4) for c, b in zip(colour[:3], base[:3])) + (1.0,)
        (target or mesh).add(unit_shape(comp["mesh"], size_of(m)), m, colour, joint)
    for prim, m, colour, joint in extras:
        mesh.add(prim, m, hexcolor(colour), joint)

    b = glb.Builder(generator="scripts/characters/skins.py")
    mat = b.material("toy", (1, 1, 1, 1))
    prims = [mesh.primitive(mat)]
    if skin:
        prims.insert(0, skin_mesh.primitive(b.material("skin", base)))
    mesh_index = b.mesh(name, prims)
    apart_indices = {n: b.mesh(n, [am.primitive(mat)]) for n, am in apart_meshes.items()}
    # the joint tree, children before their parents are written
    nodes = {}

    def make(path):
        kids = [j for j in joints if j.rsplit("/", 1)[0] == path and "/" in j]
        child_nodes = [make(k) for k in kids]
        parent = path.rsplit("/", 1)[0] if "/" in path else None
        local = rig.v_sub(pivots[path], pivots[parent]) if parent else pivots[path]
        nodes[path] = b.node(path.rsplit("/", 1)[-1], translation=(-local[0], local[1], local[2]),
                             children=child_nodes, root=parent is None)
        return nodes[path]

    for j in joints:
        if "/" not in j:
            make(j)
    binds = [glb.translation_matrix(pivots[j][0], -pivots[j][1], -pivots[j][2]) for j in joints]
    skin_index = b.skin(name + "Skin", [nodes[j] for j in joints], binds)
    b.node(name, mesh=mesh_index, skin=skin_index, root=True)
    for n, index in apart_indices.items():
        b.node(n, mesh=index, skin=skin_index, root=True)
    return b
