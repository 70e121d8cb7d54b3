#!/usr/bin/env python3
"""Writes the game's scenes: the game scene (assets/scenes/game.json: the
house from floorplan.py, the characters, the HUD) with the prop prefabs, and
the menu scenes (splash.json, main_menu.json, from menus.py). The texts come
from game/core/GameTexts.h (texts.py). Run it after changing any of them:

    python3 scripts/scenes/gen_scenes.py          # write the files
    python3 scripts/scenes/gen_scenes.py --check  # fail if they are out of date
"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import floorplan as fp  # noqa: E402
import geometry  # noqa: E402
import hud  # noqa: E402
import hud_objectives  # noqa: E402
import levels  # noqa: E402
import looks  # noqa: E402
import menus  # noqa: E402
import objective_props  # noqa: E402
import props  # noqa: E402
import rats  # noqa: E402
import scratch  # noqa: E402
import services  # noqa: E402
import sounds  # noqa: E402
import texts  # noqa: E402
import tools  # noqa: E402
import weapons  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
ASSETS = os.path.join(ROOT, "assets")

# Committed under assets/audio/music (scripts/audio/make_audio_files.sh).
MUSIC = sounds.music()


def player():
    x, y, z = fp.PLAYER_START
    return {
        "name": "Player", "tag": "Player", "layer": "Player", "prefab": "prefabs/characters/baby.json",
        "transform": {"position": [x, y + 0.02, z], "rotation": [0, -90, 0]},
        "components": [
            {"type": "Rigidbody", "mass": 10, "freezeRotation": True, "angularDrag": 0},
            {"type": "CapsuleCollider", "radius": 0.22, "height": 0.75, "direction": 2, "center": [0, 0.24, 0]},
            {"type": "AnimalController", "walkSpeed": 1.6, "runSpeed": 3.4, "rotationSpeed": 9, "jumpForce": 32,
             "groundDistance": 0.14, "groundCheck": "@./GroundCheck",
             "groundMask": ["Default", "Ground", "Wall", "Pickable"]},
            {"type": "AnimationStyleSwitcher", "animator": "@.",
             "overrideController": {"clips": {}},
             "crawlIdle1": "anim/baby/crawl_idle1.json", "crawlWalk": "anim/baby/crawl_walk.json",
             "crawlRun": "anim/baby/crawl_run.json", "newIdle": "anim/baby/carry_idle.json",
             "newWalk": "anim/baby/carry_walk.json", "newRun": "anim/baby/carry_run.json"},
            {"type": "TrajectoryRenderer"},
            {"type": "LineRenderer", "width": 0.035, "color": [1, 1, 1, 0.85]},
            # The baby's own sounds play flat; impacts are placed where they happen
            # and fade with distance from the camera by these settings.
            {"type": "AudioSource", "minDistance": 1.5, "maxDistance": 25, "rolloffMode": "inverse"},
            {"type": "PickAndThrow", "grandPa": "@GrandPa", "thirdPersonScript": "@.", "styleSwitcher": "@.",
             "trajectoryRenderer": "@.", "pickableLayer": ["Pickable"], "hand": "@./ArmR/Hand/HoldPoint",
             "headphonePos": "@./Head/HeadTop", "audioSource": "@.", "pickClip": sounds.effect("pick"), "throwClip": sounds.effect("whoosh"),
             # Throws land on what the centre dot shows within throwRange; past it the
             # plain throw leaves with 1 x curveHeightMultiplier 5 = 5 m/s upward, which at
             # 10 m/s forward comes down about 11 m out: the plain throw meets the aimed
             # ones at the edge of the range instead of jumping.
             "verticalCurve": [[0, 1]], "throwRange": 12,
             "pickButtonHighlighter": "@Canvas/PlayerControls/PickButton", "aimDot": "@Canvas/PlayerControls/AimDot"},
        ],
        "overrides": [],
    }


def ground_check():
    return {"name": "GroundCheck", "transform": {"position": [0, 0.06, 0]}}


def camera_target():
    # The camera orbits a point at the baby's head height, not its belly on the floor.
    return {"name": "CameraTarget", "transform": {"position": [0, 0.45, 0]}}


def camera():
    return {
        "name": "MainCamera", "tag": "MainCamera",
        "transform": {"position": [fp.PLAYER_START[0], 1.5, fp.PLAYER_START[2] - 2.5]},
        "components": [
            {"type": "Camera", "fieldOfView": 62, "nearClip": 0.05, "farClip": 120},
            {"type": "AudioListener"},
            # Over the right shoulder: the camera looks through a point above and right
            # of the baby's head, so the baby sits low and left and the centre dot
            # shows the room; pushed in by a wall it climbs and looks over the baby.
            {"type": "TouchOrbitCamera", "target": "@Player/CameraTarget", "distance": 3.0, "yaw": -90,
             "pitch": 14, "lookHeight": 0.4, "shoulderOffset": -0.7, "wallRise": 0.4},
        ],
    }


def grandpa():
    x, y, z = fp.GRANDPA_START
    return {
        "name": "GrandPa", "tag": "GrandPa", "layer": "GrandPa", "prefab": "prefabs/characters/grandpa.json",
        "transform": {"position": [x, y, z]},
        "components": [
            {"type": "Rigidbody", "isKinematic": True, "useGravity": False},
            {"type": "CapsuleCollider", "radius": 0.35, "height": 1.8, "center": [0, 0.9, 0]},
            {"type": "NavMeshAgent", "speed": 0.8, "acceleration": 6, "angularSpeed": 240, "radius": 0.35,
             "height": 1.8},
            # Heard from where he is: a grunt across the house is quieter, and off to one side.
            {"type": "AudioSource", "spatialBlend": 1, "minDistance": 1.5, "maxDistance": 25,
             "rolloffMode": "inverse"},
            {"type": "GrandPa", "agent": "@.", "animator": "@.", "baby": "@Player",
             "dummyBaby": "@./BabyHoldPoint/DummyBaby", "grandpaCamera": "@./GrandpaCamera",
             "babyCamera": "@MainCamera", "damagePNG": "@Canvas/DamagePNG", "fadeInImage": "@Canvas/FadeInImage",
             "pariticleBang": "@./Bang", "PlayerControls": "@Canvas/PlayerControls",
             "chaseFillSlider": "@Canvas/ProximityBar", "hitPop": "@Canvas/HitPop", "rightHandRig": "@./ArmR/HandR",
             "leftHandRig": "@./ArmL/HandL",
             # He gives up only past 20 m, two rooms or more away: the escape
             # objective is won by running out through the porch into the garden.
             # He catches it only within his lunge (arms ~0.9 m plus the baby's
             # half length; he keeps closing for the half second before he checks).
             "maxChaseDistance": 20, "minChaseDistance": 1.4,
             "KitchenWaypoints": [f"@Waypoints/Kitchen/WP{i}" for i in range(len(fp.WAYPOINTS["KitchenWaypoints"]))],
             "TVLawnWaypoints": [f"@Waypoints/TVLawn/WP{i}" for i in range(len(fp.WAYPOINTS["TVLawnWaypoints"]))],
             "BedRoomWaypoints": [f"@Waypoints/BedRoom/WP{i}" for i in range(len(fp.WAYPOINTS["BedRoomWaypoints"]))],
             "LaundryRoomWaypoints": [f"@Waypoints/LaundryRoom/WP{i}"
                                      for i in range(len(fp.WAYPOINTS["LaundryRoomWaypoints"]))],
             "audioSource": "@.", "angry": sounds.effect("angry"), "hit": sounds.effect("grunt"),
             "babyLaugh": sounds.effect("giggle"), "chaseCue": sounds.effect("chase"),
             "tipLine": "@GameManager"},
        ],
    }


def waypoints():
    rooms = {"KitchenWaypoints": "Kitchen", "TVLawnWaypoints": "TVLawn", "BedRoomWaypoints": "BedRoom",
             "LaundryRoomWaypoints": "LaundryRoom"}
    children = []
    for key, room in rooms.items():
        pts = [{"name": f"WP{i}", "transform": {"position": [x, y, z], "rotation": [0, yaw, 0]}}
               for i, (x, y, z, yaw) in enumerate(fp.WAYPOINTS[key])]
        children.append({"name": room, "children": pts})
    return {"name": "Waypoints", "children": children}


def objective_manager(t):
    banner = "@Canvas/ObjectiveBG"
    return {"type": "ObjectiveManager", "levels": levels.level_data(t),
            "objectiveBG": banner, "objectiveText": f"{banner}/ObjectiveText",
            "Objectivetext_2": f"{banner}/CounterText", "levelText": f"{banner}/LevelText",
            "progressSlider": f"{banner}/ProgressSlider",
            "rewardText": "@Canvas/LevelCompletePanel/Card/RewardText",
            "keysCount": "@Canvas/LevelCompletePanel/Card/KeysRow/KeysCount",
            "footBall": "@Props/football", "footBallTransform": "@FootBallSpawn",
            "keyAttractor": "@Canvas/KeyAttractor", "arrows": objective_props.ARROW_PATHS,
            "successSound": sounds.effect("keys"), "duckSound": sounds.effect("squeak"),
            "arrowSound": sounds.effect("whoosh")}


def game_manager(t):
    return {
        "name": "GameManager",
        "components": [
            # The first song plays from the start, muted until the headphones go on;
            # "Next song" then walks on from the second.
            {"type": "AudioSource", "clip": MUSIC[0], "playOnAwake": True, "music": True, "loop": True,
             "mute": True, "volume": 0.6},
            objective_manager(t),
            {"type": "PlayerInventory", "keyText": "@Canvas/KeyCounter/KeyText"},
            {"type": "GameManager", "LoadingPanel": "@Canvas/LoadingPanel", "FailPanel": "@Canvas/FailPanel",
             "PausePanel": "@Canvas/PausePanel", "GamePlayButtons": "@Canvas/PlayerControls",
             "HeadPhone": "@Headphones", "HeadPhoneOPenBtn": "@Canvas/HeadPhoneOPenBtn",
             "HeadPhoneUI": "@Canvas/HeadPhoneUI", "levelCompletePanel": "@Canvas/LevelCompletePanel",
             "confetti": "@MainCamera/Confetti", "nonClickableImage": "@Canvas/NonClickableImage",
             "popupPanel": "@Canvas/PopupPanel",
             "popupText": "@Canvas/PopupPanel/PopupText", "messageText": "@Canvas/MessageText",
             "pickThrowManager": "@Player:PickAndThrow", "headphoneUiAnimator": "@Canvas/HeadPhoneUI",
             "audioSource": "@.", "audioClips": MUSIC, "currentAudioIndex": 1,
             "chests": [f"@Chests/Chest{i}" for i in range(len(fp.CHESTS))], "arcCurve": [[0, 0], [0.5, 1], [1, 0]], "arcHeight": 0.5},
            {"type": "ShowTextSequentially", "textDisplay": "@Canvas/TipText", "delayBetweenTexts": 2,
             "messages": t.texts("kTips")},
        ],
    }


def headphones():
    return {
        "name": "Headphones", "active": False, "transform": {"position": [-1.0, 0.55, 4.0]},
        "components": [{"type": "Animator", "controller": "anim/headphone/headphone.controller.json"}],
        # The headphone clips turn "Body"; the object itself is left to the hub's move.
        "children": [{"name": "Body", "children": [
            {"name": "Band", "transform": {"position": [0, 0.09, 0], "scale": [0.22, 0.03, 0.05]},
             "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["#8e6bd6"]}]},
            {"name": "EarL", "transform": {"position": [-0.11, 0, 0], "scale": [0.05, 0.1, 0.1]},
             "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["#5b3fa8"]}]},
            {"name": "EarR", "transform": {"position": [0.11, 0, 0], "scale": [0.05, 0.1, 0.1]},
             "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["#5b3fa8"]}]},
        ]}],
    }


def lights():
    return {"name": "Sun", "transform": {"rotation": [52, -35, 0]},
            "components": [{"type": "Light", "intensity": 1.05, "color": "#fff4e0", "ambient": "#8a8fa8"}]}


def scene(t):
    p = player()
    p["children"] = [ground_check(), camera_target()]
    cam = camera()
    cam["children"] = [objective_props.confetti()]
    first_level = levels.level_data(t)[0]
    under, over = hud_objectives.pieces(first_level["objectives"][0], len(first_level["objectives"]))
    g = grandpa()
    g["children"] = [
        {"name": "GrandpaCamera", "transform": {"position": [0, 1.6, 1.6], "rotation": [10, 180, 0]},
         "components": [{"type": "Camera", "enabled": False, "fieldOfView": 60},
                        {"type": "Animator", "enabled": False,
                         "controller": "anim/camera/catch_camera.controller.json"}]},
        {"name": "Bang", "active": False, "transform": {"position": [0, 1.9, 0.3]},
         "components": [{"type": "ParticleSystem", "look": "bang", "looping": False, "burstCount": 30,
                         "rateOverTime": 0, "startSpeed": 2, "startLifetime": 0.6, "startSize": 0.12,
                         "coneAngle": 80, "collision": False, "startColor": "#ffd23f"}]},
    ]
    g["overrides"] = [
        {"path": "BabyHoldPoint", "children": [
            {"name": "DummyBaby", "active": False, "prefab": "prefabs/characters/baby.json",
             "transform": {"rotation": [-45, 0, 0], "scale": 0.8}}]},
        {"path": "ArmR/HandR", "components": [{"type": "RigWeight", "target": "@GrandPa/BabyHoldPoint", "weight": 0}]},
        {"path": "ArmL/HandL", "components": [{"type": "RigWeight", "target": "@GrandPa/BabyHoldPoint", "weight": 0}]},
    ]
    tools.dress(g)
    objects = [
        lights(), geometry.house(), waypoints(), cam, p, g, headphones(), props.football_net(),
        {"name": "Props", "children": props.placed_instances()},
        objective_props.football_spawn(), objective_props.chests(t), objective_props.arrows(),
        hud.hud(t, under, over), game_manager(t),
    ]
    rats.install(objects)
    scratch.install(objects)
    looks.install(objects, p, g)
    return weapons.apply({"name": "Game", "objects": objects})


def outputs():
    """Every file the generator owns, built in full before any is written, so
    that a missing text leaves the old files as they were."""
    t = texts.read()
    files = []
    for kind in props.KINDS:
        files.append((f"prefabs/props/{kind.lower()}.json", props.prop_prefab(kind)))
        if props.KINDS[kind][6]:
            files.append((f"prefabs/broken/{kind.lower()}_broken.json", props.broken_prefab(kind)))
    files += weapons.prefabs()
    files.append(("scenes/game.json", scene(t)))
    files += scratch.outputs()
    files += looks.outputs()
    files.append(("scenes/splash.json", menus.splash(t)))
    files.append(("scenes/main_menu.json", menus.main_menu(t)))
    return services.install(files)


def write(path, data, check):
    text = json.dumps(data, indent=1) + "\n"
    full = os.path.join(ASSETS, path)
    if check:
        try:
            with open(full) as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(f"assets/{path} is out of date: run python3 scripts/scenes/gen_scenes.py")
            return False
        return True
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)
    return True


def main():
    check = "--check" in sys.argv
    try:
        files = outputs()
    except (texts.TextsError, levels.LevelError) as e:
        print(f"gen_scenes: {e}", file=sys.stderr)
        return 1
    ok = True
    for path, data in files:
        ok &= write(path, data, check)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
