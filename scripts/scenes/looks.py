"""The baby's five looks, the five GrandPas and the tablet that switches them.

The baby's looks are extra parts hung on its joints (hair pieces on the head
top, a nappy, a pyjama, the bare belly and the face's mouth) plus the colour
lists SelectPlayer dresses them from. The GrandPas are five full copies of the
scene's GrandPa (behaviour, catch camera, bang, rigs, the baby he holds), each
with its own build, clothes, hair and accessories; SelectPlayer shows the one
chosen, and only the one shown plays."""

import copy

from hud import at, button, full, image, panel, text

SKINS = ["#f2c9a5", "#c68c5e", "#8d5a3b"]
PYJAMAS = ["#6fa8dc", "#e06666", "#93c47d"]
NAPPIES = ["#fbfbf6", "#f6b8d6"]
GUMS = ["#e4838f"]

BABY_NAMES = ["Blondie", "Baldy", "Dozy", "Curly", "Sprout"]
GRANDPA_NAMES = ["Grumps", "Stretch", "Chuffy", "Dapper", "Sunny"]
TABLET = "@Tablet:MobileManager"


def _shape(name, mesh, pos, scale, colour, rot=(0, 0, 0), active=True, slots=None):
    return {"name": name, "active": active,
            "transform": {"position": list(pos), "rotation": list(rot), "scale": list(scale)},
            "components": [{"type": "MeshRenderer", "mesh": mesh, "materials": slots or [colour]}]}


# ---- the baby ------------------------------------------------------------

def baby_overrides():
    """Parts for the Player's baby prefab instance, by joint path."""
    hairs = [
        # 0: brown curls over the crown
        {"name": "Hair0", "active": False, "children": [
            _shape(f"Curl{i}", "sphere", (dx, -0.02, dz), (0.1, 0.08, 0.1), "#6b4423")
            for i, (dx, dz) in enumerate([(-0.07, -0.03), (0.07, -0.03), (0, 0.04), (0, -0.09)])]},
        # 1: one blond tuft standing up
        {"name": "Hair1", "active": False, "children": [
            _shape("Tuft", "sphere", (0, 0.02, 0), (0.07, 0.12, 0.07), "#e8c26a", rot=(-15, 0, 0))]},
        # 2: a dark cap of hair
        {"name": "Hair2", "active": False, "children": [
            _shape("Cap", "sphere", (0, -0.07, -0.04), (0.34, 0.16, 0.34), "#2b1d14")]},
    ]
    return [
        {"path": "Head/HeadTop", "children": hairs},
        # The mouth: slot 0 skin, slot 1 the gums drawn over it.
        {"path": "Head", "children": [_shape("Face", "sphere", (0, -0.06, 0.16), (0.1, 0.06, 0.05), SKINS[0],
                                             slots=[SKINS[0], GUMS[0]])]},
        {"path": "Body", "children": [
            _shape("BareBody", "sphere", (0, 0.01, 0.02), (0.29, 0.23, 0.36), SKINS[0]),
            _shape("Diaper", "sphere", (0, -0.02, -0.16), (0.31, 0.22, 0.22), NAPPIES[0]),
            _shape("Pajama", "sphere", (0, 0.0, 0.0), (0.32, 0.26, 0.44), PYJAMAS[0], active=False,
                   slots=[SKINS[0], PYJAMAS[0]]),
        ]},
    ]


# ---- the GrandPas --------------------------------------------------------

def _hat(colour, brim, top, height=0.12):
    return [_shape("Brim", "cylinder", (0, 0.13, -0.01), (brim, 0.015, brim), colour),
            _shape("Crown", "cylinder", (0, 0.13 + height / 2, -0.01), (top, height, top), colour)]


def _vest(colour, width=0.46, depth=0.3):
    return _shape("Vest", "cube", (0, 0.28, 0.02), (width, 0.5, depth), colour)


# build (uniform scale), clothes over the body, hair and things on the head.
GRANDPA_LOOKS = [
    {"scale": 1.0, "body": [], "head": []},
    {"scale": 1.07, "body": [_vest("#3a6b35", 0.42, 0.27),
                             _shape("Scarf", "cylinder", (0, 0.56, 0.02), (0.3, 0.07, 0.3), "#c0392b")],
     "head": [_shape("FlatCap", "sphere", (0, 0.14, 0.02), (0.27, 0.08, 0.3), "#7a5c3a"),
              _shape("Peak", "cube", (0, 0.12, 0.16), (0.2, 0.02, 0.1), "#7a5c3a")]},
    {"scale": 0.93, "body": [_shape("Belly", "sphere", (0, 0.22, 0.1), (0.5, 0.5, 0.42), "#d35400"),
                             _shape("Braces", "cube", (0, 0.32, 0.24), (0.3, 0.5, 0.02), "#2c3e50")],
     "head": [_shape("Beard", "sphere", (0, -0.1, 0.08), (0.22, 0.2, 0.16), "#f4f4f4"),
              _shape("Beanie", "sphere", (0, 0.1, -0.01), (0.25, 0.17, 0.26), "#27ae60"),
              _shape("Bobble", "sphere", (0, 0.2, -0.01), (0.08, 0.08, 0.08), "#f1c40f")]},
    {"scale": 1.02, "body": [_vest("#1f1f2e", 0.47, 0.31),
                             _shape("BowTie", "cube", (0, 0.55, 0.17), (0.14, 0.06, 0.03), "#c0392b")],
     "head": [*_hat("#111111", 0.34, 0.22),
              _shape("Moustache", "sphere", (0, -0.05, 0.13), (0.14, 0.04, 0.05), "#9a9a9a")]},
    {"scale": 0.98, "body": [_vest("#f39c12", 0.45, 0.3),
                             _shape("Flower1", "sphere", (-0.1, 0.38, 0.16), (0.08, 0.08, 0.03), "#e84393"),
                             _shape("Flower2", "sphere", (0.09, 0.2, 0.16), (0.08, 0.08, 0.03), "#00cec9")],
     "head": [*_hat("#f5e1a4", 0.5, 0.24, 0.08),
              _shape("Shades", "cube", (0, 0.02, 0.14), (0.2, 0.05, 0.03), "#101010")]},
]


def grandpa_name(i):
    return "GrandPa" if i == 0 else f"GrandPa{i}"


def _renamed(node, name):
    """A copy of GrandPa's object with every reference to him pointed at `name`."""
    def walk(v):
        if isinstance(v, str):
            if v == "@GrandPa" or v.startswith("@GrandPa/") or v.startswith("@GrandPa:"):
                return "@" + name + v[len("@GrandPa"):]
            return v
        if isinstance(v, list):
            return [walk(x) for x in v]
        if isinstance(v, dict):
            return {k: walk(x) for k, x in v.items()}
        return v
    out = walk(copy.deepcopy(node))
    out["name"] = name
    return out


def grandpas(base):
    """Five GrandPas from the scene's one: GrandPa 0 is that one as it is."""
    out = []
    for i, look in enumerate(GRANDPA_LOOKS):
        g = _renamed(base, grandpa_name(i))
        # Only GrandPa 0 is up while the scene loads; SelectPlayer's start shows the chosen one.
        if i:
            g["active"] = False
        if look["scale"] != 1.0:
            g["transform"]["scale"] = [look["scale"]] * 3
        g.setdefault("overrides", [])
        if look["body"]:
            g["overrides"].append({"path": "Body", "children": copy.deepcopy(look["body"])})
        if look["head"]:
            g["overrides"].append({"path": "Head", "children": copy.deepcopy(look["head"])})
        out.append(g)
    return out


# ---- the chooser and the tablet -------------------------------------------

def select_player():
    baby = "@Player"
    return {"name": "SelectPlayer", "components": [{
        "type": "SelectPlayer",
        "hairs": [f"{baby}/Head/HeadTop/Hair{i}" for i in range(3)],
        "grandPa": [f"@{grandpa_name(i)}" for i in range(len(GRANDPA_LOOKS))],
        "face": f"{baby}/Head/Face", "pajama": f"{baby}/Body/Pajama", "diaper": f"{baby}/Body/Diaper",
        "body": f"{baby}/Body/BareBody",
        "DiaperMaterails": NAPPIES, "pajamaMaterials": PYJAMAS, "skinMaterail": SKINS, "babyGumMaterial": GUMS}]}


# The UI draws named sprites only, so a look's picture is a rounded tile in
# the look's main colour (its nappy or pyjama, his clothes) with its name.
BABY_COLOURS = [NAPPIES[0], NAPPIES[1], PYJAMAS[0], PYJAMAS[1], PYJAMAS[2]]
GRANDPA_COLOURS = ["#8a7f73", "#3a6b35", "#d35400", "#1f1f2e", "#f39c12"]


def baby_picture(i):
    return "rounded"


def grandpa_picture(i):
    return "rounded"


def tablet_object():
    return {"name": "Tablet", "components": [{
        "type": "MobileManager", "TabOpenButton": "@Canvas/TabOpenButton", "TabUI": "@Canvas/TabUI",
        "CatImage": "@Canvas/TabUI/CatImage", "GrannyImage": "@Canvas/TabUI/GrannyImage",
        "catSprites": [baby_picture(i) for i in range(5)],
        "GrandPaSprite": [grandpa_picture(i) for i in range(len(GRANDPA_LOOKS))],
        "catTexturePanel": "@Canvas/TabUI/CatPanel", "GrannyTexturaPanel": "@Canvas/TabUI/GrannyPanel"}]}


def _choice_panel(name, title, handler, pictures, names, colours):
    cells = []
    for i, (pic, label, colour) in enumerate(zip(pictures, names, colours)):
        x = -440 + i * 220
        cells.append(button(f"Look{i}", at(0.5, 0.5, (x, -10), (190, 190)), "",
                            [{"target": TABLET, "handler": handler, "arg": i}], colour=colour, sprite=pic))
        cells.append(text(f"Name{i}", at(0.5, 0.5, (x, -135), (210, 44)), label, 30))
    return panel(name, full(), "#20243af2", [text("Title", at(0.5, 1, (0, -50), (900, 60)), title, 44), *cells],
                 active=False)


def tablet_hud():
    """The open button and the tablet screen, for the canvas (both hidden
    until the tablet is won and opened)."""
    opener = button("TabOpenButton", at(0, 1, (220, -210), (110, 110)), "", [
        "@GameManager:GameManager.TabOpen"], colour="#3b8ea5", sprite="tablet", active=False)
    screen = panel("TabUI", at(0.5, 0.5, (0, 0), (1240, 640)), "#15182aee", [
        text("Title", at(0.5, 1, (0, -50), (900, 60)), "Tablet", 50),
        image("CatImage", at(0.5, 0.5, (-250, 30), (260, 260)), "#ffe0b8", sprite=baby_picture(0)),
        image("GrannyImage", at(0.5, 0.5, (250, 30), (260, 260)), "#d9d2c5", sprite=grandpa_picture(0)),
        button("CatButton", at(0.5, 0.5, (-250, -190), (300, 80)), "Baby", [TABLET + ".onClickCatTextures"],
               colour="#ff8c2b", size=34),
        button("GrannyButton", at(0.5, 0.5, (250, -190), (300, 80)), "GrandPa", [TABLET + ".onClickGrannyTextures"],
               colour="#8e6bd6", size=34),
        button("CloseButton", at(1, 1, (-50, -50), (80, 80)), "X", [TABLET + ".adShowAndCloseParent"],
               colour="#e05d5d", size=40),
        _choice_panel("CatPanel", "Choose the baby", "changeCatTextures", [baby_picture(i) for i in range(5)],
                      BABY_NAMES, BABY_COLOURS),
        _choice_panel("GrannyPanel", "Choose GrandPa", "ChangeGrannyTextures",
                      [grandpa_picture(i) for i in range(len(GRANDPA_LOOKS))], GRANDPA_NAMES, GRANDPA_COLOURS),
    ], active=False)
    return [opener, screen]


def install(objects, player, grandpa):
    """Hangs the looks on the baby, puts the five GrandPas in place of the
    one, and adds the chooser, the tablet and its widgets."""
    player.setdefault("overrides", []).extend(baby_overrides())
    at_index = objects.index(grandpa)
    objects[at_index:at_index + 1] = grandpas(grandpa)
    canvas = next(o for o in objects if o.get("name") == "Canvas")
    kids = canvas["children"]
    after = next(i for i, c in enumerate(kids) if c.get("name") == "HeadPhoneUI")
    kids[after + 1:after + 1] = tablet_hud()
    objects += [select_player(), tablet_object()]
