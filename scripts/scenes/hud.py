"""The game scene's HUD: on-screen controls, the hub's panels and widgets.
Positions are reference pixels of a 1920x1080 canvas, y up, anchored so that
phone (19.5:9) and desktop aspect ratios both fit. Texts that the code also
knows come from GameTexts.h (`t`, see texts.py); the labels only the HUD shows
are written here."""


def rect(anchor_min, anchor_max, pos=(0, 0), size=(0, 0), pivot=(0.5, 0.5)):
    return {"type": "UIRect", "anchorMin": list(anchor_min), "anchorMax": list(anchor_max),
            "anchoredPosition": list(pos), "sizeDelta": list(size), "pivot": list(pivot)}


def at(ax, ay, pos, size):
    return rect((ax, ay), (ax, ay), pos, size)


def full():
    return rect((0, 0), (1, 1))


def text(name, r, value, size=40, colour="#ffffff", align="MiddleCenter", active=True, extra=()):
    return {"name": name, "active": active, "components": [
        r, {"type": "Text", "text": value, "fontSize": size, "color": colour, "alignment": align}, *extra]}


def image(name, r, colour, sprite="", active=True, fill=None, children=()):
    img = {"type": "Image", "color": colour, "sprite": sprite}
    if fill:
        img.update({"fillMethod": fill, "fillAmount": 1.0})
    return {"name": name, "active": active, "components": [r, img], "children": list(children)}


def button(name, r, label, handler, colour="#ff8c2b", active=True, sprite="", size=40, extra=(), icon=None):
    children = [text("Label", full(), label, size)] if label else []
    img = {"type": "Image", "color": colour, "sprite": sprite}
    if icon:
        img["icon"] = icon
    return {"name": name, "active": active,
            "components": [r, img, {"type": "Button", "onClick": handler}, *extra],
            "children": children}


def panel(name, r, colour, children, active=True):
    return {"name": name, "active": active, "components": [r, {"type": "Panel", "color": colour}],
            "children": children}


GM = "@GameManager:GameManager"


def caption_line(pos):
    """What the sounds say, while captions are on (the accessibility page):
    low in the middle, clear of the touch controls, on a dark band that
    shows with the lines and grows with them (bottom-anchored)."""
    band = image("CaptionBand", rect((0.5, 0), (0.5, 0), pos, (760, 64), pivot=(0.5, 0)), "#000000a0",
                 sprite="rounded", active=False)
    line = text("Captions", rect((0.5, 0), (0.5, 0), (pos[0], pos[1] + 8), (1100, 150), pivot=(0.5, 0)), "", 38,
                colour="#fff6d8", align="LowerCenter",
                extra=({"type": "Captions", "captionText": "@Canvas/Captions", "backdrop": "@Canvas/CaptionBand",
                        "lineHeight": 48},))
    return [band, line]


def hud(t, under=(), over=()):
    """The canvas. `under`: widgets drawn first, below every control; `over`:
    drawn over the play's widgets but under the catch overlays and the
    pause, fail and loading panels."""
    controls = {
        "name": "PlayerControls", "components": [full()],
        "children": [
            {"name": "Stick", "components": [rect((0, 0), (0.45, 0.75)),
                                              {"type": "OnScreenStick", "horizontalAxis": "Horizontal",
                                               "verticalAxis": "Vertical", "radius": 110, "deadZone": 0.12}]},
            {"name": "LookArea", "components": [rect((0.45, 0), (1, 0.85)),
                                                 {"type": "LookArea", "horizontalAxis": "Mouse X",
                                                  "verticalAxis": "Mouse Y", "sensitivity": 0.12}]},
            button("JumpButton", at(1, 0, (-150, 140), (150, 150)), "Jump", [], colour="#4aa3df",
                   extra=({"type": "OnScreenButton", "button": "Jump"},)),
            button("PickButton", at(1, 0, (-340, 240), (170, 170)), "Pick!", [], colour="#ff8c2b", active=False,
                   extra=({"type": "OnScreenButton", "button": "Pick"},)),
            button("RunButton", at(1, 0, (-150, 330), (130, 130)), "Run", [], colour="#7bc67b",
                   extra=({"type": "OnScreenButton", "button": "Run", "toggle": True},)),
            image("AimDot", at(0.5, 0.5, (0, 0), (18, 18)), "#ffffffdd", sprite="circle"),
        ],
    }
    # Pause sits alone in the top-right corner; the two buttons that end the
    # run (home, restart) sit together at the other side, so a thumb going
    # for pause never lands on them.
    top = [
        button("PauseButton", at(1, 1, (-90, -80), (110, 110)), "", [GM + ".onclickPause"], colour="#3d4a66",
               icon="pause"),
        button("HomeButton", at(0, 1, (90, -80), (110, 110)), "", [GM + ".onClickHome"], colour="#3d4a66",
               icon="home"),
        button("RestartButton", at(0, 1, (220, -80), (110, 110)), "", [GM + ".onclickRestart"], colour="#3d4a66",
               icon="restart"),
        # Shown by the hub and the tablet once the headphones are won.
        button("HeadPhoneOPenBtn", at(0, 1, (90, -210), (110, 110)), "", [GM + ".HeadPhonePutOn"], colour="#8e6bd6",
               icon="headphones", active=False),
    ]
    headphone_ui = panel("HeadPhoneUI", at(0, 1, (300, -230), (420, 150)), "#2b2f45dd", [
        text("Title", at(0.5, 1, (0, -30), (400, 50)), "Music", 34),
        button("MusicChange", at(0.5, 0, (-90, 50), (180, 70)), "Next song", [GM + ".onClickMusicChange"],
               colour="#8e6bd6", size=30),
        button("HeadPhoneOff", at(0.5, 0, (110, 50), (160, 70)), "Off", [GM + ".HeadPhonePutOff"],
               colour="#e05d5d", size=30),
    ], active=False)
    headphone_ui["components"].append({"type": "Animator", "controller": "anim/ui/headphone_ui.controller.json"})
    message = text("MessageText", at(0.5, 1, (0, -200), (1200, 80)), "", 48, active=False,
                   extra=({"type": "TextManager"},))
    tips = text("TipText", at(0.5, 1, (0, -120), (1500, 80)), "", 44, colour="#fff8e1")
    popup = panel("PopupPanel", at(0.5, 0.5, (0, 0), (900, 420)), "#2b2f45ee", [
        text("PopupText", at(0.5, 0.5, (0, 40), (820, 240)), "", 44),
        button("PopupClose", at(0.5, 0, (0, 70), (260, 90)), "OK", ["@Canvas/PopupPanel:SetActiveSwitch.hide"]),
    ], active=False)
    popup["components"].append({"type": "SetActiveSwitch"})
    def slider(name, y, label, lo, hi, value):
        return {"name": name, "components": [at(0.5, 0.5, (80, y), (560, 40)), {"type": "Image", "color": "#ffffff33"},
                                              {"type": "Slider", "minValue": lo, "maxValue": hi, "value": value,
                                               "fillRect": f"@Canvas/PausePanel/{name}/Fill"}],
                "children": [image("Fill", rect((0, 0), (1, 1)), "#ffb347", fill="Horizontal"),
                             text("Label", at(0, 0.5, (-170, 0), (300, 50)), label, 36, align="MiddleRight")]}

    import accessibility  # here: it builds its page from this file's helpers
    pause = panel("PausePanel", full(), "#000000aa", [
        text("PauseTitle", at(0.5, 0.5, (0, 300), (800, 120)), "Paused", 90),
        slider("SoundSlider", 170, "Sound", 0, 1, 1),
        slider("SensitivitySlider", 90, "Look speed", 0.5, 8, 4),
        button("ResumeButton", at(0.5, 0.5, (0, -40), (420, 110)), "Resume",
               ["@Canvas/PausePanel:PausePanel.Resume"]),
        button("PauseRestart", at(0.5, 0.5, (-130, -190), (240, 100)), "Restart", [GM + ".onclickRestart"],
               colour="#4aa3df"),
        button("PauseHome", at(0.5, 0.5, (130, -190), (240, 100)), "Home", [GM + ".onClickHome"], colour="#4aa3df"),
        # Under the pause panel, so the pause key that resumes also closes it.
        accessibility.open_button(at(0.5, 0.5, (0, -320), (420, 90)), root="@Canvas/PausePanel"),
        accessibility.panel_objects(root="@Canvas/PausePanel"),
    ], active=False)
    pause["components"].append({"type": "PausePanel", "soundSlider": "@Canvas/PausePanel/SoundSlider",
                                "sensitivitySlider": "@Canvas/PausePanel/SensitivitySlider",
                                "TPController": "@MainCamera"})
    fail = panel("FailPanel", full(), "#5b1010cc", [
        text("FailTitle", at(0.5, 0.5, (0, 200), (1200, 140)), "GrandPa caught you!", 96),
        text("FailHint", at(0.5, 0.5, (0, 90), (1200, 80)), "Crawl faster next time...", 44, colour="#ffd7d7"),
        button("FailRestart", at(0.5, 0.5, (-170, -80), (300, 120)), "Restart", [GM + ".onclickRestart"]),
        button("FailHome", at(0.5, 0.5, (170, -80), (300, 120)), "Home", [GM + ".onClickHome"], colour="#4aa3df"),
    ], active=False)
    loading = panel("LoadingPanel", full(), "#1d2333", [
        text("LoadingText", at(0.5, 0.5, (0, 0), (800, 120)), t["kLoading"], 72),
    ], active=False)
    bar = {"name": "ProximityBar", "active": False,
           "components": [at(0.5, 1, (0, -290), (700, 44)), {"type": "Image", "color": "#00000088"},
                          {"type": "Slider", "fillRect": "@Canvas/ProximityBar/Fill", "interactable": False}],
           "children": [
               image("Fill", rect((0, 0), (1, 1)), "#ff3b30", fill="Horizontal"),
               # Notches cut the fill into ten segments: how close he is reads as a count,
               # whatever its colour looks like.
               *[image("Notch%d" % i, rect((i / 10, 0), (i / 10, 1), (0, 0), (6, 0)), "#000000aa")
                 for i in range(1, 10)],
               text("BarLabel", at(0.5, 0.5, (0, 50), (700, 50)), "GrandPa is coming!", 34, colour="#ffdddd"),
               # The danger sign: GrandPa lights one, two or three arrows as he closes in.
               {"name": "Danger", "components": [at(0, 0.5, (-100, 0), (150, 50))],
                "children": [image("Step%d" % (i + 1), at(0, 0.5, (25 + 50 * i, 0), (46, 46)), "#ffffff38",
                                   sprite="arrow") for i in range(3)]},
           ]}
    # "Bonk!" and a few stars over GrandPa's head for a moment after each hit.
    hit_pop = {"name": "HitPop", "active": False,
               "components": [at(0.5, 0.5, (0, 0), (360, 150)),
                              {"type": "UIWorldPop", "target": "@GrandPa/Head", "offset": [0, 0.5, 0],
                               "duration": 0.8, "rise": 90}],
               "children": [
                   image("StarL", at(0, 0.5, (30, 20), (60, 60)), "#ffd23f", sprite="star"),
                   image("StarR", at(1, 0.5, (-24, 36), (46, 46)), "#ffb347", sprite="star"),
                   image("StarTop", at(0.5, 1, (110, -8), (34, 34)), "#fff3a0", sprite="star"),
                   text("Bonk", full(), "Bonk!", 76, colour="#ffe14d"),
               ]}
    captions = caption_line((0, 330))
    damage = image("DamagePNG", full(), "#ff000055", active=False)
    fade = image("FadeInImage", full(), "#00000066", active=False)
    return {"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [1920, 1080]},
                                             {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1]}],
            "children": [*under, controls, *top, headphone_ui, message, tips, popup, bar, hit_pop, *over, *captions, damage, fade,
                         pause, fail, loading]}
