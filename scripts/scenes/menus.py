"""The scenes before the game. The splash (build index 0) fills a timed bar
while the main menu loads behind it; the main menu (1) is a lit room behind
its panels, and its play chain leads through the mode, baby and GrandPa
panels to the game scene; the GrandPa panel's Tools button opens the tool
panel, whose select loads the game at once. Texts the code also knows come from GameTexts.h."""

from hud import at, button, caption_line, full, image, panel, rect, text
import copy
import math

from looks import BABY_LOOKS, GRANDPA_LOOKS, baby_overrides
import sounds
import accessibility
import tools

# Seconds of game time each timed bar takes: long enough to read the title,
# short enough not to keep a player waiting (the loaders' own default is 10).
SPLASH_FILL_SECONDS = 3
GAME_FILL_SECONDS = 2.5
GAME_SCENE_INDEX = 2

MENU = "@MainMenu:MainMenu"


def canvas(children):
    return {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1920, 1080]}, full()],
            "children": children}


def progress_bar(y, width=1000):
    """A track with its fill (filled by the loader) and the percentage under it."""
    return [
        image("BarTrack", at(0.5, 0.5, (0, y), (width, 44)), "#00000066", children=[
            {"name": "Fill", "components": [rect((0, 0), (1, 1)),
                                             {"type": "Image", "color": "#ffb347", "fillMethod": "Horizontal",
                                              "fillAmount": 0.0}]},
        ]),
        text("Percent", at(0.5, 0.5, (0, y - 70), (400, 70)), "0%", 48),
    ]


def splash_objects(t):
    """The splash's objects; other generators may add their own to this list."""
    return [
        {"name": "Splash", "components": [{"type": "LoadSplash", "sceneLoader": "@Loader"}]},
        {"name": "Loader", "components": [{"type": "SceneLoader", "image": "@Canvas/BarTrack/Fill",
                                           "progressText": "@Canvas/Percent", "versionText": "@Canvas/Version",
                                           "fillDuration": SPLASH_FILL_SECONDS}]},
        canvas([
            panel("Backdrop", full(), "#2a3358", []),
            text("Title", at(0.5, 0.5, (0, 180), (1600, 200)), t["kGameTitle"], 150, colour="#ffd24d"),
            text("Tagline", at(0.5, 0.5, (0, 60), (1400, 70)), "A baby, a grumpy GrandPa and a house full of toys",
                 40, colour="#dfe6ff"),
            *progress_bar(-200),
            text("Version", at(1, 0, (-230, 60), (400, 60)), "", 34, colour="#c8d0ee", align="LowerRight"),
        ]),
    ]


def splash(t):
    return {"name": "Splash", "objects": splash_objects(t)}


def box(name, pos, scale, colour, shadows=True):
    return {"name": name, "transform": {"position": list(pos), "scale": list(scale)},
            "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": [colour], "castShadows": shadows}]}


def room():
    """The nursery behind the panels: floor, three walls, a window, a rug and a
    toy shelf. The baby and GrandPa panels stand their choices in it."""
    return [
        {"name": "Sun", "transform": {"rotation": [48, -30, 0]},
         "components": [{"type": "Light", "intensity": 1.0, "color": "#fff2dc", "ambient": "#7d84a3"}]},
        {"name": "MainCamera", "tag": "MainCamera", "transform": {"position": [0, 1.5, -4.6], "rotation": [6, 0, 0]},
         "components": [{"type": "Camera", "fieldOfView": 55, "nearClip": 0.1, "farClip": 60}]},
        {"name": "Room", "children": [
            box("Floor", (0, -0.1, 0), (10, 0.2, 8), "#d9b98c", shadows=False),
            box("BackWall", (0, 1.5, 4), (10, 3, 0.2), "#9fc6e8"),
            box("Ceiling", (0, 3.1, 0), (10, 0.2, 8), "#f4efe6", shadows=False),
            box("LeftWall", (-5, 1.5, 0), (0.2, 3, 8), "#b5d3ee"),
            box("RightWall", (5, 1.5, 0), (0.2, 3, 8), "#b5d3ee"),
            box("Window", (1.6, 1.7, 3.88), (1.8, 1.1, 0.05), "#eaf6ff", shadows=False),
            box("WindowBar", (1.6, 1.7, 3.85), (0.06, 1.1, 0.04), "#ffffff", shadows=False),
            box("Rug", (0, 0.01, 0.6), (3.2, 0.02, 2.2), "#e46f8e", shadows=False),
            box("Shelf", (-3.2, 0.5, 3.4), (2.2, 1.0, 0.6), "#8a5a3b"),
            box("ToyBlockA", (-3.6, 1.15, 3.4), (0.3, 0.3, 0.3), "#ff5e5b"),
            box("ToyBlockB", (-3.1, 1.15, 3.4), (0.3, 0.3, 0.3), "#4aa3df"),
            box("ToyBlockC", (-2.6, 1.15, 3.4), (0.3, 0.3, 0.3), "#ffd24d"),
            box("Armchair", (3.2, 0.35, 2.6), (1.3, 0.7, 1.1), "#6b8e5a"),
            box("ArmchairBack", (3.2, 0.9, 3.1), (1.3, 0.9, 0.25), "#5c7a4d"),
        ]},
    ]


def menu_button(name, y, label, handler, colour="#ff8c2b", x=-560, size=(460, 100), font=44):
    return button(name, at(0.5, 0.5, (x, y), size), label, [handler], colour=colour, size=font)


def page_button(name, y, label, handler):
    """Room for a second line: a build without the page's address says so there."""
    return menu_button(name, y, label, handler, colour="#6c5fc7", x=600, size=(540, 104), font=38)


def slider(panel_name, name, y, label, lo, hi, value):
    return {"name": name, "components": [at(0.5, 0.5, (80, y), (560, 40)), {"type": "Image", "color": "#ffffff33"},
                                          {"type": "Slider", "minValue": lo, "maxValue": hi, "value": value,
                                           "fillRect": f"@Canvas/{panel_name}/{name}/Fill"}],
            "children": [image("Fill", rect((0, 0), (1, 1)), "#ffb347", fill="Horizontal"),
                         text("Label", at(0, 0.5, (-170, 0), (300, 50)), label, 36, align="MiddleRight")]}


PRANK_MODE = 1  # the number the one mode's button stores; nothing reads it back


def modes_panel(t):
    """The one mode the game has, said as such, and back to the main panel."""
    me = "@Canvas/ModesPanel:ModeSelection"
    p = panel("ModesPanel", dict(at(0.5, 0.5, (0, 0), (1000, 560)), maxUserScale=1.8), "#2b2f45ee", [
        text("Title", at(0.5, 1, (0, -80), (900, 100)), "Choose a mode", 64),
        button("PrankMode", at(0.5, 0.5, (0, 40), (520, 120)), t["kPrankMode"],
               [{"target": me, "handler": "SetMode", "arg": PRANK_MODE}], size=48),
        text("Note", at(0.5, 0.5, (0, -70), (900, 80)), t["kOneModeNote"], 34, colour="#ffe7a8"),
        button("Back", at(0.5, 0, (0, 90), (240, 100)), "Back", [me + ".back"], colour="#4aa3df"),
    ], active=False)
    p["components"].append({"type": "ModeSelection", "PlayerSelection": "@Canvas/BabyPanel"})
    return p


# The babies stand in a row on the rug, facing the camera; each has a pose a
# step in front of it, a little above, looking down at it. Look 0 leftmost.
BABY_ROW_X = [-2.4 + 1.2 * i for i in range(len(BABY_LOOKS))]
BABY_ROW_Z = 1.0


def babies():
    """The game's baby prefab in each look, hidden until the baby panel opens,
    and the camera pose for each."""
    out = []
    for i, x in enumerate(BABY_ROW_X):
        out.append({"name": f"Baby{i}", "active": False, "prefab": "prefabs/characters/baby.json",
                    "transform": {"position": [x, 0, BABY_ROW_Z], "rotation": [0, 200, 0]},
                    "overrides": baby_overrides(i)})
    out.append({"name": "BabyPoses", "children": [
        {"name": f"Pose{i}", "transform": {"position": [x, 0.72, BABY_ROW_Z - 1.8], "rotation": [14, 0, 0]}}
        for i, x in enumerate(BABY_ROW_X)]})
    return out


def baby_panel():
    """Next and previous glide along the row; the baby's name sits under the
    buttons so the model stays in sight."""
    me = "@Canvas/BabyPanel:PlayerSelection"
    p = panel("BabyPanel", full(), "#00000000", [
        text("Title", at(0.5, 1, (0, -80), (1200, 100)), "Choose your baby", 72, colour="#ffd24d"),
        button("Previous", at(0, 0.5, (140, 0), (160, 160)), "<", [me + ".OnClickPrevious"], colour="#4aa3df",
               size=90),
        button("Next", at(1, 0.5, (-140, 0), (160, 160)), ">", [me + ".OnClickNext"], colour="#4aa3df", size=90),
        button("Select", at(0.5, 0, (170, 110), (340, 120)), "Select", [me + ".OnClickSelect"], size=52),
        button("Back", at(0.5, 0, (-190, 110), (260, 120)), "Back", [me + ".back"], colour="#6c5fc7", size=48),
    ], active=False)
    p["components"] += [
        {"type": "AudioSource"},
        {"type": "PlayerSelection", "PanSelection": "@Canvas/GrandPaPanel", "ModeSelection": "@Canvas/ModesPanel",
         "Cats": [f"@Baby{i}" for i in range(len(BABY_ROW_X))], "mainCamera": "@MainCamera",
         "cameraPositions": [f"@BabyPoses/Pose{i}" for i in range(len(BABY_ROW_X))],
         "audioSource": "@Canvas/BabyPanel", "meow": sounds.effect("giggle")}]
    return p


# The GrandPas stand in a ring round the arrow on the floor, each where the
# arrow points at his heading (the arrow's tip is its local -Y, laid flat).
GRANDPA_HEADINGS = [15, -60, -140, -210, -285]
ARROW_AT = (0.0, 0.03, 1.9)
RING = 1.7


def grandpa_spot(heading):
    h = math.radians(heading)
    return [round(ARROW_AT[0] + RING * math.sin(h), 3), 0, round(ARROW_AT[2] + RING * math.cos(h), 3)]


def grandpas():
    """The game's GrandPa prefab in each look, under a holder whose first child
    is his marker and whose outline the panel switches; the arrow; the poses."""
    out = []
    for i, (look, heading) in enumerate(zip(GRANDPA_LOOKS, GRANDPA_HEADINGS)):
        model = tools.dress({"name": "Model", "prefab": "prefabs/characters/grandpa.json",
                             "transform": {"scale": [look["scale"]] * 3}, "overrides": []}, with_tools=False)
        for path in ("Body", "Head"):
            if look[path.lower()]:
                model["overrides"].append({"path": path, "children": copy.deepcopy(look[path.lower()])})
        marker = {"name": "Marker", "active": False, "transform": {"position": [0, 2.15, 0], "scale": [0.22] * 3},
                  "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["#ffd24d"]}]}
        out.append({"name": f"MenuGrandPa{i}", "active": False,
                    "transform": {"position": grandpa_spot(heading), "rotation": [0, 180, 0]},
                    "components": [{"type": "Outline", "enabled": False}], "children": [marker, model]})
    out.append({"name": "GrandPaArrow", "active": True, "transform": {"position": list(ARROW_AT),
                                                                       "rotation": [-90, GRANDPA_HEADINGS[0], 0]},
                "children": [box("Shaft", (0, -0.35, 0), (0.12, 0.7, 0.04), "#ff5e5b", shadows=False),
                             {**box("Tip", (0, -0.72, 0), (0.26, 0.26, 0.04), "#ff5e5b", shadows=False),
                              "transform": {"position": [0, -0.72, 0], "rotation": [0, 0, 45],
                                            "scale": [0.26, 0.26, 0.04]}}]})
    poses = [{"name": "Overview", "transform": {"position": [0, 2.7, -2.9], "rotation": [24, 0, 0]}}]
    for i, heading in enumerate(GRANDPA_HEADINGS):
        x, _, z = grandpa_spot(heading)
        poses.append({"name": f"Close{i}", "transform": {"position": [x, 1.5, z - 2.5], "rotation": [3, 0, 0]}})
    out.append({"name": "GrandPaPoses", "children": poses})
    return out


def grandpa_panel():
    me = "@Canvas/GrandPaPanel:GrandPaSelection"
    p = panel("GrandPaPanel", full(), "#00000000", [
        text("Title", at(0.5, 1, (0, -80), (1200, 100)), "Choose your GrandPa", 72, colour="#ffd24d"),
        button("Previous", at(0, 0.5, (140, 0), (160, 160)), "<", [me + ".PreviousGrandPa"], colour="#4aa3df",
               size=90),
        button("Next", at(1, 0.5, (-140, 0), (160, 160)), ">", [me + ".NextGrandPa"], colour="#4aa3df", size=90),
        button("Select", at(0.5, 0, (170, 110), (340, 120)), "Select", [me + ".OnClickSelect"], size=52,
               active=False),
        button("Play", at(0.5, 0, (560, 110), (340, 120)), "Play", [me + ".onClickPlay"], colour="#3fb55f",
               size=52, active=False),
        button("Back", at(0.5, 0, (-190, 110), (260, 120)), "Back", [me + ".back"], colour="#6c5fc7", size=48),
        button("Tools", at(0.5, 0, (-560, 110), (300, 120)), "Tools", [me + ".onClickTools"], colour="#d35f8d",
               size=48),
    ], active=False)
    p["components"].append({
        "type": "GrandPaSelection", "toolsPanel": "@Canvas/ToolPanel", "playerSelection": "@Canvas/BabyPanel",
        "GrandPas": [f"@MenuGrandPa{i}" for i in range(len(GRANDPA_HEADINGS))],
        "GrandPaCameraPositions": [f"@GrandPaPoses/Close{i}" for i in range(len(GRANDPA_HEADINGS))],
        "mainCamera": "@MainCamera", "cameraOriginalPose": "@GrandPaPoses/Overview",
        "selectButton": "@Canvas/GrandPaPanel/Select", "playButton": "@Canvas/GrandPaPanel/Play",
        "arrowIndicator": "@GrandPaArrow", "grandPaRotationsY": GRANDPA_HEADINGS,
        "sceneLoader": "@Canvas/LoadingPanel"})
    return p


# The tool stage stands at the room's left, away from the babies' row and the
# GrandPas' ring: GrandPa in his cardigan beside a table, the tools upright on it.
TOOL_GRANNY_AT = [-3.55, 0, 1.3]
TOOL_TABLE_AT = (-2.55, 0.3, 1.2)
TOOL_TOP = 0.62  # the table's top, where a tool's grip stands
TOOL_SHOWN_SCALE = 1.5  # on the table a little larger than in his hand, to read from the camera


def tool_stage():
    """GrandPa and his table under one object, the panel's `Granny`: shown with
    the panel and hidden with it, so the table never stands among the babies."""
    x, _, z = TOOL_TABLE_AT
    granny = tools.dress({"name": "GrandPa", "prefab": "prefabs/characters/grandpa.json",
                          "transform": {"position": TOOL_GRANNY_AT, "rotation": [0, 160, 0]}, "overrides": []},
                         with_tools=False)
    table = {"name": "Table", "children": [
        box("Top", (x, TOOL_TOP - 0.03, z), (0.9, 0.06, 0.5), "#8a5a3b"),
        box("Skirt", (x, TOOL_TOP / 2 - 0.03, z + 0.04), (0.78, TOOL_TOP - 0.06, 0.38), "#a8734d")]}
    stage = {"name": "ToolStage", "active": False, "children": [granny, table]}
    # One at a time in the middle of the table, grip down, working end up.
    shown = [{"name": f"Tool{i}", "active": False,
              "transform": {"position": [x, TOOL_TOP + 0.06 * TOOL_SHOWN_SCALE, z - 0.05], "rotation": [0, 0, 180],
                            "scale": [TOOL_SHOWN_SCALE] * 3},
              "components": [{"type": "MeshRenderer", "mesh": model}]}
             for i, (_, _, model) in enumerate(tools.TOOLS)]
    pose = {"name": "ToolPose", "transform": {"position": [-2.75, 1.32, -1.15], "rotation": [10, -5, 0]}}
    return [stage, *shown, pose]


def tool_panel(t):
    """Tool buttons down the right, each with its marker; the skin buttons under
    GrandPa; select (once a tool is chosen) and back at the foot. The tool and
    skin buttons are wired by the panel itself, so they bind nothing here."""
    me = "@Canvas/ToolPanel:GrannyPanSelection"
    kids = [text("Title", at(0.5, 1, (0, -80), (1400, 100)), "Choose GrandPa's tool", 72, colour="#ffd24d")]
    for i, (name, label, _) in enumerate(tools.TOOLS):
        b = button(f"Tool{i}", at(1, 0.5, (-250, 230 - 150 * i), (380, 120)), label, [], colour="#4aa3df", size=44)
        b["children"].append(image("Chosen", at(0, 0.5, (-40, 0), (36, 100)), "#ffd24d", active=False))
        kids.append(b)
    kids += [
        button("SkinLeft", at(0.5, 0, (-820, 300), (130, 130)), "<", [], colour="#8e6bd6", size=80),
        text("SkinLabel", at(0.5, 0, (-620, 300), (260, 80)), "Skin", 48),
        button("SkinRight", at(0.5, 0, (-420, 300), (130, 130)), ">", [], colour="#8e6bd6", size=80),
        text("ToolText", at(0.5, 0, (0, 250), (1100, 70)), "", 44, colour="#ffe7a8", active=False),
        button("Select", at(0.5, 0, (170, 110), (340, 120)), "Select", [me + ".Select"], size=52, active=False),
        button("Back", at(0.5, 0, (-190, 110), (260, 120)), "Back", [me + ".back"], colour="#6c5fc7", size=48),
    ]
    p = panel("ToolPanel", full(), "#00000000", kids, active=False)
    n = len(tools.TOOLS)
    p["components"].append({
        "type": "GrannyPanSelection", "Granny": "@ToolStage", "playerSelection": "@Canvas/BabyPanel",
        "LoadingPanel": "@Canvas/LoadingPanel", "Tools": [f"@Tool{i}" for i in range(n)],
        "toolButtons": [f"@Canvas/ToolPanel/Tool{i}" for i in range(n)],
        "toolSelectionIndicators": [f"@Canvas/ToolPanel/Tool{i}/Chosen" for i in range(n)],
        "SelectButton": "@Canvas/ToolPanel/Select", "tooltext": "@Canvas/ToolPanel/ToolText",
        "grannyTextures": tools.SKINS, "grannyRenderer": tools.SKIN_MATERIAL,
        "leftButton": "@Canvas/ToolPanel/SkinLeft", "rightButton": "@Canvas/ToolPanel/SkinRight",
        "mainCamera": "@MainCamera", "cameraPose": "@ToolPose"})
    return p


def modal(name, r, colour, children):
    """A panel over the menu: the room and the buttons behind it dim, so the
    card reads as the one thing to answer. The dimmer reaches past the card's
    edges to the whole screen; the card's own colour is drawn over it."""
    dim = image("Dim", rect((0, 0), (1, 1), size=(8000, 8000)), "#0b0d1873")
    card = image("Card", full(), colour, sprite="rounded")
    return panel(name, r, "#00000000", [dim, card, *children], active=False)


def main_menu(t):
    # The main panel's buttons already reach the screen's edges: at a larger
    # UI scale they would leave it, so the panel keeps its authored size.
    main = panel("MainPanel", dict(full(), maxUserScale=1), "#00000000", [
        text("Title", at(0.5, 1, (0, -110), (1600, 160)), t["kGameTitle"], 120, colour="#ffd24d"),
        menu_button("Play", 170, "Play", MENU + ".onClickPlay", size=(460, 130)),
        menu_button("Settings", 20, "Settings", MENU + ".onClickSettingBtn", colour="#4aa3df"),
        menu_button("Exit", -110, "Exit", MENU + ".onClickExit", colour="#c0504d"),
        page_button("Rate", 180, "Rate us", MENU + ".RateUS"),
        page_button("Privacy", 55, "Privacy policy", MENU + ".PrivacyPolicy"),
        page_button("MoreGames", -70, "More games", MENU + ".MoreGames"),
        page_button("OtherGame", -195, "Our other game", MENU + ".QuillonGame"),
    ])
    # Capped so that its card, the tallest, still fits a 16:9 screen.
    settings = modal("SettingPanel", dict(at(0.5, 0.5, (0, 0), (1000, 600)), maxUserScale=1.8), "#2b2f45f2", [
        text("Title", at(0.5, 1, (0, -80), (800, 110)), "Settings", 80),
        slider("SettingPanel", "SoundSlider", 60, "Sound", 0, 1, 1),
        slider("SettingPanel", "SensitivitySlider", -40, "Look speed", 0.5, 8, 4.5),
        accessibility.open_button(at(0.5, 0, (-180, 90), (400, 100))),
        button("Back", at(0.5, 0, (200, 90), (320, 100)), "Back", ["@Canvas/SettingPanel:SettingsController.Settingback"],
               colour="#4aa3df"),
    ])
    settings["components"].append({"type": "SettingsController", "soundSlider": "@Canvas/SettingPanel/SoundSlider",
                                    "sensitivitySlider": "@Canvas/SettingPanel/SensitivitySlider"})
    exit_panel = modal("ExitPanel", at(0.5, 0.5, (0, 0), (900, 460)), "#2b2f45f2", [
        text("Question", at(0.5, 0.5, (0, 90), (820, 140)), "Leave the game?", 72),
        button("Yes", at(0.5, 0, (-170, 90), (280, 110)), "Yes", ["@Canvas/ExitPanel:ExitPanel.Quit"],
               colour="#c0504d"),
        button("No", at(0.5, 0, (170, 90), (280, 110)), "No", ["@Canvas/ExitPanel:ExitPanel.onClickNo"],
               colour="#4aa3df"),
    ])
    exit_panel["components"].append({"type": "ExitPanel"})
    loading = panel("LoadingPanel", full(), "#1d2333", [
        text("LoadingText", at(0.5, 0.5, (0, 120), (800, 120)), t["kLoading"], 72),
        *progress_bar(-40),
    ], active=False)
    loading["components"].append({"type": "SceneLoader_2", "image": "@Canvas/LoadingPanel/BarTrack/Fill",
                                  "progressText": "@Canvas/LoadingPanel/Percent", "fillDuration": GAME_FILL_SECONDS})
    return {
        "name": "MainMenu",
        "objects": [
            *room(),
            *babies(),
            *grandpas(),
            *tool_stage(),
            {"name": "MainMenu", "components": [{
                "type": "MainMenu", "mainMenuPanel": "@Canvas/MainPanel", "SettingPanel": "@Canvas/SettingPanel",
                "ExitPanel": "@Canvas/ExitPanel", "ModesPanel": "@Canvas/ModesPanel",
                "LoadingPanel": "@Canvas/LoadingPanel", "RateButton": "@Canvas/MainPanel/Rate",
                "PrivacyButton": "@Canvas/MainPanel/Privacy", "MoreGamesButton": "@Canvas/MainPanel/MoreGames",
                "OtherGameButton": "@Canvas/MainPanel/OtherGame"}]},
            canvas([
                main, settings, accessibility.panel_objects(), exit_panel,
                modes_panel(t),
                baby_panel(),
                grandpa_panel(),
                tool_panel(t),
                loading,
                *caption_line((0, 40)),
            ]),
        ],
    }

