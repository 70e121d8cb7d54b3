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

# Index = look: (hair shown or None, pyjama instead of nappy, outfit colour, skin).
BABY_LOOKS = [(1, False, 0, 0), (None, False, 1, 0), (2, True, 0, 0), (0, True, 1, 1), (None, True, 2, 2)]


def baby_overrides(look=0):
    """Parts for a baby prefab instance, by joint path, dressed as `look`
    (the game's SelectPlayer redresses them at start; the gallery keeps them)."""
    hair, pyjama, outfit, skin_index = BABY_LOOKS[look]
    skin = SKINS[skin_index]
    hairs = [
        # 0: brown curls over the crown
        {"name": "Hair0", "children": [
            _shape(f"Curl{i}", "sphere", (dx, -0.02, dz), (0.1, 0.08, 0.1), "#6b4423")
            for i, (dx, dz) in enumerate([(-0.07, -0.03), (0.07, -0.03), (0, 0.04), (0, -0.09)])]},
        # 1: one blond tuft standing up
        {"name": "Hair1", "children": [
            _shape("Tuft", "sphere", (0, 0.02, 0), (0.07, 0.12, 0.07), "#e8c26a", rot=(-15, 0, 0))]},
        # 2: a dark cap of hair
        {"name": "Hair2", "children": [
            _shape("Cap", "sphere", (0, -0.07, -0.04), (0.34, 0.16, 0.34), "#2b1d14")]},
    ]
    for i, h in enumerate(hairs):
        h["active"] = i == hair
    return [
        {"path": "Head/HeadTop", "children": hairs},
        # The model's skin in the look's tone, its tuft off as SelectPlayer does.
        {"path": "BabySkin", "components": [{"type": "MeshRenderer", "materials": [skin]}]},
        {"path": "BabyTuft", "active": False},
        # The mouth: slot 0 skin, slot 1 the gums drawn over it.
        {"path": "Head", "children": [_shape("Face", "sphere", (0, -0.06, 0.16), (0.1, 0.06, 0.05), skin,
                                             slots=[skin, GUMS[0]])]},
        {"path": "Body", "children": [
            _shape("BareBody", "sphere", (0, 0.005, 0.04), (0.315, 0.265, 0.44), SKINS[0], active=not pyjama),
            _shape("Diaper", "sphere", (0, -0.005, -0.155), (0.32, 0.27, 0.26), NAPPIES[outfit if not pyjama else 0],
                   active=not pyjama),
            _shape("Pajama", "sphere", (0, 0.0, -0.03), (0.34, 0.29, 0.58), PYJAMAS[0], active=pyjama,
                   slots=[skin, PYJAMAS[outfit if pyjama else 0]]),
        ]},
    ]


# ---- the GrandPas --------------------------------------------------------

# Offsets on his joints: Body is the hips (0.85 m up), Head the neck, with
# the crown 0.33 m above it and the face 0.15 m ahead.
def _hat(colour, brim, top, height=0.12):
    return [_shape("Brim", "cylinder", (0, 0.31, 0.0), (brim, 0.015, brim), colour),
            _shape("Crown", "cylinder", (0, 0.31 + height / 2, 0.0), (top, height, top), colour)]


def _coat(colour):
    """A coat over his cardigan, chest to hips."""
    return _shape("Coat", "sphere", (0, 0.3, 0.06), (0.47, 0.64, 0.36), colour)


# build (uniform scale), clothes over the body, hair and things on the head.
GRANDPA_LOOKS = [
    # the cardigan he is modelled in
    {"scale": 1.0, "body": [], "head": []},
    # tall, a navy coat, a red scarf, a flat cap over ginger hair
    {"scale": 1.08, "body": [_coat("#2e4a7a"),
                             _shape("Scarf", "cylinder", (0, 0.6, 0.06), (0.26, 0.08, 0.26), "#c0392b")],
     "head": [_shape("Ginger", "sphere", (0, 0.22, -0.06), (0.3, 0.2, 0.26), "#c0652b"),
              _shape("FlatCap", "sphere", (0, 0.3, 0.02), (0.29, 0.1, 0.31), "#7a5c3a"),
              _shape("Peak", "cube", (0, 0.28, 0.16), (0.2, 0.025, 0.1), "#7a5c3a")]},
    # short and round, an orange jumper with braces, a bobble hat and a white beard
    {"scale": 0.92, "body": [_shape("Belly", "sphere", (0, 0.28, 0.1), (0.54, 0.6, 0.44), "#d35400"),
                             _shape("BraceL", "cube", (-0.09, 0.33, 0.3), (0.04, 0.44, 0.02), "#2c3e50"),
                             _shape("BraceR", "cube", (0.09, 0.33, 0.3), (0.04, 0.44, 0.02), "#2c3e50")],
     "head": [_shape("Beard", "sphere", (0, 0.06, 0.13), (0.22, 0.2, 0.14), "#f4f4f4"),
              _shape("Beanie", "sphere", (0, 0.28, -0.01), (0.29, 0.2, 0.3), "#27ae60"),
              _shape("Bobble", "sphere", (0, 0.4, -0.01), (0.09, 0.09, 0.09), "#f1c40f")]},
    # a black suit, a red bow tie, a top hat over black hair, a moustache
    {"scale": 1.02, "body": [_coat("#1f1f2e"),
                             _shape("BowTie", "cube", (0, 0.6, 0.21), (0.14, 0.06, 0.03), "#c0392b")],
     "head": [_shape("BlackHair", "sphere", (0, 0.2, -0.05), (0.3, 0.2, 0.26), "#1b1b1b"),
              *_hat("#111111", 0.36, 0.22, 0.16),
              _shape("Moustache", "sphere", (0, 0.1, 0.15), (0.15, 0.04, 0.05), "#1b1b1b")]},
    # a flowered orange shirt, a straw hat, dark glasses
    {"scale": 0.98, "body": [_coat("#f39c12"),
                             _shape("Flower1", "sphere", (-0.1, 0.42, 0.23), (0.08, 0.08, 0.03), "#e84393"),
                             _shape("Flower2", "sphere", (0.09, 0.24, 0.24), (0.08, 0.08, 0.03), "#00cec9"),
                             _shape("Flower3", "sphere", (0.02, 0.1, 0.22), (0.08, 0.08, 0.03), "#e84393")],
     "head": [*_hat("#f5e1a4", 0.52, 0.24, 0.08),
              _shape("Shades", "cube", (0, 0.17, 0.17), (0.21, 0.05, 0.03), "#101010")]},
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
        # The model's own tuft goes last: every look takes it off with the
        # hairs, and the look's hair piece (or none) is all the head shows.
        "hairs": [f"{baby}/Head/HeadTop/Hair{i}" for i in range(3)] + [f"{baby}/BabyTuft"],
        "grandPa": [f"@{grandpa_name(i)}" for i in range(len(GRANDPA_LOOKS))],
        "face": f"{baby}/Head/Face", "pajama": f"{baby}/Body/Pajama", "diaper": f"{baby}/Body/Diaper",
        "body": f"{baby}/Body/BareBody", "skinMesh": f"{baby}/BabySkin",
        "DiaperMaterails": NAPPIES, "pajamaMaterials": PYJAMAS, "skinMaterail": SKINS, "babyGumMaterial": GUMS}]}


# Each look's picture is rendered from its model by scripts/looks/make_pictures.py;
# its button frames it in the look's main colour (its nappy or pyjama, his clothes).
BABY_COLOURS = [NAPPIES[0], NAPPIES[1], PYJAMAS[0], PYJAMAS[1], PYJAMAS[2]]
GRANDPA_COLOURS = ["#6b7a3a", "#2e4a7a", "#d35400", "#1f1f2e", "#f39c12"]


def baby_picture(i):
    return f"pictures/looks/baby{i}.png"


def grandpa_picture(i):
    return f"pictures/looks/grandpa{i}.png"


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
        image("CatImage", at(0.5, 0.5, (-250, 30), (260, 260)), "#ffffff", sprite=baby_picture(0)),
        image("GrannyImage", at(0.5, 0.5, (250, 30), (260, 260)), "#ffffff", sprite=grandpa_picture(0)),
        button("CatButton", at(0.5, 0.5, (-250, -190), (300, 80)), "Baby", [TABLET + ".onClickCatTextures"],
               colour="#ff8c2b", size=34),
        button("GrannyButton", at(0.5, 0.5, (250, -190), (300, 80)), "GrandPa", [TABLET + ".onClickGrannyTextures"],
               colour="#8e6bd6", size=34),
        _choice_panel("CatPanel", "Choose the baby", "changeCatTextures", [baby_picture(i) for i in range(5)],
                      BABY_NAMES, BABY_COLOURS),
        _choice_panel("GrannyPanel", "Choose GrandPa", "ChangeGrannyTextures",
                      [grandpa_picture(i) for i in range(len(GRANDPA_LOOKS))], GRANDPA_NAMES, GRANDPA_COLOURS),
        # Last, so it is drawn over an open picture panel too.
        button("CloseButton", at(1, 1, (-50, -50), (80, 80)), "X", [TABLET + ".adShowAndCloseParent"],
               colour="#e05d5d", size=40),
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
    # Over the play's widgets and the objective card, under the chest's reward
    # and the level's end: a won tablet opens at once, and the level-complete
    # panel that follows must stay on top of it.
    before = next(i for i, c in enumerate(kids) if c.get("name") == "ChestRewardPanel")
    kids[before:before] = tablet_hud()
    objects += [select_player(), tablet_object()]


# ---- the gallery scenes (the five of each side by side) -------------------

def _gallery(name, camera_pos, camera_fov, figures):
    return {"name": name, "objects": [
        {"name": "MainCamera", "tag": "MainCamera",
         "transform": {"position": list(camera_pos), "rotation": [0, 180, 0]},
         "components": [{"type": "Camera", "fieldOfView": camera_fov, "background": "#9EC7EB"}]},
        {"name": "Sun", "transform": {"rotation": [50, 150, 0]},
         "components": [{"type": "Light", "color": "#FFF5E0", "intensity": 1.1, "ambient": "#6B7894"}]},
        {"name": "Floor", "transform": {"position": [0, -0.05, 0], "scale": [12, 0.1, 8]},
         "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["#D8C8A8"]}]},
        *figures]}


# The camera looks along -Z, so +X is on the left: look 0 leftmost.
BABY_GALLERY_X = [1.7 - 0.85 * i for i in range(5)]
GRANDPA_GALLERY_X = [2.2 - 1.1 * i for i in range(5)]


def baby_gallery():
    figures = [{"name": f"Baby{i}", "prefab": "prefabs/characters/baby.json",
                "transform": {"position": [x, 0, 0], "rotation": [0, 35, 0]}, "overrides": baby_overrides(i)}
               for i, x in enumerate(BABY_GALLERY_X)]
    return _gallery("BabyLooks", (0, 0.45, 2.9), 50, figures)


def grandpa_gallery():
    figures = []
    for i, (look, x) in enumerate(zip(GRANDPA_LOOKS, GRANDPA_GALLERY_X)):
        g = {"name": f"GrandPa{i}", "prefab": "prefabs/characters/grandpa.json",
             "transform": {"position": [x, 0, 0], "rotation": [0, 10, 0], "scale": [look["scale"]] * 3},
             "overrides": []}
        if look["body"]:
            g["overrides"].append({"path": "Body", "children": copy.deepcopy(look["body"])})
        if look["head"]:
            g["overrides"].append({"path": "Head", "children": copy.deepcopy(look["head"])})
        figures.append(g)
    return _gallery("GrandPaLooks", (0, 1.0, 4.6), 50, figures)


def outputs():
    return [("scenes/baby_looks.json", baby_gallery()), ("scenes/grandpa_looks.json", grandpa_gallery())]
