"""What the objectives set up in the world: the two chests with their lids,
rewards and sparkles, the guide arrows that bob over what an objective
points at, the football's spawn point and the level's confetti."""

import floorplan as fp
import levels

CHEST_MODEL = "models/chest.glb"  # scripts/models/gen_models.py: a Base and a hinged Lid
CHEST_SIZE = (0.8, 0.56, 0.5)     # metres, the model's bounds (lid shut)

# What each chest may hold (name, sprite). A name of the form kReward... is
# one of the five the chest code acts on, read from GameTexts.h ("Rocket
# Launcher", "Water Gun", "Shock Gun", "HeadPhone", "Tab"); any other is
# shown and collected without an effect.
REWARDS = [
    [("kRewardHeadPhone", "headphones"), ("kRewardWaterGun", "watergun"), ("kRewardShockGun", "bolt"),
     ("Gold Star", "star")],
    [("kRewardRocketLauncher", "rocket"), ("kRewardTab", "tablet"), ("kRewardShockGun", "bolt"),
     ("Toy Ball", "circle")],
]


def reward_name(t, name):
    return t[name] if name.startswith("kReward") else name


REWARD_PANEL = "@Canvas/ChestRewardPanel"

# The order of the objective manager's `arrows`: 0 the football, 1 the rat
# machine, 2 the house chest, 3 the first-floor chest.
ARROW_PATHS = ["@Arrows/FootballArrow", "@Arrows/RatMachineArrow", "@Chests/Chest0/Arrow", "@Chests/Chest1/Arrow"]


def arrow(name, position, active=False):
    """A downward arrow whose tip is the object's origin; its Animator bobs
    the Body above the tip. Hidden until an objective shows it."""
    x, y, z = position
    paint = ["#ff9a1f"]
    return {
        "name": name, "active": active, "transform": {"position": [round(x, 3), round(y, 3), round(z, 3)]},
        "components": [{"type": "Animator", "controller": "anim/arrow/arrow.controller.json"}],
        "children": [{"name": "Body", "children": [
            {"name": "Head", "transform": {"position": [0, 0.2, 0], "rotation": [180, 0, 0], "scale": [0.4, 0.4, 0.4]},
             "components": [{"type": "MeshRenderer", "mesh": "cone", "materials": paint, "castShadows": False}]},
            {"name": "Shaft", "transform": {"position": [0, 0.58, 0], "scale": [0.14, 0.2, 0.14]},
             "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": paint,
                             "castShadows": False}]},
        ]}],
    }


def sparkles(name="Sparkles"):
    """The chest's opening burst, shown 0.7 s into the opening."""
    return {"name": name, "active": False, "transform": {"position": [0, 0.45, 0], "rotation": [-90, 0, 0]},
            "components": [{"type": "ParticleSystem", "look": "bang", "looping": False, "burstCount": 40,
                            "rateOverTime": 0, "startSpeed": 2.2, "startLifetime": 1.1, "startSize": 0.05,
                            "coneAngle": 35, "gravityModifier": 0.3, "collision": False,
                            "startColor": "#ffd23f"}]}


def chest(t, index):
    x, y, z, yaw = fp.CHESTS[index]
    path = f"@Chests/Chest{index}"
    sx, sy, sz = CHEST_SIZE
    return {
        # "Machine": the layer of what the baby works rather than carries (the rat
        # machine, the chests). Both hands aim at it; neither picks it up, and the
        # second hand's scratch, which takes anything on "Pickable", leaves it be.
        "name": f"Chest{index}", "tag": "Chest", "layer": "Machine", "active": False,
        "transform": {"position": [x, y, z], "rotation": [0, yaw, 0]},
        "components": [
            {"type": "BoxCollider", "size": [sx, sy, sz], "center": [0, sy / 2, 0]},
            {"type": "ChestManager", "RequiredKeys": levels.CHEST_PRICES[index], "animator": f"{path}/Model",
             "particles": f"{path}/Sparkles", "rewardPanel": REWARD_PANEL,
             "rewardImage": f"{REWARD_PANEL}/RewardDisc/RewardImage", "rewardText": f"{REWARD_PANEL}/RewardText",
             "rewardButton": f"{REWARD_PANEL}/CollectButton",
             "possibleRewards": [{"itemName": reward_name(t, n), "itemSprite": s} for n, s in REWARDS[index]],
             # Weapon rewards go to the second hand, as the chest's reward calls it.
             "disableDelay": 5, "pickThrowManager": "@Player:Pick_Throw_Manager"},
        ],
        "children": [
            # The model's nodes become Model/Base and Model/Lid; the chest clips turn "Lid".
            {"name": "Model", "components": [
                {"type": "ModelInstance", "model": CHEST_MODEL},
                {"type": "Animator", "controller": "anim/chest/chest.controller.json"},
                {"type": "Outline", "enabled": False}]},
            # High enough to leave the chest in view once the baby is at it.
            arrow("Arrow", (0, 1.15, 0)),
            sparkles(),
        ],
    }


def chests(t):
    return {"name": "Chests", "children": [chest(t, i) for i in range(len(fp.CHESTS))]}


def arrows():
    fx, fy, fz = fp.FOOTBALL_SPAWN
    rx, ry, rz = fp.RAT_MACHINE_SPOT
    return {"name": "Arrows", "children": [
        arrow("FootballArrow", (fx, fy + 0.45, fz)),
        arrow("RatMachineArrow", (rx, ry + 1.6, rz)),
    ]}


def football_spawn():
    x, y, z = fp.FOOTBALL_SPAWN
    return {"name": "FootBallSpawn", "transform": {"position": [x, y, z]}}


def confetti():
    """The level's celebration: coloured flakes thrown up in front of the
    camera, falling back across the view around the level-complete panel."""
    return {"name": "Confetti", "active": False, "transform": {"position": [0, -1.2, 3.2], "rotation": [-90, 0, 0]},
            "components": [{"type": "ParticleSystem", "look": "confetti", "looping": True, "rateOverTime": 200,
                            "startSpeed": 3.3, "startLifetime": 2.6, "startSize": 0.09, "coneAngle": 70,
                            "gravityModifier": 0.32, "collision": False, "maxParticles": 700}]}
