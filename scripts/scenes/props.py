"""Throwable household objects: prefabs under assets/prefabs/props/ and their
broken versions under assets/prefabs/broken/, and where they stand."""

import floorplan as fp
import sounds

# name: (mesh, size xyz, colour, mass, sound, tag, broken-piece colour or None)
KINDS = {
    "Vase":      ("cylinder", (0.22, 0.35, 0.22), "#4f8fd6", 1.0, "crash", "Pickable", "#4f8fd6"),
    "Cup":       ("cylinder", (0.10, 0.12, 0.10), "#f7f7f2", 0.3, "crash", "Pickable", "#f7f7f2"),
    "Plate":     ("cylinder", (0.26, 0.03, 0.26), "#fafafa", 0.4, "crash", "Pickable", "#fafafa"),
    "Book":      ("cube",     (0.18, 0.05, 0.25), "#c0392b", 0.5, "thud", "Pickable", None),
    "Pillow":    ("cube",     (0.45, 0.14, 0.35), "#f5c6cb", 0.4, "thud", "Pickable", None),
    "Apple":     ("sphere",   (0.09, 0.09, 0.09), "#d62c2c", 0.2, "squeak", "Pickable", None),
    "Can":       ("cylinder", (0.08, 0.14, 0.08), "#e67e22", 0.4, "thud", "Pickable", None),
    "Shoe":      ("cube",     (0.12, 0.10, 0.28), "#5d4037", 0.5, "thud", "Pickable", None),
    "ToyBlock":  ("cube",     (0.12, 0.12, 0.12), "#f1c40f", 0.3, "pop", "Pickable", None),
    "Duck":      ("sphere",   (0.14, 0.12, 0.16), "#ffd60a", 0.2, "squeak", "Pickable", None),
    "Teddy":     ("sphere",   (0.25, 0.30, 0.22), "#a47148", 0.6, "boing", "Pickable", None),
    "Flower":    ("cylinder", (0.16, 0.30, 0.16), "#e84393", 0.8, "crash", "Flower", "#8e5a3c"),
    "Plunger":   ("cylinder", (0.10, 0.45, 0.10), "#c0392b", 0.6, "boing", "Plunger", None),
    "football":  ("sphere",   (0.24, 0.24, 0.24), "#fdfdfd", 0.45, "boing", "Pickable", None),
    "Remote":    ("cube",     (0.05, 0.03, 0.18), "#2d3436", 0.2, "thud", "Pickable", None),
    "Bottle":    ("cylinder", (0.08, 0.28, 0.08), "#27ae60", 0.6, "crash", "Pickable", "#27ae60"),
}

# Kinds drawn from a model file (scripts/models/gen_models.py) instead of
# their primitive: a file fills the unit box, so the size is its scale, and
# its own materials are its look. Colliders and broken pieces keep the
# primitive's shape.
MODELS = {
    "Vase": "models/props/vase.glb", "Cup": "models/props/cup.glb", "Plate": "models/props/plate.glb",
    "Book": "models/props/book.glb", "Apple": "models/props/apple.glb", "Can": "models/props/can.glb",
    "ToyBlock": "models/props/toyblock.glb", "Duck": "models/props/duck.glb",
    "Bottle": "models/props/bottle.glb",
}

# (kind, instance name, x, y above its storey floor, z, storey)
PLACED = [
    ("Vase", "Vase_01", -13.3, 1.0, 6.5, 0), ("Cup", "Cup_01", -13.3, 1.0, 4.0, 0),
    ("Plate", "Plate_01", -8.8, 0.78, 5.5, 0), ("Plate", "Plate_02", -8.2, 0.78, 5.6, 0),
    ("Apple", "Apple_01", -8.5, 0.78, 5.2, 0), ("Bottle", "Bottle_01", -13.3, 1.0, 7.0, 0),
    ("Can", "Can_01", -10.5, 0.0, 3.0, 0),
    ("Remote", "Remote_01", 2.0, 0.4, 5.2, 0), ("Pillow", "Pillow_01", 1.0, 0.8, 8.0, 0),
    ("Vase", "Vase_02", 3.3, 0.5, 2.3, 0), ("Book", "Book_01", 2.5, 0.4, 5.6, 0),
    ("Flower", "Flower_01", 7.2, 0.0, 8.3, 0), ("Flower", "Flower_02", -5.0, 0.0, 2.3, 0),
    ("Flower", "Flower_03", 0.0, 0.0, -2.2, 0),
    # At its spawn point (floorplan.FOOTBALL_SPAWN is the ball's centre).
    ("football", "football", fp.FOOTBALL_SPAWN[0], fp.FOOTBALL_SPAWN[1] - 0.12, fp.FOOTBALL_SPAWN[2], 0),
    ("Teddy", "Teddy_01", -10.0, 0.55, -7.0, 0), ("Shoe", "Shoe_01", 13.0, 0.6, 6.0, 0),
    ("Shoe", "Shoe_02", -12.0, 0.6, -8.2, 0),
    ("Plunger", "Plunger_01", 3.0, 0.0, -7.5, 0), ("Duck", "Duck_01", 0.0, 0.97, -8.4, 0),
    ("ToyBlock", "ToyBlock_01", -6.0, 0.6, 8.3, 1), ("ToyBlock", "ToyBlock_02", -7.0, 0.02, 5.5, 1), ("Duck", "Duck_03", 5.0, 0.62, -7.8, 1),
    ("Teddy", "Teddy_02", -8.0, 0.03, -3.0, 1),
    ("Duck", "Duck_02", -11.0, 1.02, 6.0, 1), ("Book", "Book_02", 3.0, 0.75, 8.4, 1),
    ("Book", "Book_03", 7.4, 2.0, 5.5, 1), ("Cup", "Cup_02", 2.5, 0.75, 8.4, 1),
]

# The football net (a trigger tagged "FootBallNet") on the porch.
NET = dict(x=12.0, z=4.0, width=2.0, height=1.2, depth=0.8)


def mesh_part(name, mesh, scale, colour, y=0.0):
    # Cylinders and capsules are 2 units tall at scale 1; sizes here are metres.
    sx, sy, sz = scale
    if mesh in ("cylinder", "capsule"):
        sy = sy / 2
    return {"name": name, "transform": {"position": [0, y, 0], "scale": [sx, round(sy, 4), sz]},
            "components": [{"type": "MeshRenderer", "mesh": mesh, "materials": [colour]}]}


def model_part(name, model, scale):
    return {"name": name, "transform": {"position": [0, 0.0, 0], "scale": list(scale)},
            "components": [{"type": "MeshRenderer", "mesh": model}]}


def collider_for(mesh, size):
    sx, sy, sz = size
    if mesh == "sphere":
        return {"type": "SphereCollider", "radius": round(max(size) / 2, 4)}
    if mesh == "cylinder":
        return {"type": "CapsuleCollider", "radius": round(max(sx, sz) / 2, 4),
                "height": round(max(sy, sx), 4)} if sy > sx else {"type": "BoxCollider", "size": [sx, sy, sz]}
    return {"type": "BoxCollider", "size": [sx, sy, sz]}


# The throw is an impulse (10 forward, plus the lift), so a light object flies
# much faster than a heavy one; keep masses near 1 kg so every throw is playable.
def throw_mass(mass):
    return round(max(0.8, min(1.6, 0.8 + mass * 0.6)), 2)


def prop_prefab(kind):
    mesh, size, colour, mass, sound, tag, broken = KINDS[kind]
    mass = throw_mass(mass)
    body = model_part("Body", MODELS[kind], size) if kind in MODELS else mesh_part("Body", mesh, size, colour)
    body["components"].append({"type": "Outline", "enabled": False})
    children = [body]
    if kind == "Flower":
        children[0] = mesh_part("Body", "cylinder", (0.16, 0.22, 0.16), "#c96f3b")  # the pot
        children[0]["components"].append({"type": "Outline", "enabled": False})
        children.append(mesh_part("Stem", "cylinder", (0.02, 0.2, 0.02), "#2e8b57", y=0.2))
        children.append(mesh_part("Bloom", "sphere", (0.14, 0.1, 0.14), colour, y=0.32))
    if kind == "Plunger":
        children[0] = mesh_part("Body", "cylinder", (0.04, 0.4, 0.04), "#b5835a", y=0.05)
        children[0]["components"].append({"type": "Outline", "enabled": False})
        children.append(mesh_part("Cup", "sphere", (0.12, 0.07, 0.12), "#c0392b", y=-0.17))
    if kind == "football":
        children.append(mesh_part("Patch", "sphere", (0.245, 0.08, 0.245), "#222222"))
    throwable = {"type": "ThrowableObject", "audioClip": sounds.effect(sound)}
    if broken:
        throwable["brokenVersion"] = f"prefab:prefabs/broken/{kind.lower()}_broken.json"
    return {
        "name": kind, "tag": tag, "layer": "Pickable",
        "components": [
            {"type": "Rigidbody", "mass": mass, "angularDrag": 0.5},
            collider_for(mesh, size),
            throwable,
        ],
        "children": children,
    }


def broken_prefab(kind):
    mesh, size, colour, mass, sound, tag, broken = KINDS[kind]
    pieces = []
    sx, sy, sz = size
    for i, (ox, oy, oz) in enumerate([(-1, 0, -1), (1, 0, -1), (-1, 0, 1), (1, 0, 1), (0, 1, 0)]):
        piece_size = [round(sx / 2.2, 3), round(sy / 2.5, 3), round(sz / 2.2, 3)]
        pieces.append({
            "name": f"Piece{i}", "layer": "Default",
            "transform": {"position": [ox * sx / 4, oy * sy / 3, oz * sz / 4], "rotation": [i * 17, i * 41, i * 23]},
            "components": [
                {"type": "MeshRenderer", "mesh": "cube", "materials": [broken]},
                {"type": "Rigidbody", "mass": round(mass / 5, 3)},
                {"type": "BoxCollider", "size": [1, 1, 1]},
            ],
        })
        pieces[-1]["transform"]["scale"] = piece_size
    return {"name": f"{kind}_broken", "children": pieces}


def placed_instances():
    out = []
    for kind, name, x, y, z, level in PLACED:
        base = level * fp.STOREY
        # Its crash is heard through the baby's source until someone picks it
        # up (the picker hands over its own). Each stands where it would come
        # to rest, so it starts asleep: a scene load steps none of them.
        out.append({"name": name, "prefab": f"prefabs/props/{kind.lower()}.json",
                    "transform": {"position": [x, round(base + y + KINDS[kind][1][1] / 2, 3), z]},
                    "components": [{"type": "Rigidbody", "startAsleep": True},
                                   {"type": "ThrowableObject", "impactSource": "@Player:AudioSource"}]})
    return out


def football_net():
    n = NET
    post = lambda name, x: {"name": name, "transform": {"position": [x, n["height"] / 2, 0], "scale": [0.08, n["height"], 0.08]},
                            "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": ["#ffffff"]},
                                           {"type": "CapsuleCollider", "radius": 0.5, "height": 1}]}
    return {
        "name": "FootballNet", "transform": {"position": [n["x"], 0, n["z"]], "rotation": [0, 90, 0]},
        "children": [
            post("PostL", -n["width"] / 2), post("PostR", n["width"] / 2),
            {"name": "Crossbar", "transform": {"position": [0, n["height"], 0], "scale": [n["width"], 0.08, 0.08]},
             "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["#ffffff"]}]},
            {"name": "Mesh", "transform": {"position": [0, n["height"] / 2, n["depth"]], "scale": [n["width"], n["height"], 0.02]},
             "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["#dfe6e9"], "castShadows": False}]},
            {"name": "GoalTrigger", "tag": "FootBallNet",
             "transform": {"position": [0, n["height"] / 2, n["depth"] / 2]},
             "components": [{"type": "BoxCollider", "isTrigger": True, "size": [n["width"] - 0.1, n["height"] - 0.05, n["depth"]]}]},
        ],
    }
