#!/usr/bin/env python3
"""Writes the two character prefabs and their clips:

  assets/prefabs/characters/baby.json      the baby (the player's model)
  assets/prefabs/characters/grandpa.json   GrandPa's model
  assets/anim/baby/*.json                  the baby's clips (controller untouched)
  assets/anim/grandpa/*.json               GrandPa's clips (controller untouched)

Run from anywhere: python3 scripts/characters/gen_characters.py [--check]
(--check only verifies the files on disk match what it would write).

Each character is authored here as a tree of parts with shapes on them
(baby_parts, grandpa_parts). The shapes become one skinned mesh a character,
assets/models/characters/<name>.glb, written by scripts/models/gen_models.py
through models() and skins.py; the prefab keeps the parts without their
shapes (pivots, hold points, the sub-joints the clips key) and a
ModelInstance that adopts them as the skin's joints, so the clips move the
parts by path and the skin follows.

Both rigs are siblings under the model root (Body, Head, ArmL, ArmR, LegL,
LegR), as the Animator's tracks expect. Because Head and the limbs are not
children of Body, every clip keys all six parts' positions as well as their
rotations: the generator places each part on its joint with Body for every key
(rig.Rig.solve), so the body can lean, bob and sit without leaving the head
or the arms behind, and no channel keeps a value an earlier state left.

Pivots (the parts and the joints below them) have unit scale and the identity
rotation at rest, so a joint's inverse bind is its rest position alone; shapes
are leaf children that carry the scale, so nothing that is parented to a hold
point inherits a squashed sphere's scale.
"""

import json
import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import rig  # noqa: E402
from rig import mesh, node, segment, v_add, v_norm, v_scale, wave, smooth  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")
PARTS = ["Body", "Head", "ArmL", "ArmR", "LegL", "LegR"]

# =========================================================== the baby
#
# Model space: origin on the floor under the middle of the belly, +Z is where
# the baby faces. Crawling on hands and knees: torso centre 0.27 m up, head top
# 0.50 m, from the soles (z -0.36) to the face (z +0.37).

B_SKIN = "#FFD3B5"
B_SKIN_DARK = "#F4B996"
B_ONESIE = "#7CC6F0"
B_ONESIE_DARK = "#4FA3D8"
B_DOTS = "#FFE45C"
B_NAPPY = "#FBFBF6"
B_TAB = "#FF9ECF"
B_HAIR = "#B0703A"
B_CHEEK = "#FF8F9E"
B_EYE = "#2A1A12"
B_WHITE = "#FFFFFF"
B_DUMMY = "#FF5FA2"
B_DUMMY_RING = "#FFD23F"
# the curl of hair the model draws apart, so a look can take it off
BABY_TUFT = ("Tuft", "TuftCurl", "TuftBack")

BABY_REST = {
    "Body": (0.0, 0.27, 0.0),
    "Head": (0.0, 0.30, 0.17),   # the neck
    "ArmL": (-0.115, 0.29, 0.13),  # shoulders
    "ArmR": (0.115, 0.29, 0.13),
    "LegL": (-0.085, 0.22, -0.15),  # hips
    "LegR": (0.085, 0.22, -0.15),
}
BABY_SKULL = (0.0, 0.07, 0.075)  # skull centre, Head space
BABY_SKULL_R = 0.14
BABY_ARM = 0.245  # shoulder to the hand's centre
BABY_HAND = (0.0, -BABY_ARM, 0.015)


def on_skull(direction, depth=0.0):
    """A point on the baby's skull surface along `direction` (Head space)."""
    return v_add(BABY_SKULL, v_scale(v_norm(direction), BABY_SKULL_R + depth))


def baby_head():
    kids = [
        mesh("Neck", "sphere", B_SKIN, (0, 0.0, -0.005), (0.12, 0.1, 0.12)),
        mesh("Skull", "sphere", B_SKIN, BABY_SKULL, (0.29, 0.28, 0.28)),
        mesh("Chin", "sphere", B_SKIN, v_add(BABY_SKULL, (0, -0.06, 0.05)), (0.2, 0.15, 0.17)),
        mesh("Nose", "sphere", B_SKIN_DARK, on_skull((0, -0.12, 1), 0.0), 0.032),
    ]
    for side, s in (("L", -1), ("R", 1)):
        kids += [
            mesh("Ear" + side, "sphere", B_SKIN_DARK, v_add(BABY_SKULL, (s * 0.138, -0.005, -0.01)),
                 (0.035, 0.06, 0.05)),
            mesh("Eye" + side, "sphere", B_WHITE, on_skull((s * 0.36, 0.1, 0.93), -0.012), (0.05, 0.055, 0.04)),
            mesh("Pupil" + side, "sphere", B_EYE, on_skull((s * 0.35, 0.1, 0.93), 0.006), (0.034, 0.038, 0.02)),
            mesh("Glint" + side, "sphere", B_WHITE, on_skull((s * 0.32, 0.15, 0.93), 0.016), 0.01,
                 shadows=False),
            mesh("Cheek" + side, "sphere", B_CHEEK, on_skull((s * 0.62, -0.32, 0.72), -0.008),
                 (0.06, 0.042, 0.04)),
        ]
    mouth = on_skull((0, -0.42, 0.9), 0.0)
    kids += [
        # the dummy: a shield over the mouth, a knob and an upright ring
        mesh("DummyShield", "cylinder", B_DUMMY, mouth, (0.075, 0.007, 0.052), rot=(90, 0, 0)),
        mesh("DummyKnob", "sphere", B_DUMMY, v_add(mouth, (0, 0, 0.014)), 0.026),
        mesh("DummyRing", "cylinder", B_DUMMY_RING, v_add(mouth, (0, -0.004, 0.03)), (0.045, 0.006, 0.045),
             rot=(0, 0, 90)),
        # a curl of hair on top, swept forward
        mesh("Tuft", "capsule", B_HAIR, on_skull((0, 1, 0.12), 0.012), (0.028, 0.035, 0.028), rot=(35, 0, 0)),
        mesh("TuftCurl", "capsule", B_HAIR, on_skull((0.04, 1, 0.3), 0.018), (0.022, 0.028, 0.022),
             rot=(80, 0, -20)),
        mesh("TuftBack", "capsule", B_HAIR, on_skull((-0.05, 1, -0.1), 0.008), (0.024, 0.03, 0.024),
             rot=(-25, 0, 20)),
        node("HeadTop", on_skull((0, 1, 0), 0.015), children=[node("HeadPhonePos")]),
    ]
    return node("Head", BABY_REST["Head"], children=kids)


def baby_arm(side, s):
    hand_mesh = mesh("HandMesh" if side == "R" else "Hand" + side + "Mesh", "sphere", B_SKIN, (0, 0, 0),
                     (0.075, 0.062, 0.085))
    if side == "R":
        # the hold point for picked objects: just in front of the palm
        hand = node("Hand", BABY_HAND, children=[hand_mesh, node("HoldPoint", (0, 0.01, 0.045))])
    else:
        hand = node("HandL", BABY_HAND, children=[hand_mesh])
    return node("Arm" + side, BABY_REST["Arm" + side], children=[
        mesh("Sleeve", "capsule", B_ONESIE, (s * 0.005, -0.05, 0), (0.09, 0.07, 0.09)),
        mesh("Forearm", "capsule", B_SKIN, (0, -0.15, 0.005), (0.072, 0.085, 0.072)),
        hand,
    ])


def baby_leg(side, s):
    knee = (0, -0.175, 0.01)
    foot = (s * 0.01, -0.165, -0.165)
    return node("Leg" + side, BABY_REST["Leg" + side], children=[
        segment("Thigh", "capsule", B_SKIN, (0, 0, 0), knee, 0.1),
        mesh("Knee", "sphere", B_SKIN, knee, 0.095),
        segment("Shin", "capsule", B_SKIN, knee, v_add(foot, (0, -0.01, 0.03)), 0.082),
        mesh("Foot", "sphere", B_SKIN, foot, (0.07, 0.075, 0.095), rot=(-25, 0, 0)),
        mesh("Heel", "sphere", B_SKIN_DARK, v_add(foot, (0, 0.025, -0.025)), 0.045),
    ])


def baby_body():
    kids = [
        mesh("Torso", "sphere", B_ONESIE, (0, 0.0, 0.02), (0.30, 0.25, 0.40)),
        mesh("Chest", "sphere", B_ONESIE, (0, 0.01, 0.12), (0.27, 0.24, 0.2)),
        mesh("Belly", "sphere", B_ONESIE, (0, -0.035, 0.03), (0.27, 0.22, 0.32)),
        mesh("Collar", "cylinder", B_ONESIE_DARK, (0, 0.04, 0.185), (0.15, 0.012, 0.12), rot=(65, 0, 0)),
        # the nappy: a puffy white bottom with coloured tabs
        mesh("Nappy", "sphere", B_NAPPY, (0, -0.005, -0.155), (0.3, 0.255, 0.24)),
        mesh("NappyPuff", "sphere", B_NAPPY, (0, -0.05, -0.11), (0.26, 0.18, 0.22)),
        mesh("NappyTabL", "cube", B_TAB, (-0.146, 0.04, -0.11), (0.02, 0.045, 0.06)),
        mesh("NappyTabR", "cube", B_TAB, (0.146, 0.04, -0.11), (0.02, 0.045, 0.06)),
    ]
    # polka dots on the back of the onesie
    for i, (x, z) in enumerate([(-0.06, 0.1), (0.05, 0.04), (-0.02, -0.02), (0.07, 0.14), (-0.08, 0.03)]):
        y = 0.125 * math.sqrt(max(0.0, 1 - (x / 0.15) ** 2 - ((z - 0.02) / 0.2) ** 2))
        kids.append(mesh("Dot%d" % (i + 1), "sphere", B_DOTS, (x, y, z), (0.035, 0.012, 0.035)))
    return node("Body", BABY_REST["Body"], children=kids)


def baby_parts():
    """The baby as parts with their shapes: what the model is made of."""
    return node("BabyModel", components=[{"type": "Animator", "controller": "anim/baby/baby.controller.json"}],
                children=[baby_body(), baby_head(), baby_arm("L", -1), baby_arm("R", 1), baby_leg("L", -1),
                          baby_leg("R", 1)])


BABY_JOINTS = PARTS
BABY_BENDS = {"Head": ("Body", 0.07)}


def baby_prefab():
    out = as_model(baby_parts(), "models/characters/baby.glb")
    # The model's mesh nodes as named parts, so the looks can reach them: the
    # skin's material (its first slot) and the tuft's object.
    model = "models/characters/baby.glb#"
    out["children"] += [node(n, components=[{"type": "MeshRenderer", "mesh": model + n}])
                        for n in ("BabySkin", "BabyTuft")]
    return out


# ------------------------------------------------------------- baby clips

BABY_RIG = rig.Rig(BABY_REST, follows=["Head", "ArmL", "ArmR", "LegL", "LegR"])
CARRY_ARM = (-162, 0, 32)  # ArmR held up with the picked object, clear of the head


def P(**parts):
    """A pose: P(Body=dict(rot=..., pos=...), ArmR=dict(rot=...))."""
    return parts


def crawl(phase, arm, leg, bob, roll, yaw, head_nod, carry=False):
    """One crawl cycle: diagonal pairs (left arm with right leg) move together."""
    a = wave(phase)  # the left arm's swing: forward while it rises
    pose = P(
        Body=dict(pos=(0, bob * math.cos(4 * math.pi * phase) - bob, 0),
                  rot=(1.5 * math.cos(4 * math.pi * phase), yaw * a, roll * a + (4 if carry else 0))),
        Head=dict(rot=(-head_nod * math.cos(4 * math.pi * phase) - 4, -0.6 * yaw * a, -0.7 * roll * a)),
        ArmL=dict(rot=(-arm * a, 0, -4 + 3 * max(0.0, math.cos(2 * math.pi * phase)))),
        ArmR=dict(rot=(arm * a, 0, 4 - 3 * max(0.0, -math.cos(2 * math.pi * phase)))),
        LegL=dict(rot=(leg * a, 0, -3)),
        LegR=dict(rot=(-leg * a, 0, 3)),
    )
    if carry:
        pose["ArmR"] = dict(rot=(CARRY_ARM[0] + 5 * wave(phase, 0.25, 2), 0, CARRY_ARM[2]))
        # three limbs: the left arm reaches further and the body rolls onto it
        pose["ArmL"] = dict(rot=(-arm * 1.2 * a, 0, -8))
    return pose


def baby_idle(carry):
    def at(t, phase):
        breath = math.sin(2 * math.pi * phase * 2)
        look = math.sin(2 * math.pi * phase)
        pose = P(
            Body=dict(pos=(0, 0.006 * breath, 0), rot=(-1.2 * breath, 2 * look, 0)),
            Head=dict(rot=(-6 - 3 * math.sin(2 * math.pi * phase * 2 + 1), 22 * look, 7 * math.sin(2 * math.pi * phase + 0.8))),
            ArmL=dict(rot=(0, 0, -3)),
            ArmR=dict(rot=(0, 0, 3)),
            LegL=dict(rot=(2 * breath, 0, -3)),
            LegR=dict(rot=(2 * breath, 0, 3)),
        )
        if carry:
            pose["ArmR"] = dict(rot=(CARRY_ARM[0] + 4 * math.sin(2 * math.pi * phase * 2), 6 * look, CARRY_ARM[2]))
            pose["ArmL"] = dict(rot=(-3, 0, -7))
            pose["Body"]["rot"] = (-1.2 * breath, 2 * look, 4)
        else:
            # a happy little hand pat now and then
            pat = max(0.0, math.sin(2 * math.pi * phase * 2 - 0.5)) ** 3
            pose["ArmR"] = dict(rot=(-18 * pat, 0, 3))
        return pose
    return at


def baby_jump():
    keys = [
        (0.0, P()),
        (0.08, P(Body=dict(pos=(0, -0.045, -0.01), rot=(8, 0, 0)), Head=dict(rot=(-12, 0, 0)),
                 ArmL=dict(rot=(12, 0, -6)), ArmR=dict(rot=(12, 0, 6)), LegL=dict(rot=(-10, 0, -4)),
                 LegR=dict(rot=(-10, 0, 4)))),
        (0.22, P(Body=dict(pos=(0, 0.03, 0.02), rot=(-14, 0, 0)), Head=dict(rot=(-10, 0, 0)),
                 ArmL=dict(rot=(-80, 0, -18)), ArmR=dict(rot=(-80, 0, 18)), LegL=dict(rot=(40, 0, -8)),
                 LegR=dict(rot=(40, 0, 8)))),
        (0.5, P(Body=dict(pos=(0, 0.02, 0.0), rot=(-8, 0, 0)), Head=dict(rot=(-8, 0, 0)),
                ArmL=dict(rot=(-60, 0, -30)), ArmR=dict(rot=(-60, 0, 30)), LegL=dict(rot=(25, 0, -10)),
                LegR=dict(rot=(25, 0, 10)))),
    ]
    return lambda t, phase: rig.keyed(keys, t)


FALL_BASE = P(Body=dict(pos=(0, 0.02, 0), rot=(-8, 0, 0)), Head=dict(rot=(-10, 0, 0)))


def baby_fall(t, phase):
    w = wave(phase)
    w2 = wave(phase, 0.25)
    return P(
        Body=dict(pos=(0, 0.02, 0), rot=(-8 + 2 * w2, 0, 3 * w)),
        Head=dict(rot=(-12 + 4 * wave(phase, 0, 2), 0, -4 * w)),
        ArmL=dict(rot=(-65 + 15 * w, 0, -38 + 12 * w2)),
        ArmR=dict(rot=(-65 - 15 * w, 0, 38 + 12 * w2)),
        LegL=dict(rot=(22 + 12 * w, 0, -10)),
        LegR=dict(rot=(22 - 12 * w, 0, 10)),
    )


def baby_land():
    keys = [
        (0.0, baby_fall(0, 0)),
        (0.07, P(Body=dict(pos=(0, -0.06, 0.01), rot=(6, 0, 0)), Head=dict(rot=(8, 0, 0)),
                 ArmL=dict(rot=(-8, 0, -16)), ArmR=dict(rot=(-8, 0, 16)), LegL=dict(rot=(-8, 0, -8)),
                 LegR=dict(rot=(-8, 0, 8)))),
        (0.2, P(Body=dict(pos=(0, 0.012, 0), rot=(-3, 0, 0)), Head=dict(rot=(-8, 0, 0)),
                ArmL=dict(rot=(2, 0, -4)), ArmR=dict(rot=(2, 0, 4)))),
        (0.4, P()),
    ]
    return lambda t, phase: rig.keyed(keys, t)


def baby_throw():
    keys = [
        (0.0, P(ArmR=dict(rot=CARRY_ARM), Body=dict(rot=(0, 0, 4)))),
        # wind-up: the arm goes back over the head, the right shoulder back, the head up
        (0.24, P(Body=dict(pos=(0, 0.02, -0.02), rot=(-12, 22, 2)), Head=dict(rot=(-14, -14, 0)),
                 ArmR=dict(rot=(-200, 0, 14)), ArmL=dict(rot=(-6, 0, -8)))),
        # the release, at the event: the hand passes in front of the face
        (0.35, P(Body=dict(pos=(0, 0.0, 0.03), rot=(6, -10, 0)), Head=dict(rot=(-4, 4, 0)),
                 ArmR=dict(rot=(-95, 0, 6)), ArmL=dict(rot=(-4, 0, -6)))),
        (0.5, P(Body=dict(pos=(0, -0.01, 0.035), rot=(9, -16, -2)), Head=dict(rot=(2, 8, 0)),
                ArmR=dict(rot=(-30, 0, 2)), ArmL=dict(rot=(-2, 0, -4)))),
        (0.8, P()),
    ]
    return lambda t, phase: rig.keyed(keys, t)


def baby_clips():
    out = []

    def add(name, length, loop, fn, samples, comment, events=None, extra=()):
        out.append(rig.clip(BABY_RIG, name, length, loop, fn, samples, comment, events, extra))

    add("crawl_idle1", 2.0, True, baby_idle(False), 32,
        "On all fours: breathing, looking round, a little hand pat.")
    add("crawl_walk", 1.0, True,
        lambda t, p: crawl(p, arm=22, leg=16, bob=0.012, roll=4, yaw=3, head_nod=3), 16,
        "Crawl: diagonal pairs swing together, the body sways and bobs twice a step.")
    add("crawl_run", 0.6, True,
        lambda t, p: crawl(p, arm=36, leg=28, bob=0.025, roll=7, yaw=5, head_nod=6), 16,
        "Fast crawl: bigger swings, more bounce.")
    add("carry_idle", 2.0, True, baby_idle(True), 32,
        "Holding something up in the right hand (the hold point follows it) while idle.")
    add("carry_walk", 1.0, True,
        lambda t, p: crawl(p, arm=24, leg=16, bob=0.012, roll=5, yaw=3, head_nod=3, carry=True), 16,
        "Crawl on three limbs, the right hand held up with the picked object.")
    add("carry_run", 0.6, True,
        lambda t, p: crawl(p, arm=34, leg=26, bob=0.022, roll=7, yaw=5, head_nod=5, carry=True), 16,
        "Fast crawl on three limbs, the right hand held up.")
    add("jump", 0.5, False, baby_jump(), 15, "Crouch, then spring up with the arms reaching forward.",
        extra=(0.08, 0.22))
    add("fall", 0.6, True, baby_fall, 16, "In the air: arms flail, legs kick.")
    add("land", 0.4, False, baby_land(), 12, "Squash on touching down, then back to all fours.", extra=(0.07, 0.2))
    add("throw", 0.8, False, baby_throw(), 24,
        "Overhand throw from the carry pose; ThrowObject fires at the release, 0.35 s in.",
        events=[{"time": 0.35, "function": "ThrowObject"}], extra=(0.24, 0.35, 0.5))
    return out


# =========================================================== GrandPa
#
# Model space: origin on the floor between the slippers, facing +Z. 1.75 m to
# the top of the head standing, with a stoop of 12 degrees from the hips.

G_SKIN = "#E8B593"
G_SKIN_RUDDY = "#D98872"
G_HAIR = "#F3F3EE"
G_GLASSES = "#1B1B1B"
G_EYE = "#1E1A18"
G_CARDIGAN = "#6E7A36"
G_CARDIGAN_RIB = "#56602A"
G_BUTTON = "#4A2E1A"
G_SHIRT = "#DCE8F2"
G_SUSPENDER = "#A82828"
G_TROUSERS = "#5A524A"
G_TROUSERS_DARK = "#47403A"
G_SOCK = "#8C8C8C"
G_SLIPPER = "#6B2233"
G_SLIPPER_TRIM = "#E9DCC4"
G_CANE = "#5C3A1E"
G_CANE_TIP = "#222222"
# The mark's looks: unlit materials of assets/materials.json, so that they read
# flat and bright in any light: a red vein (#E0201B), an orange "!!" (#FF8C00),
# a yellow bolt (#FFE94A) with pale blue sparks (#7FE8FF).
G_ANGER = "mark_angry"
G_CHASE = "mark_chase"
G_SHOCK = "mark_shock"
G_SPARK = "mark_spark"
G_WHITE = "#FFFFFF"

G_HIP_Y = 0.85
G_STOOP = 16.0  # degrees the upper body leans forward from the hips at rest
G_SPINE = (0.0, 0.05, 0.0)  # the stooped chest's pivot, Body space


def g_spine_point(p):
    """A point of the stooped chest (Spine space) in Body space."""
    return v_add(G_SPINE, rig.q_rot(rig.q_euler((G_STOOP, 0, 0)), p))


G_BODY = (0.0, G_HIP_Y, 0.0)
GRANDPA_REST = {
    "Body": G_BODY,
    "Head": v_add(G_BODY, g_spine_point((0, 0.57, 0.05))),
    "ArmL": v_add(G_BODY, g_spine_point((-0.215, 0.5, -0.01))),
    "ArmR": v_add(G_BODY, g_spine_point((0.215, 0.5, -0.01))),
    "LegL": v_add(G_BODY, (-0.105, -0.03, 0.0)),
    "LegR": v_add(G_BODY, (0.105, -0.03, 0.0)),
}
G_UPPER_ARM = 0.30
G_FOREARM = 0.31  # elbow to the hand's pivot
G_THIGH = 0.42
G_SHIN = 0.40  # knee to the slipper's centre
G_SKULL = (0.0, 0.135, 0.02)  # Head/Face space
G_HEAD_SCALE = 1.1
G_CANE_LEN = 0.74
CANE = "ArmR/HandR/Cane"
GRANDPA_SUBPARTS = ["ArmL/ElbowL", "ArmR/ElbowR", "LegL/KneeL", "LegR/KneeR", CANE]
G_HAND_REST = (0.0, -G_UPPER_ARM - G_FOREARM, 0.0)  # Arm space, elbow straight


def g_hand(side):
    """The hand is a child of the arm (the hand rigs and the scene reach it as
    ArmL/HandL), so the clips carry it round the elbow."""
    def place(pose):
        q = rig.q_euler(pose.get("Arm%s/Elbow%s" % (side, side), {}).get("rot", (0, 0, 0)))
        return (v_add((0, -G_UPPER_ARM, 0), rig.q_rot(q, (0, -G_FOREARM, 0))), q)
    return place


def g_head():
    c = G_SKULL
    kids = [
        mesh("Skull", "sphere", G_SKIN, c, (0.21, 0.245, 0.23)),
        mesh("Jowls", "sphere", G_SKIN, v_add(c, (0, -0.06, 0.025)), (0.185, 0.13, 0.18)),
        mesh("Chin", "sphere", G_SKIN, v_add(c, (0, -0.1, 0.06)), (0.08, 0.05, 0.06)),
        mesh("HairBack", "sphere", G_HAIR, v_add(c, (0, -0.02, -0.092)), (0.19, 0.1, 0.07)),
        mesh("NoseBridge", "sphere", G_SKIN_RUDDY, v_add(c, (0, -0.005, 0.118)), (0.04, 0.07, 0.05)),
        mesh("Nose", "sphere", G_SKIN_RUDDY, v_add(c, (0, -0.03, 0.132)), (0.058, 0.055, 0.058)),
        mesh("Moustache", "sphere", G_HAIR, v_add(c, (0, -0.058, 0.115)), (0.06, 0.035, 0.04)),
        mesh("Mouth", "cube", "#7A3B35", v_add(c, (0, -0.083, 0.108)), (0.035, 0.008, 0.01)),
        mesh("GlassesBridge", "cube", G_GLASSES, v_add(c, (0, 0.028, 0.128)), (0.03, 0.006, 0.006)),
    ]
    for side, s in (("L", -1), ("R", 1)):
        eye = v_add(c, (s * 0.043, 0.022, 0.1))
        lens = v_add(c, (s * 0.045, 0.022, 0.124))
        kids += [
            mesh("Ear" + side, "sphere", G_SKIN, v_add(c, (s * 0.104, 0.0, 0.0)), (0.035, 0.072, 0.05)),
            mesh("Hair" + side, "sphere", G_HAIR, v_add(c, (s * 0.098, 0.01, -0.035)), (0.065, 0.1, 0.15)),
            mesh("HairTuft" + side, "sphere", G_HAIR, v_add(c, (s * 0.122, 0.045, -0.015)), (0.06, 0.05, 0.065)),
            mesh("Eye" + side, "sphere", G_WHITE, eye, (0.034, 0.02, 0.02)),
            mesh("Pupil" + side, "sphere", G_EYE, v_add(eye, (0, 0, 0.008)), (0.016, 0.016, 0.01)),
            # bushy brows, low at the nose: the scowl
            mesh("Brow" + side, "capsule", G_HAIR, v_add(c, (s * 0.046, 0.05, 0.112)), (0.03, 0.034, 0.032),
                 rot=(0, 0, -s * 64)),
            mesh("BrowTuft" + side, "sphere", G_HAIR, v_add(c, (s * 0.075, 0.06, 0.1)), (0.03, 0.028, 0.03)),
            # a drooping moustache half
            mesh("Moustache" + side, "sphere", G_HAIR, v_add(c, (s * 0.035, -0.066, 0.108)), (0.07, 0.036, 0.045),
                 rot=(0, 0, -s * 18)),
            # square frames, four bars a lens, and the arms back to the ears
            mesh("Lens%sTop" % side, "cube", G_GLASSES, v_add(lens, (0, 0.02, 0)), (0.058, 0.006, 0.006)),
            mesh("Lens%sBottom" % side, "cube", G_GLASSES, v_add(lens, (0, -0.02, 0)), (0.058, 0.006, 0.006)),
            mesh("Lens%sInner" % side, "cube", G_GLASSES, v_add(lens, (-s * 0.026, 0, 0)), (0.006, 0.04, 0.006)),
            mesh("Lens%sOuter" % side, "cube", G_GLASSES, v_add(lens, (s * 0.026, 0, 0)), (0.006, 0.04, 0.006)),
            mesh("Temple" + side, "cube", G_GLASSES, v_add(c, (s * 0.094, 0.028, 0.07)), (0.006, 0.006, 0.1)),
        ]
    # the mark over his head, one look a mood, each told by its shape as well as its colour; game code shows
    # one at a time (or none while he is calm)
    def flat(m):
        m["components"][0]["castShadows"] = False
        return m

    burst = []  # angry: the popping vein, four corners pointing in at its heart
    for i, (sx, sy) in enumerate(((1, 1), (-1, 1), (-1, -1), (1, -1))):
        corner = (sx * 0.022, sy * 0.022, 0)
        for j, end in enumerate(((sx * 0.085, sy * 0.03, 0), (sx * 0.03, sy * 0.085, 0))):
            burst.append(flat(segment("Vein%d%s" % (i + 1, "ab"[j]), "capsule", G_ANGER, corner, end, 0.03)))
    shouts = []  # chasing: "!!", bars over dots
    for i, x in enumerate((-0.045, 0.045)):
        shouts += [mesh("Bar%d" % (i + 1), "capsule", G_CHASE, (x, 0.045, 0), (0.038, 0.075, 0.038), shadows=False),
                   mesh("Dot%d" % (i + 1), "sphere", G_CHASE, (x, -0.07, 0), 0.044, shadows=False)]
    zig = [(0.04, 0.12), (-0.035, 0.012), (0.035, 0.012), (-0.04, -0.11)]
    bolt = [flat(segment("Bolt%d" % (i + 1), "capsule", G_SHOCK, (*zig[i], 0), (*zig[i + 1], 0), 0.06))
            for i in range(3)]  # shocked: a zig-zag bolt with two sparks
    bolt += [mesh("SparkL", "sphere", G_SPARK, (-0.085, 0.08, 0), 0.045, shadows=False),
             mesh("SparkR", "sphere", G_SPARK, (0.085, -0.07, 0), 0.045, shadows=False)]
    looks = [node("Angry", children=burst), node("Chase", active=False, children=shouts),
             node("Shocked", active=False, children=bolt)]
    # a cartoon head: a little big for the body
    return node("Head", GRANDPA_REST["Head"], children=[
        mesh("Collar", "cylinder", G_SHIRT, (0, -0.01, -0.005), (0.15, 0.018, 0.14)),
        mesh("Neck", "cylinder", G_SKIN, (0, 0.04, 0.0), (0.11, 0.05, 0.11)),
        node("Face", scale=G_HEAD_SCALE, children=kids),
        # big enough to read across a room; game code turns it to face the camera
        node("AngerMark", v_scale(v_add(c, (0.0, 0.46, 0.0)), G_HEAD_SCALE), scale=2.8, active=False,
             children=looks)])



def g_arm(side, s):
    hand_kids = [
        mesh("Hand%sMesh" % side, "sphere", G_SKIN, (0, -0.045, 0.005), (0.085, 0.11, 0.07)),
        mesh("Thumb" + side, "sphere", G_SKIN, (-s * 0.035, -0.025, 0.03), (0.035, 0.05, 0.035)),
    ]
    if side == "R":
        # the walking stick, gripped by its crook; pivot in the fist so clips can plant or brandish it
        hand_kids.append(node("Cane", (0, -0.045, 0.0), children=[
            mesh("Crook", "capsule", G_CANE, (0, 0.0, 0.025), (0.03, 0.05, 0.03), rot=(90, 0, 0)),
            mesh("CrookEnd", "sphere", G_CANE, (0, -0.012, 0.07), 0.034),
            mesh("Shaft", "cylinder", G_CANE, (0, -G_CANE_LEN / 2, 0.065), (0.024, G_CANE_LEN / 2, 0.024)),
            mesh("Tip", "cylinder", G_CANE_TIP, (0, -G_CANE_LEN + 0.015, 0.065), (0.03, 0.02, 0.03)),
        ]))
    elbow = node("Elbow" + side, (0, -G_UPPER_ARM, 0), children=[
        mesh("Forearm", "capsule", G_CARDIGAN, (0, -0.13, 0), (0.095, 0.14, 0.095)),
        mesh("Cuff", "cylinder", G_CARDIGAN_RIB, (0, -0.255, 0), (0.1, 0.025, 0.1)),
    ])
    return node("Arm" + side, GRANDPA_REST["Arm" + side], children=[
        mesh("Shoulder", "sphere", G_CARDIGAN, (-s * 0.01, -0.035, 0), 0.12),
        mesh("UpperArm", "capsule", G_CARDIGAN, (0, -0.15, 0), (0.115, 0.15, 0.115)),
        mesh("Elbow", "sphere", G_CARDIGAN, (0, -G_UPPER_ARM, 0), 0.1),
        elbow,
        node("Hand" + side, G_HAND_REST, children=hand_kids),
    ])


def g_leg(side, s):
    knee = node("Knee" + side, (0, -G_THIGH, 0), children=[
        mesh("Shin", "capsule", G_TROUSERS, (0, -0.18, 0), (0.13, 0.19, 0.13)),
        mesh("TrouserCuff", "cylinder", G_TROUSERS_DARK, (0, -0.335, 0), (0.14, 0.025, 0.14)),
        mesh("Sock", "cylinder", G_SOCK, (0, -0.36, 0.005), (0.095, 0.02, 0.095)),
        mesh("Slipper", "sphere", G_SLIPPER, (0, -G_SHIN, 0.055), (0.125, 0.075, 0.27)),
        mesh("SlipperTrim", "sphere", G_SLIPPER_TRIM, (0, -0.378, 0.0), (0.135, 0.035, 0.15)),
    ])
    return node("Leg" + side, GRANDPA_REST["Leg" + side], children=[
        mesh("Thigh", "capsule", G_TROUSERS, (0, -0.2, 0), (0.155, 0.22, 0.155)),
        mesh("Knee", "sphere", G_TROUSERS, (0, -G_THIGH, 0), 0.135),
        knee,
    ])


def g_body():
    def belly_front(x, y):
        # a point on the belly's front (Spine space)
        cx, cy, cz, rx, ry, rz = 0, 0.17, 0.05, 0.2, 0.17, 0.165
        u = 1 - (x / rx) ** 2 - ((y - cy) / ry) ** 2
        return (x, y, cz + rz * math.sqrt(max(0.0, u)) + 0.002)

    spine = [
        mesh("Cardigan", "capsule", G_CARDIGAN, (0, 0.3, -0.015), (0.42, 0.29, 0.27)),
        mesh("Belly", "sphere", G_CARDIGAN, (0, 0.17, 0.05), (0.4, 0.34, 0.33)),
        mesh("Hunch", "sphere", G_CARDIGAN, (0, 0.46, -0.06), (0.4, 0.22, 0.25)),
        mesh("Hem", "cylinder", G_CARDIGAN_RIB, (0, 0.03, 0.01), (0.41, 0.035, 0.32)),
        # the open front: shirt and braces showing above the belly
        mesh("Shirt", "cube", G_SHIRT, (0, 0.42, 0.118), (0.13, 0.26, 0.04), rot=(-8, 0, 0)),
        mesh("BraceL", "cube", G_SUSPENDER, (-0.038, 0.42, 0.14), (0.02, 0.26, 0.012), rot=(-8, 0, 0)),
        mesh("BraceR", "cube", G_SUSPENDER, (0.038, 0.42, 0.14), (0.02, 0.26, 0.012), rot=(-8, 0, 0)),
        mesh("LapelL", "cube", G_CARDIGAN_RIB, (-0.075, 0.41, 0.125), (0.03, 0.28, 0.03), rot=(-8, 0, 8)),
        mesh("LapelR", "cube", G_CARDIGAN_RIB, (0.075, 0.41, 0.125), (0.03, 0.28, 0.03), rot=(-8, 0, -8)),
    ]
    for i, y in enumerate((0.26, 0.18, 0.1)):
        spine.append(mesh("Button%d" % (i + 1), "sphere", G_BUTTON, belly_front(0.0, y), 0.026))
    for side, s in (("L", -1), ("R", 1)):
        p = belly_front(s * 0.11, 0.09)
        spine.append(mesh("Pocket" + side, "cube", G_CARDIGAN_RIB, p, (0.09, 0.075, 0.02), rot=(-10, s * 35, 0)))
    kids = [
        mesh("Hips", "sphere", G_TROUSERS, (0, -0.01, -0.01), (0.37, 0.25, 0.28)),
        mesh("Belt", "cylinder", "#3B2A1E", (0, 0.04, 0.0), (0.36, 0.025, 0.28)),
        node("Spine", G_SPINE, rot=(G_STOOP, 0, 0), children=spine),
    ]
    return node("Body", GRANDPA_REST["Body"], children=kids)


def grandpa_parts():
    """GrandPa as parts with their shapes: what the model is made of."""
    model = node("GrandPaModel", components=[{"type": "Animator", "controller": "anim/grandpa/grandpa.controller.json"}],
                 children=[g_body(), g_head(), g_arm("L", -1), g_arm("R", 1), g_leg("L", -1), g_leg("R", 1),
                           # where the dummy baby sits while he holds it: in front of the chest, between
                           # the hands of the catch's last pose
                           node("BabyHoldPoint", g_baby_hold())])
    return model


GRANDPA_JOINTS = ["Body", "Head", "ArmL", "ArmL/ElbowL", "ArmL/HandL", "ArmR", "ArmR/ElbowR", "ArmR/HandR", CANE,
                  "LegL", "LegL/KneeL", "LegR", "LegR/KneeR"]
GRANDPA_BENDS = {"Head": ("Body", 0.09), "ArmL/ElbowL": ("ArmL", 0.1), "ArmR/ElbowR": ("ArmR", 0.1),
                 "ArmL/HandL": ("ArmL/ElbowL", 0.05), "ArmR/HandR": ("ArmR/ElbowR", 0.05),
                 "LegL/KneeL": ("LegL", 0.11), "LegR/KneeR": ("LegR", 0.11)}
# The anger mark is shown and hidden on its own: it stays a part of the prefab.
GRANDPA_OWN_SHAPES = ["Head/AngerMark"]


def grandpa_prefab():
    out = as_model(grandpa_parts(), "models/characters/grandpa.glb", keep=GRANDPA_OWN_SHAPES)
    # The model's mesh as a named part, so a scene can dress his cardigan
    # (the mesh's first slot) in a skin.
    out["children"].append(node("GrandPaSkin", components=[{"type": "MeshRenderer",
                                                            "mesh": "models/characters/grandpa.glb#GrandPaSkin"}]))
    return out


# ------------------------------------------------------------- the parts as a model


def as_model(parts, model, keep=()):
    """The prefab of a character drawn by its model: the parts keep their
    pivots, hold points and sub-joints, lose their shapes (the model's skin
    draws them), and a ModelInstance adopts them as the skin's joints. The
    pivots that only grouped shapes (Head/Face, Body/Spine) go too."""
    def strip(obj, path):
        kids = []
        for c in obj.get("children", []):
            p = path + c["name"]
            if any(p == k or p.startswith(k + "/") for k in keep):
                kids.append(c)
                continue
            if any(comp["type"] == "MeshRenderer" for comp in c.get("components", [])):
                continue
            if c["name"] in ("Face", "Spine"):
                continue
            c = dict(c)
            strip(c, p + "/")
            kids.append(c)
        if kids:
            obj["children"] = kids
        else:
            obj.pop("children", None)

    out = json.loads(json.dumps(parts))
    strip(out, "")
    out["components"] = out.get("components", []) + [
        {"type": "ModelInstance", "model": model, "adoptChildren": True}]
    return out


def baby_model():
    import skins
    parts = baby_parts()
    head = skins.node_matrix(parts, "Head")
    extras = []
    for s in (-1, 1):
        # little arched brows, a touch darker than the hair
        brow = skins.m_mul(head, skins.m_trs(on_skull((s * 0.36, 0.36, 0.86), 0.002), (0, 0, -s * 12)))
        arc = skins.torus(0.035, 0.0055, arc=70, start=55, segments=8, sides=6)
        extras.append((arc, skins.m_mul(brow, skins.m_trs((0, -0.033, 0), (-90, 0, 0))), "#8A5530", "Head"))
    # the dummy's ring: a loop, not a disc
    ring = skins.torus(0.019, 0.0055, segments=16, sides=6)
    mouth = on_skull((0, -0.42, 0.9), 0.0)
    extras.append((ring, skins.m_mul(head, skins.m_trs(v_add(mouth, (0, -0.004, 0.03)), (0, 0, 90))), B_DUMMY_RING,
                   "Head"))
    return skins.build(parts, "BabySkin", BABY_JOINTS, BABY_BENDS, extras=extras, replace={"DummyRing"},
                       skin=(B_SKIN, [B_SKIN_DARK]), apart={"BabyTuft": set(BABY_TUFT)})


def grandpa_model():
    import skins
    parts = grandpa_parts()
    face = skins.node_matrix(parts, "Head/Face")
    c = G_SKULL
    extras = []
    # round wire spectacles instead of the square bars
    for s in (-1, 1):
        lens = v_add(c, (s * 0.045, 0.022, 0.124))
        rim = skins.torus(0.026, 0.0042, segments=20, sides=6)
        extras.append((rim, skins.m_mul(face, skins.m_trs(lens, (90, 0, 0))), G_GLASSES, "Head"))
        # the arms from the rim's outer edge back to the ear
        prim, m = skins.rod(v_add(c, (s * 0.07, 0.024, 0.122)), v_add(c, (s * 0.104, 0.03, 0.0)), 0.0035)
        extras.append((prim, skins.m_mul(face, m), G_GLASSES, "Head"))
    bridge = skins.torus(0.012, 0.0035, arc=180, start=180, segments=8, sides=6)
    extras.append((bridge, skins.m_mul(face, skins.m_trs(v_add(c, (0, 0.03, 0.126)), (90, 0, 0))), G_GLASSES,
                   "Head"))
    # the cane's crook: over the fist from the shaft and down behind it
    cane = skins.node_matrix(parts, CANE)
    crook = skins.torus(0.0325, 0.015, arc=230, start=-140, segments=18, sides=10)
    extras.append((crook, skins.m_mul(cane, skins.m_trs((0, 0, 0.0325), (0, 0, 90))), G_CANE, CANE))
    glasses = {"GlassesBridge", "TempleL", "TempleR"} | {"Lens%s%s" % (sd, e) for sd in "LR" for e in ("Top", "Bottom", "Inner", "Outer")}
    # The cardigan is the skin of his model: its own primitive with texture
    # coordinates, so the menu's skins show on it through its material.
    return skins.build(parts, "GrandPaSkin", GRANDPA_JOINTS, GRANDPA_BENDS, extras=extras,
                       replace=glasses | {"Crook", "CrookEnd"}, skip=GRANDPA_OWN_SHAPES,
                       skin=(G_CARDIGAN, [G_CARDIGAN_RIB]), skin_uvs=True)


def models():
    """The characters' model files (under assets/models/), made by
    scripts/models/gen_models.py with the props."""
    return {"characters/baby.glb": baby_model, "characters/grandpa.glb": grandpa_model}


# ------------------------------------------------------------- GrandPa clips

GRANDPA_RIG = rig.Rig(GRANDPA_REST, follows=["Head", "ArmL", "ArmR"], subparts=GRANDPA_SUBPARTS,
                      derived={"ArmL/HandL": g_hand("L"), "ArmR/HandR": g_hand("R")})


def g_pose(body=(0, 0, 0), body_pos=(0, 0, 0), head=(0, 0, 0), arm_l=(0, 0, 0), arm_r=(0, 0, 0),
           elbow_l=(0, 0, 0), elbow_r=(0, 0, 0), leg_l=(0, 0, 0), leg_r=(0, 0, 0), knee_l=0.0, knee_r=0.0,
           cane=None):
    """GrandPa's pose in joint angles. `cane` is the stick's pitch from straight
    down in model space (None: it hangs along the forearm)."""
    p = P(Body=dict(rot=body, pos=body_pos), Head=dict(rot=head), ArmL=dict(rot=arm_l), ArmR=dict(rot=arm_r),
          LegL=dict(rot=leg_l), LegR=dict(rot=leg_r))
    p["ArmL/ElbowL"] = dict(rot=elbow_l)
    p["ArmR/ElbowR"] = dict(rot=elbow_r)
    p["LegL/KneeL"] = dict(rot=(knee_l, 0, 0))
    p["LegR/KneeR"] = dict(rot=(knee_r, 0, 0))
    # roughly undo the arm's pitch and roll so the stick keeps its own bearing
    p[CANE] = dict(rot=(0, 0, 0) if cane is None else
                   (cane - body[0] - arm_r[0] - elbow_r[0], 0, -body[2] - arm_r[2]))
    return p


def g_idle(t, phase):
    breath = math.sin(2 * math.pi * phase * 2)
    look = math.sin(2 * math.pi * phase)
    return g_pose(body=(1.5 * breath, 3 * look, 0), body_pos=(0, 0.006 * breath, 0),
                  head=(-6 + 2 * breath, 14 * look, -3 * look),
                  arm_l=(3, 0, -4 - 1.5 * breath), arm_r=(-2, 0, 5 + 1.5 * breath),
                  elbow_l=(-12, 0, 0), elbow_r=(-14, 0, 0), leg_l=(0, 0, -1), leg_r=(0, 0, 1),
                  knee_l=3, knee_r=3, cane=4)


def g_gait(phase, stride, knee_lift, arm_swing, elbow, lean, bob, drop, roll, head_pitch, cane=None):
    a = wave(phase)  # the left leg's swing, forward while it rises
    swing_l = max(0.0, math.cos(2 * math.pi * phase))
    swing_r = max(0.0, -math.cos(2 * math.pi * phase))
    up = math.cos(4 * math.pi * phase)  # highest over a straight leg
    return g_pose(body=(lean, 4 * a, -roll * a), body_pos=(0, -drop + bob * up, 0),
                  head=(head_pitch - 2 * up, -3 * a, roll * 0.8 * a),
                  arm_l=(arm_swing * a, 0, -5), arm_r=(-arm_swing * a, 0, 5),
                  elbow_l=(elbow - 0.3 * arm_swing * max(0.0, a), 0, 0),
                  elbow_r=(elbow - 0.3 * arm_swing * max(0.0, -a), 0, 0),
                  leg_l=(-stride * a, 0, -1), leg_r=(stride * a, 0, 1),
                  knee_l=6 + knee_lift * swing_l, knee_r=6 + knee_lift * swing_r, cane=cane)


def g_walk(t, phase):
    return g_gait(phase, stride=15, knee_lift=22, arm_swing=10, elbow=-16, lean=5, bob=0.012, drop=0.016,
                  roll=2, head_pitch=-9, cane=-4 * wave(phase))


def g_run(t, phase):
    return g_gait(phase, stride=32, knee_lift=65, arm_swing=42, elbow=-75, lean=18, bob=0.035, drop=0.075,
                  roll=4, head_pitch=-22, cane=-150 + 25 * wave(phase, 0.1))


SEATED = g_pose(body=(-4, 0, 0), body_pos=(0, -0.42, -0.36), head=(2, 0, 0), arm_l=(-10, 0, -6), arm_r=(-10, 0, 6),
                elbow_l=(-55, 0, 0), elbow_r=(-55, 0, 0), leg_l=(-92, 0, -4), leg_r=(-92, 0, 4), knee_l=92,
                knee_r=92, cane=-45)
SIT_KEYS = [
    (0.0, g_pose(head=(-6, 0, 0), elbow_l=(-12, 0, 0), elbow_r=(-14, 0, 0), knee_l=3, knee_r=3, cane=4)),
    (0.3, g_pose(body=(22, 0, 0), body_pos=(0, -0.07, -0.07), head=(-20, 0, 0), arm_l=(-25, 0, -6),
                 arm_r=(-25, 0, 6), elbow_l=(-25, 0, 0), elbow_r=(-25, 0, 0), leg_l=(-22, 0, -2),
                 leg_r=(-22, 0, 2), knee_l=40, knee_r=40, cane=-10)),
    (0.75, g_pose(body=(30, 0, 0), body_pos=(0, -0.33, -0.28), head=(-24, 0, 0), arm_l=(-35, 0, -8),
                  arm_r=(-35, 0, 8), elbow_l=(-35, 0, 0), elbow_r=(-35, 0, 0), leg_l=(-72, 0, -4),
                  leg_r=(-72, 0, 4), knee_l=85, knee_r=85, cane=-40)),
    (1.05, g_pose(body=(-6, 0, 0), body_pos=(0, -0.425, -0.36), head=(4, 0, 0), arm_l=(-10, 0, -6),
                  arm_r=(-10, 0, 6), elbow_l=(-55, 0, 0), elbow_r=(-55, 0, 0), leg_l=(-92, 0, -4),
                  leg_r=(-92, 0, 4), knee_l=92, knee_r=92, cane=-45)),
    (1.2, SEATED),
]


def g_sitting(t, phase):
    breath = math.sin(2 * math.pi * phase * 2)
    p = rig.blend_pose(SEATED, SEATED, 0)
    p["Body"]["rot"] = (-4 + 1.5 * breath, 0, 0)
    p["Body"]["pos"] = (0, -0.42 + 0.004 * breath, -0.36)
    # nodding off, then a grumpy look round
    p["Head"]["rot"] = (6 + 5 * math.sin(2 * math.pi * phase - 1.2), 10 * math.sin(2 * math.pi * phase), 0)
    p[CANE]["rot"] = (-45 - (-4 + 1.5 * breath) + 10 + 55, 0, -6)
    return p


def g_standup(t, phase):
    # the sit played backwards, a little quicker off the seat
    length = SIT_KEYS[-1][0]
    return rig.keyed(SIT_KEYS, length - t)


def g_angry():
    base = [
        (0.0, g_pose(head=(-6, 0, 0), elbow_l=(-12, 0, 0), elbow_r=(-14, 0, 0), knee_l=3, knee_r=3, cane=4)),
        (0.2, g_pose(body=(-6, 0, 0), head=(-14, 0, 0), arm_l=(-70, 0, -10), arm_r=(-165, 0, 14),
                     elbow_l=(-70, 0, 0), elbow_r=(-25, 0, 0), knee_l=3, knee_r=3)),
        # stomp: the right foot up ...
        (0.38, g_pose(body=(-4, 0, 3), body_pos=(0, 0.02, 0), head=(-12, 0, 0), arm_l=(-75, 0, -10),
                      arm_r=(-168, 0, 14), elbow_l=(-75, 0, 0), elbow_r=(-25, 0, 0), leg_r=(-35, 0, 4),
                      knee_r=55, knee_l=4)),
        # ... and down hard
        (0.5, g_pose(body=(10, 0, -2), body_pos=(0, -0.035, 0), head=(-4, 0, 0), arm_l=(-65, 0, -10),
                     arm_r=(-160, 0, 14), elbow_l=(-70, 0, 0), elbow_r=(-30, 0, 0), knee_l=8, knee_r=8)),
        (0.78, g_pose(body=(-4, 0, -3), body_pos=(0, 0.02, 0), head=(-12, 0, 0), arm_l=(-75, 0, -10),
                      arm_r=(-168, 0, 14), elbow_l=(-75, 0, 0), elbow_r=(-25, 0, 0), leg_l=(-35, 0, -4),
                      knee_l=55, knee_r=4)),
        (0.9, g_pose(body=(10, 0, 2), body_pos=(0, -0.035, 0), head=(-4, 0, 0), arm_l=(-65, 0, -10),
                     arm_r=(-160, 0, 14), elbow_l=(-70, 0, 0), elbow_r=(-30, 0, 0), knee_l=8, knee_r=8)),
        (1.2, g_pose(body=(2, 0, 0), head=(-10, 0, 0), arm_l=(-60, 0, -10), arm_r=(-150, 0, 14),
                     elbow_l=(-70, 0, 0), elbow_r=(-30, 0, 0), knee_l=4, knee_r=4)),
        (1.5, g_pose(head=(-6, 0, 0), elbow_l=(-12, 0, 0), elbow_r=(-14, 0, 0), knee_l=3, knee_r=3, cane=4)),
    ]

    def at(t, phase):
        p = rig.keyed(base, t)
        # fists and head shake on top, fading in and out
        env = smooth(t / 0.2) * smooth((1.5 - t) / 0.3)
        shake = math.sin(2 * math.pi * 7 * t)
        head_shake = math.sin(2 * math.pi * 4.5 * t)

        def add(part, d):
            r = p[part]["rot"]
            p[part]["rot"] = (r[0] + env * d[0], r[1] + env * d[1], r[2] + env * d[2])
        add("ArmR/ElbowR", (14 * shake, 0, 0))
        add("ArmL/ElbowL", (-12 * shake, 0, 0))
        add("ArmL", (6 * shake, 0, 0))
        add("Head", (0, 16 * head_shake, 0))
        return p
    return at


def g_hit():
    keys = [
        (0.0, g_pose(head=(-6, 0, 0), elbow_l=(-12, 0, 0), elbow_r=(-14, 0, 0), knee_l=3, knee_r=3, cane=4)),
        # thrown back, arms up to shield the face
        (0.1, g_pose(body=(-20, 6, 4), body_pos=(0, -0.015, -0.07), head=(-22, -10, 10), arm_l=(-55, 0, -28),
                     arm_r=(-50, 0, 26), elbow_l=(-95, 0, 0), elbow_r=(-90, 0, 0), leg_l=(10, 0, -3),
                     leg_r=(-6, 0, 3), knee_l=8, knee_r=14)),
        (0.35, g_pose(body=(-10, 3, 2), body_pos=(0, -0.01, -0.05), head=(-8, -4, 4), arm_l=(-35, 0, -18),
                      arm_r=(-30, 0, 18), elbow_l=(-60, 0, 0), elbow_r=(-55, 0, 0), leg_l=(8, 0, -2),
                      leg_r=(-4, 0, 2), knee_l=6, knee_r=10)),
        (0.8, g_pose(head=(-6, 0, 0), elbow_l=(-12, 0, 0), elbow_r=(-14, 0, 0), knee_l=3, knee_r=3, cane=4)),
    ]
    return lambda t, phase: rig.keyed(keys, t)


def g_shock(t, phase):
    # a loop of high harmonics: jitter that wraps seamlessly every 0.3 s
    def j(k, off):
        return math.sin(2 * math.pi * (k * phase + off))
    return g_pose(body=(-6 + 3 * j(3, 0.1), 4 * j(4, 0.3), 3 * j(5, 0.7)),
                  body_pos=(0.01 * j(5, 0.2), 0.012 * j(4, 0.6), 0.006 * j(3, 0.4)),
                  head=(-15 + 8 * j(5, 0.5), 12 * j(3, 0.2), 10 * j(4, 0.9)),
                  arm_l=(-20 + 10 * j(4, 0.1), 0, -80 + 10 * j(5, 0.3)),
                  arm_r=(-20 + 10 * j(5, 0.6), 0, 80 + 10 * j(3, 0.8)),
                  elbow_l=(-20 + 15 * j(3, 0.5), 0, 0), elbow_r=(-20 + 15 * j(4, 0.2), 0, 0),
                  leg_l=(4 * j(4, 0.0), 0, -8 + 3 * j(5, 0.1)), leg_r=(4 * j(5, 0.5), 0, 8 + 3 * j(3, 0.3)),
                  knee_l=6 + 5 * j(3, 0.7), knee_r=6 + 5 * j(4, 0.4), cane=12 * j(3, 0.6))


def g_attack():
    keys = [
        (0.0, g_pose(body=(10, 0, 0), head=(-15, 0, 0), arm_l=(-20, 0, -6), arm_r=(-20, 0, 6),
                     elbow_l=(-40, 0, 0), elbow_r=(-40, 0, 0), knee_l=6, knee_r=6, cane=-110)),
        # lunge: a long step with the right foot, arms thrown out to grab
        (0.35, g_pose(body=(38, 0, 0), body_pos=(0, -0.16, 0.24), head=(-38, 0, 0), arm_l=(-100, 6, 4),
                      arm_r=(-100, -6, -4), elbow_l=(-8, 0, 0), elbow_r=(-8, 0, 0), leg_l=(28, 0, -3),
                      leg_r=(-48, 0, 3), knee_l=12, knee_r=55, cane=-95)),
        (0.8, g_pose(body=(30, 0, 0), body_pos=(0, -0.14, 0.22), head=(-30, 0, 0), arm_l=(-80, 8, 6),
                     arm_r=(-80, -8, -6), elbow_l=(-30, 0, 0), elbow_r=(-30, 0, 0), leg_l=(24, 0, -3),
                     leg_r=(-42, 0, 3), knee_l=12, knee_r=50, cane=-60)),
        # and up again, the catch held out in front (the hand rigs finish the grip)
        (1.4, g_pose(body=(5, 0, 0), body_pos=(0, -0.01, 0.04), head=(4, 0, 0), arm_l=(-36, 10, 4),
                     arm_r=(-36, -10, -4), elbow_l=(-30, 0, 0), elbow_r=(-30, 0, 0), leg_l=(6, 0, -2),
                     leg_r=(-8, 0, 2), knee_l=6, knee_r=8, cane=-8)),
        (2.0, g_pose(body=(2, 0, 0), body_pos=(0, 0.0, 0.0), head=(10, 0, 0), arm_l=(-30, 10, 4),
                     arm_r=(-30, -10, -4), elbow_l=(-24, 0, 0), elbow_r=(-24, 0, 0), knee_l=4, knee_r=4,
                     cane=-5)),
    ]

    def at(t, phase):
        p = rig.keyed(keys, t)
        # a gloating chuckle once the catch is held
        k = smooth((t - 1.4) / 0.2)
        r = p["Body"]["pos"]
        p["Body"]["pos"] = (r[0], r[1] + k * 0.008 * math.sin(2 * math.pi * 4 * t), r[2])
        return p
    return at


def g_baby_hold():
    """Between the palms in the catch's last pose (model space): the hand rigs
    pull both hands here, and the dummy baby rests on them."""
    solved = GRANDPA_RIG.solve(g_attack()(2.0, 1.0))
    palms = []
    for side in "LR":
        arm_pos, arm_q = solved["Arm" + side]
        hand_pos, hand_q = solved["Arm%s/Hand%s" % (side, side)]
        palms.append(v_add(arm_pos, rig.q_rot(arm_q, v_add(hand_pos, rig.q_rot(hand_q, (0, -0.045, 0))))))
    mid = v_scale(v_add(palms[0], palms[1]), 0.5)
    return tuple(round(v, 3) for v in mid)


def grandpa_clips():
    out = []

    def add(name, length, loop, fn, samples, comment, extra=()):
        out.append(rig.clip(GRANDPA_RIG, name, length, loop, fn, samples, comment, None, extra))

    sit_times = [k[0] for k in SIT_KEYS]
    add("Idle", 3.0, True, g_idle, 24, "Standing, stooped: breathing and grumpy glances round.")
    add("Walk", 1.2, True, g_walk, 16, "A slow shuffle with the stoop, the stick swinging a little.")
    add("Run", 0.7, True, g_run, 16, "The chase: leaning in, knees high, arms pumping, the stick waving.")
    add("Sit", 1.2, False, lambda t, p: rig.keyed(SIT_KEYS, t), 24,
        "Lowering onto a seat behind him: the hips end 0.42 m lower and 0.36 m back.", extra=sit_times)
    add("Sitting", 3.0, True, g_sitting, 24, "Seated: breathing, nodding off, a look round.")
    add("StandUp", 1.2, False, g_standup, 24, "Up off the seat: the sit backwards.",
        extra=[1.2 - x for x in sit_times])
    add("Angry", 1.5, False, g_angry(), 45, "Shaking his stick and fist, head shaking, two stomps.")
    add("Hit", 0.8, False, g_hit(), 16, "Flinching back, arms up.", extra=(0.1, 0.35))
    add("Shock", 0.3, True, g_shock, 18, "Jittering with the arms out, held by the shock.")
    add("Attack", 2.0, False, g_attack(), 40, "The catch: a lunge with arms reaching, then the baby held out in front.",
        extra=(0.35, 0.8, 1.4))
    return out


# =========================================================== output and checks


def check_prefab(model, label):
    """The names the Animator, the scene and the game code rely on."""
    problems = []
    kids = [c["name"] for c in model.get("children", [])]
    for p in PARTS:
        if p not in kids:
            problems.append("%s: the part %s is not a direct child of the model root" % (label, p))
    names = {}
    for path, o in rig.walk(model):
        names.setdefault(o["name"], []).append(path)
        if path in PARTS + GRANDPA_SUBPARTS + ["ArmL/HandL", "ArmR/HandR"]:
            rot = o["transform"].get("rotation")
            if rot and any(abs(a) > 1e-6 for a in rot):
                problems.append("%s: %s has a rest rotation; clips key it absolutely" % (label, path))
        for c in o.get("components", []):
            if c["type"] == "MeshRenderer":
                own = [m["model"] + "#" for m in model.get("components", []) if m["type"] == "ModelInstance"]
                if c["mesh"] not in ("sphere", "capsule", "cube", "cylinder") and not any(
                        c["mesh"].startswith(o) and "/" not in path for o in own):
                    problems.append("%s: %s uses the mesh %s" % (label, path, c["mesh"]))
                if "children" in o:
                    problems.append("%s: %s is a scaled shape with children" % (label, path))
    return problems, names


def check_clip(c, rig_, label):
    problems = []
    paths = {t["path"] for t in c["tracks"]}
    for p in rig_.animated():
        if p not in paths:
            problems.append("%s: no track for %s" % (label, p))
    for t in c["tracks"]:
        for ch in ("position", "rotation"):
            keys = t.get(ch, [])
            times = [k[0] for k in keys]
            if times != sorted(times) or (times and (times[0] < 0 or times[-1] > c["length"] + 1e-6)):
                problems.append("%s: %s %s keys out of order or past the end" % (label, t["path"], ch))
            if ch == "rotation":
                # neighbours further apart than a half turn would take the short way round
                for a, b in zip(keys, keys[1:]):
                    qa, qb = rig.q_euler(a[1]), rig.q_euler(b[1])
                    if abs(sum(i * j for i, j in zip(qa, qb))) < math.cos(math.radians(60)):
                        problems.append("%s: %s turns more than 120 degrees between keys at %.2f s" %
                                        (label, t["path"], a[0]))
    return problems


def dump(obj, indent=0):
    """JSON with one key or one small vector a line: readable in a diff."""
    pad = " " * indent
    if isinstance(obj, dict):
        if not obj:
            return "{}"
        items = [pad + " " + json.dumps(k) + ": " + dump(v, indent + 1) for k, v in obj.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(obj, list):
        flat = json.dumps(obj)
        if len(flat) <= 70 and not any(isinstance(i, dict) for i in obj):
            return flat
        return "[\n" + ",\n".join(pad + " " + dump(v, indent + 1) for v in obj) + "\n" + pad + "]"
    return json.dumps(obj)


def outputs():
    files = {}
    baby, grandpa = baby_prefab(), grandpa_prefab()
    files["prefabs/characters/baby.json"] = baby
    files["prefabs/characters/grandpa.json"] = grandpa
    for c in baby_clips():
        files["anim/baby/%s.json" % c["name"]] = c
    for c in grandpa_clips():
        files["anim/grandpa/%s.json" % c["name"]] = c
    return files


def check(files):
    problems = []
    p, baby_names = check_prefab(files["prefabs/characters/baby.json"], "baby")
    problems += p
    p, gp_names = check_prefab(files["prefabs/characters/grandpa.json"], "grandpa")
    problems += p
    want_baby = {"Hand": "ArmR/Hand", "HoldPoint": "ArmR/Hand/HoldPoint", "HeadTop": "Head/HeadTop",
                 "HeadPhonePos": "Head/HeadTop/HeadPhonePos"}
    want_gp = {"HandL": "ArmL/HandL", "HandR": "ArmR/HandR", "AngerMark": "Head/AngerMark",
               "BabyHoldPoint": "BabyHoldPoint", "Cane": CANE}
    for names, want, label in ((baby_names, want_baby, "baby"), (gp_names, want_gp, "grandpa")):
        for n, path in want.items():
            if names.get(n) != [path]:
                problems.append("%s: %s should be exactly at %s, found %s" % (label, n, path, names.get(n)))
    # the skin's joints are the prefab's parts, found by the same paths
    for prefab, joints, label in ((files["prefabs/characters/baby.json"], BABY_JOINTS, "baby"),
                                  (files["prefabs/characters/grandpa.json"], GRANDPA_JOINTS, "grandpa")):
        paths = {p for p, _ in rig.walk(prefab)}
        for j in joints:
            if j not in paths:
                problems.append("%s: the model's joint %s is not a part of the prefab" % (label, j))
    for name, c in files.items():
        if name.startswith("anim/"):
            problems += check_clip(c, BABY_RIG if "/baby/" in name else GRANDPA_RIG, name)
    # clip names, lengths and events the controllers and tests rely on
    expect = {"anim/baby/throw.json": 0.8, "anim/baby/jump.json": 0.5, "anim/baby/land.json": 0.4,
              "anim/grandpa/Sit.json": 1.2, "anim/grandpa/StandUp.json": 1.2, "anim/grandpa/Attack.json": 2.0}
    for name, length in expect.items():
        if files[name]["length"] != length:
            problems.append("%s: length %s, the controller expects %s" % (name, files[name]["length"], length))
    ev = files["anim/baby/throw.json"].get("events")
    if ev != [{"time": 0.35, "function": "ThrowObject"}]:
        problems.append("throw: the ThrowObject event at 0.35 s is missing")
    for name, c in files.items():
        if name.startswith("anim/") and os.path.basename(name)[:-5] != c["name"]:
            problems.append("%s: named %s" % (name, c["name"]))
    return problems


def main(argv):
    check_only = "--check" in argv
    files = outputs()
    problems = check(files)
    for p in problems:
        print("gen_characters: " + p, file=sys.stderr)
    if problems:
        return 1
    stale = []
    for rel, obj in sorted(files.items()):
        path = os.path.join(ASSETS, rel)
        text = dump(obj) + "\n"
        json.loads(text)
        old = open(path).read() if os.path.exists(path) else None
        if old == text:
            continue
        if check_only:
            stale.append(rel)
            continue
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        print("wrote assets/" + rel)
    if stale:
        print("gen_characters: out of date (run the generator): " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
