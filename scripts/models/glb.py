"""A small glTF 2.0 binary (.glb) writer: meshes of several primitives with
positions, normals, UVs, vertex colours and skin weights, materials with a
base colour, an emissive colour and an embedded PNG texture, a node tree and
skins. Only the standard library; the output is the same bytes every run.

Coordinates are glTF's own: right-handed, +Y up, the model's front facing +Z.
"""
import json
import math
import struct
import zlib

FLOAT, UBYTE, USHORT, UINT = 5126, 5121, 5123, 5125
ARRAY_BUFFER, ELEMENT_ARRAY_BUFFER = 34962, 34963


def png(width, height, pixel):
    """PNG bytes of an RGBA image; pixel(x, y) gives (r, g, b, a) 0..255."""
    rows = b"".join(b"\x00" + bytes(c for x in range(width) for c in pixel(x, y)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


class Primitive:
    def __init__(self, positions, indices, normals=None, uvs=None, colors=None, joints=None, weights=None,
                 material=None):
        self.positions, self.indices = positions, indices
        self.normals, self.uvs, self.colors = normals, uvs, colors
        self.joints, self.weights, self.material = joints, weights, material


class Builder:
    def __init__(self, generator="scripts/models/gen_models.py"):
        self.doc = {"asset": {"version": "2.0", "generator": generator}, "scenes": [{"nodes": []}], "scene": 0,
                    "nodes": [], "meshes": [], "materials": [], "buffers": [], "bufferViews": [], "accessors": []}
        self.blob = bytearray()
        self._white = None  # the shared material of flattened primitives

    # -- raw data ---------------------------------------------------------
    def _view(self, data, target=None):
        while len(self.blob) % 4:
            self.blob.append(0)
        view = {"buffer": 0, "byteOffset": len(self.blob), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.blob += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def _accessor(self, values, kind, comp, target=None, bounds=False, normalized=False):
        width = {"SCALAR": 1, "VEC2": 2, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        fmt = {FLOAT: "f", UBYTE: "B", USHORT: "H", UINT: "I"}[comp]
        flat = [v for row in values for v in (row if width > 1 else [row])]
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        acc = {"bufferView": self._view(data, target), "componentType": comp, "count": len(values), "type": kind}
        if normalized:
            acc["normalized"] = True
        if bounds:
            acc["min"] = [min(r[i] for r in values) for i in range(width)]
            acc["max"] = [max(r[i] for r in values) for i in range(width)]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    # -- content ----------------------------------------------------------
    def texture(self, name, width, height, pixel):
        view = self._view(png(width, height, pixel))
        self.doc.setdefault("images", []).append({"name": name, "bufferView": view, "mimeType": "image/png"})
        self.doc.setdefault("samplers", [{"magFilter": 9729, "minFilter": 9987}])
        self.doc.setdefault("textures", []).append({"sampler": 0, "source": len(self.doc["images"]) - 1})
        return len(self.doc["textures"]) - 1

    def material(self, name, color=(1, 1, 1, 1), texture=None, emissive=None, double_sided=False):
        pbr = {"baseColorFactor": [round(c, 4) for c in color], "metallicFactor": 0.0, "roughnessFactor": 0.8}
        if texture is not None:
            pbr["baseColorTexture"] = {"index": texture}
        mat = {"name": name, "pbrMetallicRoughness": pbr}
        if emissive:
            mat["emissiveFactor"] = [round(c, 4) for c in emissive]
        if double_sided:
            mat["doubleSided"] = True
        self.doc["materials"].append(mat)
        return len(self.doc["materials"]) - 1

    def flattened(self, primitives):
        """The same look in as few draws as the renderer can make of it: every
        primitive with a plain material (a colour, no texture, no glow, one
        side) has that colour baked into its vertex colours and joins one
        primitive on a shared white material; the others stay as they are."""
        plain, kept = [], []
        for p in primitives:
            mat = self.doc["materials"][p.material] if p.material is not None else None
            simple = mat is not None and "emissiveFactor" not in mat and not mat.get("doubleSided") and \
                "baseColorTexture" not in mat["pbrMetallicRoughness"]
            (plain if simple else kept).append(p)
        if len(plain) < 2:
            return primitives
        if self._white is None:
            self._white = self.material("toy_vertex_colour")
        out = Primitive([], [], [], [], [], material=self._white)
        for p in plain:
            base_color = self.doc["materials"][p.material]["pbrMetallicRoughness"]["baseColorFactor"]
            start = len(out.positions)
            out.positions += p.positions
            out.normals += p.normals
            out.uvs += p.uvs
            colors = p.colors or [(1, 1, 1, 1)] * len(p.positions)
            out.colors += [tuple(round(c * f, 4) for c, f in zip(col, base_color)) for col in colors]
            out.indices += [i + start for i in p.indices]
        return [out] + kept

    def mesh(self, name, primitives):
        out = []
        for p in primitives:
            attrs = {"POSITION": self._accessor(p.positions, "VEC3", FLOAT, ARRAY_BUFFER, bounds=True)}
            if p.normals:
                attrs["NORMAL"] = self._accessor(p.normals, "VEC3", FLOAT, ARRAY_BUFFER)
            if p.uvs:
                attrs["TEXCOORD_0"] = self._accessor(p.uvs, "VEC2", FLOAT, ARRAY_BUFFER)
            if p.colors:
                attrs["COLOR_0"] = self._accessor(p.colors, "VEC4", FLOAT, ARRAY_BUFFER)
            if p.joints:
                attrs["JOINTS_0"] = self._accessor(p.joints, "VEC4", UBYTE, ARRAY_BUFFER)
                attrs["WEIGHTS_0"] = self._accessor(p.weights, "VEC4", FLOAT, ARRAY_BUFFER)
            comp = USHORT if len(p.positions) < 65536 else UINT
            prim = {"attributes": attrs, "indices": self._accessor(p.indices, "SCALAR", comp, ELEMENT_ARRAY_BUFFER),
                    "mode": 4}
            if p.material is not None:
                prim["material"] = p.material
            out.append(prim)
        self.doc["meshes"].append({"name": name, "primitives": out})
        return len(self.doc["meshes"]) - 1

    def node(self, name, mesh=None, translation=None, rotation=None, scale=None, children=None, skin=None,
             root=False):
        n = {"name": name}
        if mesh is not None:
            n["mesh"] = mesh
        if skin is not None:
            n["skin"] = skin
        if translation:
            n["translation"] = [round(v, 5) for v in translation]
        if rotation:
            n["rotation"] = [round(v, 6) for v in rotation]
        if scale:
            n["scale"] = [round(v, 5) for v in scale]
        if children:
            n["children"] = list(children)
        self.doc["nodes"].append(n)
        index = len(self.doc["nodes"]) - 1
        if root:
            self.doc["scenes"][0]["nodes"].append(index)
        return index

    def skin(self, name, joints, inverse_binds):
        acc = self._accessor(inverse_binds, "MAT4", FLOAT)
        self.doc.setdefault("skins", []).append({"name": name, "joints": list(joints), "inverseBindMatrices": acc})
        return len(self.doc["skins"]) - 1

    def glb(self):
        doc = {k: v for k, v in self.doc.items() if v != []}
        while len(self.blob) % 4:
            self.blob.append(0)
        doc["buffers"] = [{"byteLength": len(self.blob)}]
        text = json.dumps(doc, separators=(",", ":"), sort_keys=True).encode()
        text += b" " * (-len(text) % 4)
        chunks = struct.pack("<I4s", len(text), b"JSON") + text + struct.pack("<I4s", len(self.blob), b"BIN\x00") + \
            bytes(self.blob)
        return struct.pack("<4sII", b"glTF", 2, 12 + len(chunks)) + chunks


def translation_matrix(x, y, z):
    """Column-major 4 x 4, as glTF stores matrices."""
    return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1]


def quat_y(degrees):
    h = math.radians(degrees) / 2
    return (0.0, math.sin(h), 0.0, math.cos(h))
