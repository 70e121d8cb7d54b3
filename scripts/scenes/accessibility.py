"""The settings panel's accessibility page: three tabs (keys, gamepad,
options) on one card, small enough to stay on screen at the largest UI
scale. The rows follow the game's action order (engine::InputAction), so a
row's button hands its action's number to AccessibilityPanel."""

from hud import at, button, full, image, panel, text

# engine::InputAction, in order, with the label its row shows.
ACTIONS = ["Forward", "Back", "Left", "Right", "Jump", "Pick", "Scratch", "WaterFire", "Run", "Pause"]
LABELS = {"Forward": "Crawl forward", "Back": "Crawl back", "Left": "Crawl left", "Right": "Crawl right",
          "Pick": "Pick / throw", "WaterFire": "Spray"}
KEY_ROWS = ["Forward", "Back", "Left", "Right", "Jump", "Pick", "Scratch", "WaterFire", "Run"]
PAD_ROWS = ["Jump", "Pick", "Scratch", "WaterFire", "Run", "Pause"]

CARD = (900, 540)
ROW_Y = [95, 37, -21, -79, -137]
NAME = "AccessibilityPanel"
TAB, SHOWN_TAB = "#3d4466", "#6c5fc7"


def _rows(root, prefix, page, actions, handler, per_column):
    me = f"{root}/{NAME}:AccessibilityPanel"
    out, labels = [], {}
    for i, action in enumerate(actions):
        x = -215 if i < per_column else 215
        y = ROW_Y[i % per_column]
        index = ACTIONS.index(action)
        name = f"{prefix}{action}"
        out.append(text(f"{name}Label", at(0.5, 0.5, (x - 112, y), (220, 50)), LABELS.get(action, action), 28,
                        align="MiddleRight"))
        out.append(button(name, at(0.5, 0.5, (x + 100, y), (180, 50)), "-",
                          [{"target": me, "handler": handler, "arg": index}], colour="#4aa3df", size=28))
        labels[action] = f"{root}/{NAME}/{page}/{name}/Label"
    return out, labels


def panel_objects(root="@Canvas"):
    """The panel (inactive) with its AccessibilityPanel component; `root` is
    the path of the object it goes under."""
    me = f"{root}/{NAME}:AccessibilityPanel"
    key_rows, key_labels = _rows(root, "Key", "KeysPage", KEY_ROWS, "BindKey", 5)
    pad_rows, pad_labels = _rows(root, "Pad", "PadPage", PAD_ROWS, "BindPad", 3)
    pad_rows.append(text("PadNote", at(0.5, 0.5, (0, -100), (860, 80)),
                         "The left stick crawls, the right stick looks, the right trigger also sprays and "
                         "the D-pad moves between menu buttons.", 26, colour="#c8d0ee"))

    def option(name, y, handler):
        return button(name, at(0.5, 0.5, (0, y), (560, 50)), "-", [f"{me}.{handler}"], colour="#6c5fc7", size=28)

    options = [
        option("RunMode", ROW_Y[0], "ToggleRunMode"),
        button("ScaleDown", at(0.5, 0.5, (-230, ROW_Y[1]), (80, 50)), "-", [f"{me}.UiScaleDown"],
               colour="#6c5fc7", size=34),
        text("UiScale", at(0.5, 0.5, (0, ROW_Y[1]), (360, 50)), "UI scale", 28),
        button("ScaleUp", at(0.5, 0.5, (230, ROW_Y[1]), (80, 50)), "+", [f"{me}.UiScaleUp"],
               colour="#6c5fc7", size=34),
        option("ColourSafe", ROW_Y[2], "ToggleColourSafe"),
        option("Captions", ROW_Y[3], "ToggleCaptions"),
        option("Flashes", ROW_Y[4], "ToggleFlashes"),
    ]

    def page(name, children, active):
        return {"name": name, "active": active, "components": [full()], "children": children}

    def tab(name, x, label, index):
        return button(name, at(0.5, 1, (x, -108), (230, 54)), label,
                      [{"target": me, "handler": "ShowPage", "arg": index}], colour=TAB, size=30)

    dim = image("Dim", {"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "anchoredPosition": [0, 0],
                        "sizeDelta": [8000, 8000], "pivot": [0.5, 0.5]}, "#0b0d1873")
    card = image("Card", full(), "#2b2f45ff", sprite="rounded")
    p = panel(NAME, at(0.5, 0.5, (0, 0), CARD), "#00000000", [
        dim, card,
        text("Title", at(0.5, 1, (0, -45), (800, 70)), "Accessibility", 50, colour="#ffd24d"),
        tab("KeysTab", -250, "Keys", 0), tab("PadTab", 0, "Gamepad", 1), tab("OptionsTab", 250, "Options", 2),
        page("KeysPage", key_rows, True), page("PadPage", pad_rows, False), page("OptionsPage", options, False),
        text("Message", at(0.5, 0.5, (0, -182), (880, 36)), "", 26, colour="#ffe7a8"),
        button("Reset", at(0.5, 0, (-150, 42), (280, 56)), "Reset controls", [f"{me}.ResetControls"],
               colour="#c0504d", size=28),
        button("Back", at(0.5, 0, (150, 42), (280, 56)), "Back", [f"{me}.Back"], colour="#4aa3df", size=30),
    ], active=False)
    opt = f"{root}/{NAME}/OptionsPage"
    here = f"{root}/{NAME}"
    p["components"] += [{"type": "SetActiveSwitch"}, {
        "type": "AccessibilityPanel",
        "pages": [f"{here}/KeysPage", f"{here}/PadPage", f"{here}/OptionsPage"],
        "tabs": [f"{here}/KeysTab", f"{here}/PadTab", f"{here}/OptionsTab"],
        "tabColour": TAB, "shownTabColour": SHOWN_TAB,
        "keyLabels": [key_labels[a] for a in KEY_ROWS],
        "padLabels": [pad_labels[a] for a in PAD_ROWS],
        "runModeLabel": f"{opt}/RunMode/Label", "uiScaleLabel": f"{opt}/UiScale",
        "colourSafeLabel": f"{opt}/ColourSafe/Label", "captionsLabel": f"{opt}/Captions/Label",
        "flashesLabel": f"{opt}/Flashes/Label", "message": f"{here}/Message"}]
    return p


def open_button(at_rect, root="@Canvas"):
    """The settings (or pause) panel's way in."""
    return button("Accessibility", at_rect, "Accessibility", [f"{root}/{NAME}:SetActiveSwitch.show"],
                  colour="#6c5fc7", size=36)
