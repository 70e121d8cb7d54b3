"""The HUD's objective pieces: the objective banner (level, sentence,
counter, progress bar) with its hide and show buttons, the key counter, the
level-complete panel, the keys that fly from it to the counter, and the
chests' reward panel. Reference pixels of the 1920x1080 canvas, y up (see
hud.py). The texts shown before the objective manager writes them are what
level 1 starts with."""

from hud import at, button, full, image, panel, rect, text

OM = "@GameManager:ObjectiveManager"
GOLD = "#ffd23f"

# Where the pieces sit: the banner down the right under the key counter and
# the pause button, clear of the tips and the proximity bar in the middle.
BANNER = dict(pos=(-330, -275), size=(560, 220))


def key_counter():
    return {"name": "KeyCounter", "components": [at(1, 1, (-275, -80), (190, 96)),
                                                 {"type": "Image", "color": "#2b2f45cc", "sprite": "rounded"}],
            "children": [
                image("KeyIcon", at(0, 0.5, (52, 0), (78, 78)), GOLD, sprite="key"),
                text("KeyText", at(1, 0.5, (-48, 0), (90, 80)), "0", 54, align="MiddleCenter"),
            ]}


def objective_banner(first_sentence, first_count):
    bar = {"name": "ProgressSlider",
           "components": [at(0.5, 0, (0, 30), (500, 20)), {"type": "Image", "color": "#ffffff30"},
                          {"type": "Slider", "fillRect": "@Canvas/ObjectiveBG/ProgressSlider/Fill",
                           "interactable": False, "value": 0}],
           "children": [image("Fill", rect((0, 0), (1, 1)), "#7bc67b", fill="Horizontal")]}
    banner = panel("ObjectiveBG", at(1, 1, BANNER["pos"], BANNER["size"]), "#1f2a44dd", [
        text("LevelText", at(0, 1, (120, -34), (200, 50)), "Level 1", 36, colour=GOLD, align="MiddleLeft"),
        text("CounterText", at(1, 1, (-130, -34), (110, 50)), f"1/{first_count}", 34, align="MiddleRight"),
        button("HideButton", at(1, 1, (-38, -36), (52, 52)), "x",
               [{"target": OM, "handler": "ObjectiveTextToggle", "arg": False}], colour="#3d4a66", size=30),
        {"name": "ObjectiveText", "components": [
            at(0.5, 0.5, (0, -4), (510, 96)),
            {"type": "Text", "text": first_sentence, "fontSize": 32, "color": "#ffffff", "alignment": "MiddleCenter",
             "wrap": True}]},
        bar,
    ])
    # Brings the banner back once hidden: in the top row, left of the key counter.
    show = button("ObjectiveButton", at(1, 1, (-445, -80), (110, 110)), "Goal",
                  [{"target": OM, "handler": "ObjectiveTextToggle", "arg": True}], colour="#3d4a66", size=30)
    return [show, banner]


def level_complete_panel():
    card = panel("Card", at(0.5, 0.5, (0, 0), (740, 540)), "#2b2f45f0", [
        text("Title", at(0.5, 1, (0, -80), (700, 110)), "Level Complete!", 80, colour=GOLD),
        text("RewardText", at(0.5, 0.5, (0, 70), (700, 80)), "", 42),
        {"name": "KeysRow", "components": [at(0.5, 0.5, (0, -40), (300, 110))], "children": [
            image("KeyIcon", at(0.5, 0.5, (-60, 0), (100, 100)), GOLD, sprite="key"),
            text("KeysCount", at(0.5, 0.5, (60, 0), (120, 100)), "", 72, colour=GOLD),
        ]},
        button("NextButton", at(0.5, 0, (0, 90), (380, 110)), "Next Level", [OM + ".NextLevel"], colour="#7bc67b",
               size=44),
    ])
    # A light veil over the play, so the confetti still shows around the card.
    return panel("LevelCompletePanel", full(), "#00000040", [card], active=False)


def key_attractor():
    """The keys fly from the panel's key row to the counter; the objective
    manager sets their number to the level's reward."""
    return {"name": "KeyAttractor", "active": False,
            "components": [at(0.5, 0.5, (0, -40), (100, 100)),
                           {"type": "UIParticleBurst", "count": 0, "color": GOLD, "duration": 1.6,
                            "target": "@Canvas/KeyCounter/KeyIcon", "sprite": "key", "size": 70}]}


def reward_panel():
    """Shared by both chests: the chest that opens fills it and binds its
    Collect button to itself. It stands right of the middle, so the chest the
    baby looks at stays in view with its lid up."""
    return panel("ChestRewardPanel", at(0.5, 0.5, (470, 0), (620, 520)), "#2b2f45f0", [
        text("Title", at(0.5, 1, (0, -56), (580, 80)), "Treasure!", 60, colour=GOLD),
        image("RewardDisc", at(0.5, 0.5, (0, 40), (200, 200)), GOLD, sprite="circle", children=[
            image("RewardImage", at(0.5, 0.5, (0, 0), (130, 130)), "#2b2f45", sprite="star")]),
        text("RewardText", at(0.5, 0, (0, 165), (580, 70)), "", 42),
        button("CollectButton", at(0.5, 0, (0, 75), (300, 96)), "Collect", [], colour="#7bc67b", size=40),
    ], active=False)


def non_clickable_image():
    # Lies under every control: with the tablet open it keeps taps on the
    # scene from reaching the play.
    return image("NonClickableImage", full(), "#00000000", active=False)


def pieces(first_sentence, first_count):
    """The widgets in drawing order, and the ones to draw over everything."""
    under = [non_clickable_image()]
    over = [key_counter(), *objective_banner(first_sentence, first_count), reward_panel(),
            level_complete_panel(), key_attractor()]
    return under, over
