#!/usr/bin/env python3
"""Writes the game's models as glTF binaries, and what each holds:

  assets/models/props/<name>.glb   household props, toy-like: lathed vases,
                                   cups and bottles, bevelled books and blocks,
                                   a duck and an apple of smooth parts
  assets/models/characters/*.glb   the baby and GrandPa, one skinned mesh
                                   each over the parts the clips move
                                   (scripts/characters/skins.py)
  assets/models/weapons/<name>.glb toy weapons and the arrow, in metres
                                   (weapon_models.py)
  assets/models/rats/<name>.glb    the rat and the rat machine, in metres
                                   (rat_models.py)
  assets/models/tools/<name>.glb   the tools GrandPa can carry, in metres,
                                   grip at the origin (tool_models.py)
  assets/models/chest.glb          the treasure chest: a "Base" and a "Lid"
                                   node, the lid's origin on its hinge, in
                                   metres (not the unit box)
  assets/models/test/sample.glb    a small model for the loader's tests: two
                                   primitives, a texture, a two-joint skin
  assets/models/models.json        each file's counts (nodes, meshes,
                                   primitives, vertices, triangles, materials,
                                   textures, skins, joints), which a test
                                   checks against what the game reads

Props fill the unit box (-0.5..0.5 on each axis) as the built-in primitives
do, so a prefab swaps a primitive for a model and keeps its scale.

    python3 scripts/models/gen_models.py           # write
    python3 scripts/models/gen_models.py --check   # the committed files are current
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import glb  # noqa: E402
import rat_models  # noqa: E402
import shapes  # noqa: E402
import tool_models  # noqa: E402
import weapon_models  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "characters"))
import gen_characters  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
OUT = os.path.join(ROOT, "assets", "models")


def hexcolor(h, alpha=1.0):
    h = h.lstrip("#")
    srgb = [int(h[i:i + 2], 16) / 255 for i in (0, 2, 4)]
    return tuple(round(c ** 2.2, 4) for c in srgb) + (alpha,)  # linear, as glTF wants


def single(name, primitives, materials):
    b = glb.Builder()
    mats = [b.material(*m) if isinstance(m, tuple) else m(b) for m in materials]
    for p in primitives:
        if isinstance(p.material, int):
            p.material = mats[p.material]
    mesh = b.mesh(name, primitives)
    b.node(name, mesh=mesh, root=True)
    return b


def vase():
    profile = [(0.0, -0.5), (0.30, -0.5), (0.40, -0.38), (0.47, -0.15), (0.42, 0.1), (0.24, 0.3), (0.2, 0.42),
               (0.26, 0.5), (0.22, 0.5), (0.16, 0.42), (0.0, 0.42)]
    return single("Vase", [shapes.lathe(profile, 32, material=0)], [("glaze", hexcolor("#4f8fd6"))])


def cup():
    profile = [(0.0, -0.5), (0.42, -0.5), (0.5, 0.5), (0.44, 0.5), (0.37, -0.38), (0.0, -0.38)]
    handle = shapes.ellipsoid(0.08, 0.28, 0.08, center=(0.52, 0.0, 0.0), material=0)
    return single("Cup", [shapes.merge([shapes.lathe(profile, 28), handle], material=0)],
                  [("china", hexcolor("#f7f7f2"))])


def plate():
    profile = [(0.0, -0.5), (0.3, -0.5), (0.36, -0.1), (0.5, 0.4), (0.5, 0.5), (0.44, 0.5), (0.3, 0.1),
               (0.0, 0.1)]
    return single("Plate", [shapes.lathe(profile, 36, material=0)], [("china", hexcolor("#fafafa"))])


def bottle():
    profile = [(0.0, -0.5), (0.46, -0.5), (0.5, -0.42), (0.5, 0.05), (0.3, 0.25), (0.18, 0.3), (0.18, 0.45),
               (0.2, 0.5), (0.0, 0.5)]
    return single("Bottle", [shapes.lathe(profile, 28, material=0)], [("glass", hexcolor("#27ae60"))])


def can():
    profile = [(0.0, -0.5), (0.44, -0.5), (0.5, -0.44), (0.5, 0.44), (0.44, 0.5), (0.0, 0.5)]
    return single("Can", [shapes.lathe(profile, 28, material=0)], [("tin", hexcolor("#e67e22"))])


def book():
    # The cover and the block of pages: two primitives with their own materials.
    cover = shapes.rounded_box(0.5, 0.5, 0.5, 0.08, material=0)
    pages = shapes.rounded_box(0.47, 0.4, 0.46, 0.03, material=1)
    pages.positions = [(x + 0.04, y, z) for x, y, z in pages.positions]
    return single("Book", [cover, pages], [("cover", hexcolor("#c0392b")), ("pages", hexcolor("#fbf3df"))])


def toy_block():
    def letters(b):
        # A letter A on a cream face, drawn on a small grid.
        glyph = ["  ##  ", " #  # ", " #  # ", " #### ", " #  # ", " #  # "]

        def px(x, y):
            gx, gy = x * 6 // 32, y * 6 // 32
            if 2 <= x < 30 and 2 <= y < 30 and glyph[gy][gx] == "#":
                return (40, 90, 200, 255)
            return (250, 236, 190, 255)

        t = b.texture("letter_a", 32, 32, px)
        return b.material("painted wood", (1, 1, 1, 1), texture=t)

    return single("ToyBlock", [shapes.rounded_box(0.5, 0.5, 0.5, 0.1, material=0)], [letters])


def apple():
    body = shapes.ellipsoid(0.48, 0.44, 0.48, material=0, center=(0, -0.04, 0))
    stem = shapes.capsule(0.04, 0.18, material=1)
    stem.positions = [(x, y + 0.32, z) for x, y, z in stem.positions]
    leaf = shapes.ellipsoid(0.12, 0.03, 0.06, material=2, center=(0.1, 0.44, 0))
    return single("Apple", [body, stem, leaf],
                  [("skin", hexcolor("#d62c2c")), ("stem", hexcolor("#6b4226")), ("leaf", hexcolor("#3fa34d"))])


def duck():
    body = shapes.ellipsoid(0.46, 0.3, 0.5, material=0, center=(0, -0.2, -0.02))
    head = shapes.ellipsoid(0.24, 0.24, 0.24, material=0, center=(0, 0.22, 0.22))
    beak = shapes.ellipsoid(0.13, 0.05, 0.14, material=1, center=(0, 0.18, 0.46))
    eyes = [shapes.ellipsoid(0.04, 0.05, 0.03, material=2, center=(s * 0.12, 0.29, 0.42)) for s in (-1, 1)]
    return single("Duck", [shapes.merge([body, head], material=0), beak, shapes.merge(eyes, material=2)],
                  [("yellow", hexcolor("#ffd60a")), ("beak", hexcolor("#f08c00")), ("eye", hexcolor("#1b1b1b"))])


def moved(prim, dx, dy, dz):
    prim.positions = [(x + dx, y + dy, z + dz) for x, y, z in prim.positions]
    return prim


def chest():
    """A toy treasure chest 0.8 m wide, 0.5 m deep and 0.56 m tall, its front
    (the lock) facing +Z. Two root nodes: "Base" at the origin (the floor
    under its middle) and "Lid", whose origin is the hinge along the back top
    edge, so that turning the Lid node about X swings it open (the chest
    clips under assets/anim/chest turn it to -110 degrees)."""
    b = glb.Builder()
    wood = b.material("wood", hexcolor("#9a5b2e"))
    gold = b.material("brass", hexcolor("#e8b93a"), emissive=(0.08, 0.05, 0.0))
    dark = b.material("inside", hexcolor("#3a2414"))
    coins = b.material("coins", hexcolor("#ffd54a"), emissive=(0.35, 0.25, 0.02))
    base = moved(shapes.rounded_box(0.4, 0.2, 0.25, 0.03, material=wood), 0, 0.2, 0)
    bands = [moved(shapes.rounded_box(0.04, 0.205, 0.256, 0.01, steps=1), s * 0.29, 0.2, 0) for s in (-1, 1)]
    lock = moved(shapes.rounded_box(0.06, 0.07, 0.02, 0.01, steps=1), 0, 0.31, 0.255)
    inside = moved(shapes.rounded_box(0.36, 0.006, 0.21, 0.003, material=dark, steps=1), 0, 0.401, 0)
    pile = shapes.ellipsoid(0.3, 0.07, 0.17, material=coins, center=(0, 0.4, 0), segments=16, rings=6)
    base_mesh = b.mesh("Base", [base, shapes.merge(bands + [lock], material=gold), inside, pile])
    b.node("Base", mesh=base_mesh, root=True)
    # In the lid's own space: it reaches forward from the hinge.
    lid = moved(shapes.rounded_box(0.4, 0.08, 0.25, 0.05, material=wood), 0, 0.08, 0.25)
    lid_bands = [moved(shapes.rounded_box(0.04, 0.085, 0.256, 0.02, steps=1), s * 0.29, 0.08, 0.25) for s in (-1, 1)]
    latch = moved(shapes.rounded_box(0.05, 0.05, 0.015, 0.008, steps=1), 0, 0.02, 0.505)
    lid_mesh = b.mesh("Lid", [lid, shapes.merge(lid_bands + [latch], material=gold)])
    b.node("Lid", mesh=lid_mesh, translation=(0, 0.4, -0.25), root=True)
    return b


def sample():
    """Two primitives (a textured cube and a coloured arm), a two-joint skin
    bending the arm, and a child node: what the loader's tests read."""
    b = glb.Builder()
    tex = b.texture("checker", 4, 4, lambda x, y: (255, 255, 255, 255) if (x + y) % 2 else (255, 0, 0, 255))
    m_tex = b.material("checker", (1, 1, 1, 1), texture=tex)
    m_arm = b.material("arm", (0.2, 0.6, 1.0, 1.0), emissive=(0.1, 0.0, 0.0))
    cube = shapes.rounded_box(0.25, 0.25, 0.25, 0.05, material=m_tex, steps=1)
    # The arm: a column of rings along +Y, bottom half on joint 0, top half on joint 1.
    arm = shapes.capsule(0.1, 1.0, (1, 0.5, 0.25, 1), m_arm, segments=8, rings=4)
    arm.joints = [(0, 1, 0, 0) for _ in arm.positions]
    arm.weights = []
    for _, y, _ in arm.positions:
        t = min(max((y - 0.4) / 0.2, 0.0), 1.0)  # a smooth blend around the elbow at y = 0.5
        arm.weights.append((1 - t, t, 0, 0))
    mesh = b.mesh("Sample", [cube, arm])
    upper = b.node("Elbow", translation=(0, 0.5, 0))
    lower = b.node("Shoulder", translation=(0, 0, 0), children=[upper])
    skin = b.skin("ArmSkin", [lower, upper], [glb.translation_matrix(0, 0, 0), glb.translation_matrix(0, -0.5, 0)])
    body = b.node("Body", mesh=mesh, skin=skin)
    b.node("SampleRoot", translation=(1.0, 0.0, 0.0), rotation=glb.quat_y(90), children=[body, lower], root=True)
    return b


MODELS = {
    "props/vase.glb": vase, "props/cup.glb": cup, "props/plate.glb": plate, "props/bottle.glb": bottle,
    "props/can.glb": can, "props/book.glb": book, "props/toyblock.glb": toy_block, "props/apple.glb": apple,
    "props/duck.glb": duck, "chest.glb": chest, "test/sample.glb": sample,
    **gen_characters.models(),
}


def flat_toys(table):
    """Builders for a table of file -> (node name, parts function): one mesh a
    toy, its plain colours flattened into one draw rather than one a colour."""
    def make(name, fn):
        def build():
            b = glb.Builder()
            mesh = b.mesh(name, b.flattened(fn(b)))
            b.node(name, mesh=mesh, root=True)
            return b
        return build
    return {rel: make(name, fn) for rel, (name, fn) in table.items()}


MODELS.update(flat_toys(weapon_models.WEAPONS))
MODELS.update(flat_toys(rat_models.MODELS))
MODELS.update(flat_toys({rel: (name, fn) for rel, name, fn in tool_models.TOOLS}))


def counts(builder):
    d = builder.doc
    prims = [p for m in d["meshes"] for p in m["primitives"]]
    acc = d["accessors"]
    return {
        "nodes": len(d["nodes"]), "meshes": len(d["meshes"]), "primitives": len(prims),
        "vertices": sum(acc[p["attributes"]["POSITION"]]["count"] for p in prims),
        "triangles": sum(acc[p["indices"]]["count"] // 3 for p in prims),
        "materials": len(d["materials"]), "textures": len(d.get("images", [])),
        "skins": len(d.get("skins", [])), "joints": sum(len(s["joints"]) for s in d.get("skins", [])),
    }


def main():
    check = "--check" in sys.argv[1:]
    manifest = {}
    stale = []
    for rel, make in MODELS.items():
        builder = make()
        data = builder.glb()
        manifest[rel] = counts(builder)
        path = os.path.join(OUT, rel)
        if check:
            try:
                with open(path, "rb") as f:
                    if f.read() != data:
                        stale.append(rel)
            except OSError:
                stale.append(rel)
        else:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)
    text = json.dumps({"models": manifest}, indent=2, sort_keys=True) + "\n"
    manifest_path = os.path.join(OUT, "models.json")
    if check:
        try:
            with open(manifest_path) as f:
                if f.read() != text:
                    stale.append("models.json")
        except OSError:
            stale.append("models.json")
        if stale:
            sys.exit("gen_models: out of date: " + ", ".join(stale) + "; run python3 scripts/models/gen_models.py")
        return
    with open(manifest_path, "w") as f:
        f.write(text)
    print(f"gen_models: wrote {len(MODELS)} models under {OUT}")


if __name__ == "__main__":
    main()
