"""The rat machine in the laundry (at floorplan.RAT_MACHINE_SPOT, where the
objective's guide arrow points), its rats waiting on its deck, and the
indicators over the HUD that follow each rat once it runs.

The machine sits on its own layer "Machine": the pick controller's aim sees
it (so the pick button starts it), the scratch controller's aim sees it as
the machine and never as a thing to scratch away."""

import os
import sys

import floorplan as fp
import hud
import sounds

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "models"))
import rat_models  # noqa: E402

MACHINE = "RatMachine"
MACHINE_MODEL = "models/rats/rat_machine.glb"
RAT_MODEL = "models/rats/rat.glb"
# Across the deck, in the machine's frame; the rats face out of its open front.
RAT_SPOTS = [(-0.36, 0.04), (0.0, -0.04), (0.36, 0.04)]
# Turned to face the laundry's door to the hall (north), so a kick sends the
# rats out across the room towards the baby.
MACHINE_YAW = 0
# Heavy enough that the machine's default kick (10) throws a rat at 4 m/s,
# a scurry across the room rather than a shot.
RAT_MASS = 2.5
INDICATORS = "Canvas/RatIndicators"


def _rat_name(i):
    return f"Rat{i}"


def machine():
    x, y, z = fp.RAT_MACHINE_SPOT
    hx, hy, hz = rat_models.CABINET
    deck = rat_models.DECK_HEIGHT
    back_y = deck + 0.28
    return {
        "name": MACHINE, "tag": "RatMachine", "layer": "Machine",
        "transform": {"position": [x, y, z], "rotation": [0, MACHINE_YAW, 0]},
        "components": [
            {"type": "BoxCollider", "size": [2 * hx, 2 * hy, 2 * hz], "center": [0, hy, 0]},
            {"type": "AudioSource", "spatialBlend": 1, "minDistance": 1.5, "maxDistance": 25,
             "rolloffMode": "inverse"},
            {"type": "RatMachine", "rats": [f"@Rats/{_rat_name(i)}" for i in range(len(RAT_SPOTS))],
             "indicators": [f"@{INDICATORS}/RatIndicator{i}:TargetIndicator" for i in range(len(RAT_SPOTS))],
             "objectiveManager": "@GameManager:ObjectiveManager", "audioSource": "@.",
             "releaseSound": sounds.effect("rats")},
        ],
        "children": [
            {"name": "Model", "components": [
                {"type": "MeshRenderer", "mesh": MACHINE_MODEL}, {"type": "Outline", "enabled": False}]},
            # The back board stops a rat kicked backwards and is aimed at like the cabinet.
            {"name": "Back", "tag": "RatMachine", "layer": "Machine",
             "transform": {"position": [0, back_y, -hz + 0.04]},
             "components": [{"type": "BoxCollider", "size": [2 * hx, 0.56, 0.08]}]},
        ],
    }


def rat(i):
    x, y, z = fp.RAT_MACHINE_SPOT
    dx, dz = RAT_SPOTS[i]
    return {
        # "Rat" in the name: the scratch controller shows no pick button for it.
        "name": _rat_name(i), "layer": "Rat",
        "transform": {"position": [x + dx, y + rat_models.DECK_HEIGHT + 0.005, z + dz], "rotation": [0, MACHINE_YAW, 0]},
        "components": [
            # Upright while it runs: a rat scurries nose first, it does not roll.
            {"type": "Rigidbody", "mass": RAT_MASS, "isKinematic": True, "drag": 0.4, "angularDrag": 1.5,
             "freezeRotation": True},
            {"type": "BoxCollider", "size": [0.17, 0.15, 0.34], "center": [0, 0.08, 0.03]},
            {"type": "MeshRenderer", "mesh": RAT_MODEL},
        ],
    }


def rats():
    return {"name": "Rats", "children": [rat(i) for i in range(len(RAT_SPOTS))]}


def indicator(i):
    """A red disc with the distance above it, over the rat while it is in
    view and at the screen's edge towards it when it is not."""
    return {"name": f"RatIndicator{i}", "active": False,
            "components": [hud.at(0.5, 0.5, (0, 0), (72, 72)),
                           {"type": "TargetIndicator", "target": f"@Rats/{_rat_name(i)}",
                            "distanceText": f"@{INDICATORS}/RatIndicator{i}/Tag/Distance", "margin": 80, "size": 64,
                            "color": "#e53935f2", "followOnScreen": True, "lift": 95}],
            # White on a dark tag over the disc: readable on pale floors and dark ones,
            # and the rat under the disc stays in view.
            "children": [hud.image("Tag", hud.at(0.5, 0.5, (0, 62), (110, 44)), "#1b1b2ccc", children=[
                hud.text("Distance", hud.full(), "", 30, colour="#ffffff")])]}


def indicators():
    return {"name": "RatIndicators", "components": [hud.full()],
            "children": [indicator(i) for i in range(len(RAT_SPOTS))]}


def install(objects):
    """Puts the machine, its rats and their indicators into the game scene;
    call it before the scratch controller is installed, which binds its
    rat-machine button to the machine it finds."""
    objects.extend([machine(), rats()])
    by_name = {o["name"]: o for o in objects}
    canvas = by_name["Canvas"]
    at = next(i for i, c in enumerate(canvas["children"]) if c["name"] == "PlayerControls")
    canvas["children"].insert(at, indicators())
    # The pick controller aims at the machine on its layer.
    for c in by_name["Player"]["components"]:
        if c["type"] == "PickAndThrow":
            c["pickableLayer"] = c["pickableLayer"] + ["Machine"]
