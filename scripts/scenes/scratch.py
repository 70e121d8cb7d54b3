"""The second interaction controller in the game scene: Pick_Throw_Manager on
the baby, its buttons in the HUD (pick/drop with its two icons, scratch, open
the chest, start the rat machine), the cat's paw in front of the camera, the
claw marks over the screen, the scratch sound and the puff that a scratched
object leaves behind (assets/prefabs/effects/scratch_puff.json)."""

import hud
import sounds

PUFF = "prefabs/effects/scratch_puff.json"
GM = "@GameManager:GameManager"
PTM = "@Player:Pick_Throw_Manager"
CONTROLS = "@Canvas/PlayerControls"

# PickAndThrow aims 5 m from the camera (its kReach). Both controllers aim
# from the same camera, so the same reach takes both as far past the baby:
# 2 m with the orbit camera 3 m back. The validator holds both to it.
PICK_RANGE = 5.0


def controller():
    return {
        "type": "Pick_Throw_Manager",
        # No granny: the one GrandPa on show is angered (the looks loader
        # shows one of several).
        "pickableLayer": ["Pickable", "Rat"],
        # Walls and furniture stop the aim, so nothing behind them lights a button.
        "interactionLayers": ["Default", "Ground", "Wall", "Pickable", "Rat", "GrandPa", "Machine"],
        "pickSprite": f"{CONTROLS}/PickDropButton/PickSprite",
        "throwSprite": f"{CONTROLS}/PickDropButton/ThrowSprite",
        "chestOpenBtn": f"{CONTROLS}/ChestOpenBtn",
        "RatMachineButton": f"{CONTROLS}/RatMachineButton",
        "catRightHand": "@MainCamera/CatRightHand",
        "scratchBtn": f"{CONTROLS}/ScratchButton",
        "scratchPNG": "@Canvas/ScratchPNG",
        "scratchParticleEffect": f"prefab:{PUFF}",
        "pickRange": PICK_RANGE,
        "holdPosition": "@./ArmR/Hand/HoldPoint",
        "pickDropButton": f"{CONTROLS}/PickDropButton",
        "objectiveManager": "@GameManager:ObjectiveManager",
        "scratchSound": sounds.effect("scratch"),
        "audioSource": "@.",
    }


def paw():
    """The cat's right paw, down in the lower right of the view while it scratches."""
    fur, pad, claw = "#f6b26b", "#f7b8c4", "#fbfbf4"
    parts = [
        {"name": "Forearm", "transform": {"position": [0.05, -0.08, -0.1], "rotation": [70, 0, 0],
                                          "scale": [0.09, 0.2, 0.09]},
         "components": [{"type": "MeshRenderer", "mesh": "capsule", "materials": [fur]}]},
        {"name": "Palm", "transform": {"scale": [0.15, 0.09, 0.13]},
         "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": [fur]}]},
        {"name": "Pad", "transform": {"position": [0, -0.01, 0.045], "scale": [0.07, 0.05, 0.03]},
         "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": [pad]}]},
    ]
    for i, x in enumerate((-0.05, -0.017, 0.017, 0.05)):
        parts.append({"name": f"Toe{i}", "transform": {"position": [x, 0.045, 0.035], "scale": [0.042, 0.05, 0.042]},
                      "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": [fur]}]})
        parts.append({"name": f"Claw{i}", "transform": {"position": [x, 0.085, 0.045], "rotation": [-20, 0, 0],
                                                          "scale": [0.012, 0.04, 0.012]},
                      "components": [{"type": "MeshRenderer", "mesh": "cone", "materials": [claw]}]})
    return {"name": "CatRightHand", "active": False,
            "transform": {"position": [0.24, -0.16, 0.5], "rotation": [-25, -20, 15], "scale": 0.75},
            "children": parts}


def buttons():
    """The controller's buttons, among the play controls (hidden with them
    while a weapon is out or GrandPa has the baby)."""
    at = hud.at
    # Its pick/drop button shows its own two icons; PickAndThrow's "Pick!"
    # button sits beside it, each with its own press.
    pick_drop = hud.button("PickDropButton", at(1, 0, (-530, 240), (150, 150)), "", [PTM + ".HandlePickDrop"],
                           colour="#2bb3a3", active=False)
    pick_drop["children"] = [
        hud.text("PickSprite", hud.full(), "Grab", 38, active=False),
        hud.text("ThrowSprite", hud.full(), "Drop", 38, active=False),
    ]
    # The scratch button feeds the "Scratch" input (as Q and the pad's east
    # button do); the controller reads the input, so the button has no click
    # of its own and one press scratches once.
    scratch = hud.button("ScratchButton", at(1, 0, (-340, 430), (150, 150)), "", [], colour="#e0703a", active=False,
                         extra=({"type": "OnScreenButton", "button": "Scratch"},))
    scratch["children"] = [hud.image("Claws", hud.rect((0.15, 0.15), (0.85, 0.85)), "#ffffff", sprite="claws")]
    chest = hud.button("ChestOpenBtn", at(1, 0, (-530, 430), (150, 150)), "Open", [GM + ".OpenChest"],
                       colour="#c9932e", active=False, size=36)
    # Its click is the rat machine's ReleaseRats, bound once the scene has a machine.
    rats = hud.button("RatMachineButton", at(1, 0, (-720, 240), (150, 150)), "Rats!", [], colour="#8e6bd6",
                      active=False, size=36)
    return [pick_drop, scratch, chest, rats]


def claw_marks():
    return hud.image("ScratchPNG", hud.at(0.5, 0.5, (60, 40), (520, 520)), "#ffffffe6", sprite="claws", active=False)


def puff_prefab():
    """A burst of fluff where something was scratched away."""
    return {"name": "ScratchPuff", "components": [
        {"type": "ParticleSystem", "look": "bang", "looping": False, "burstCount": 48, "rateOverTime": 0,
         "startSpeed": 1.8, "startLifetime": 0.7, "startSize": 0.12, "coneAngle": 90, "gravityModifier": 0.3,
         "collision": False, "startColor": "#fff1dc"}]}


def find_component(objects, type_name, path=""):
    """The scene path of the first object with a component of that type, or None."""
    for o in objects:
        here = f"{path}/{o['name']}" if path else o["name"]
        if any(c.get("type") == type_name for c in o.get("components", [])):
            return here
        found = find_component(o.get("children", []), type_name, here)
        if found:
            return found
    return None


def install(objects):
    """Puts the controller and its pieces into the game scene's objects."""
    by_name = {o["name"]: o for o in objects}
    ptm = controller()
    by_name["Player"]["components"].append(ptm)
    by_name["MainCamera"].setdefault("children", []).append(paw())
    canvas = by_name["Canvas"]
    controls = next(c for c in canvas["children"] if c["name"] == "PlayerControls")
    controls["children"].extend(buttons())
    # Until the house has a rat machine the button does nothing and no rat is put back.
    machine = find_component(objects, "RatMachine")
    if machine:
        ptm["ratMachine"] = f"@{machine}:RatMachine"
        rats = next(c for c in controls["children"] if c["name"] == "RatMachineButton")
        next(c for c in rats["components"] if c["type"] == "Button")["onClick"] = [f"@{machine}:RatMachine.ReleaseRats"]
    # Over the play view, under the panels that cover it.
    at = next(i for i, c in enumerate(canvas["children"]) if c["name"] == "PausePanel")
    canvas["children"].insert(at, claw_marks())


def outputs():
    return [(PUFF, puff_prefab())]
