"""The toy weapons in the game scene: the models in the baby's hands with
their muzzles, hold points and spray streams, the fruit and arrow prefabs
they fire, the hand rigs, the fire and spray buttons with the shot count,
the pickup panel, and the five pickups placed in the house.

gen_scenes.py calls `prefabs()` for the files and `apply(scene)` on the
finished game scene; everything weapon-shaped is written here."""

import floorplan as fp
import sounds

# The pickups: (tag, object name, x, y above its storey floor, z, storey, model).
# The tag picks the weapon and a word of the name the panel's picture and
# question (GunPickupTrigger.h).
PICKUPS = [
    ("Rocket", "RocketLauncherPickup", 3.0, 0.0, 0.4, 0, "launcher"),
    ("WaterGun", "WaterGunPickup", 6.5, 0.0, 3.2, 0, "water_gun"),
    ("ShockGun", "ShockGunPickup", -6.5, 0.0, 3.2, 0, "shock_gun"),
    ("archery", "ArcheryPickup", -5.0, 0.0, -3.0, 0, "bow"),
    ("crossBow", "CrossBowPickup", 2.5, 0.0, -5.5, 0, "crossbow"),
]
# Picture sprites by the panel's index (engine/ui/ui_toy_sprites.h).
SPRITES = ["launcher", "water_gun", "shock_gun", "bow", "crossbow"]

FRUIT = "prefabs/weapons/fruit.json"
ARROW = "prefabs/weapons/arrow.json"
# m/s of the fruit and of the arrow (a 1 kg arrow: the impulse is its speed).
FIRE_SPEED = 14

# Where the held weapon sits on the baby (its own frame: +Z ahead), in
# front of the chest at the height the carrying clips hold the hands.
MOUNT = [-0.1, 0.34, 0.32]
# Toys a size up from the hands that hold them, so they read over the baby's back.
MOUNT_SCALE = 1.4


def model(name, glb, position=(0, 0, 0), rotation=(0, 0, 0), scale=1.0):
    return {"name": name, "transform": {"position": list(position), "rotation": list(rotation), "scale": scale},
            "components": [{"type": "MeshRenderer", "mesh": f"models/weapons/{glb}.glb"}]}


def stream(name, tag, look, colour, speed):
    # Particles leave along the muzzle's forward and hit what they meet
    # except the baby: GrandPa's reaction reads the emitter's tag.
    return {"name": name, "tag": tag, "active": False, "layer": "Particles",
            "components": [{"type": "ParticleSystem", "look": look, "rateOverTime": 90, "startSpeed": speed,
                            "startLifetime": 0.9, "startSize": 0.07, "coneAngle": 6, "gravityModifier": 0.3,
                            "startColor": colour,
                            "collidesWith": ["Default", "Ground", "Wall", "Pickable", "GrandPa"]},
                           # Toward what the centre dot shows, past the shoulder camera's offset.
                           {"type": "StreamAim"}]}


# Each controller's weapon set: the object under Player that holds its five
# models, and the start of its HUD widgets' names. The second controller
# (Pick_Throw_Manager, equipped by the chests) gets objects of its own: a
# model shown is the weapon held, so a shared launcher would make one click
# of a shared fire button fire from both controllers, and a shared water
# gun would drain on both under one "WaterFire" hold. Its buttons and shot
# count sit where PickAndThrow's do; the code keeps the baby to one weapon
# at a time across both, so only one of each pair is ever shown.
SETS = {"PickAndThrow": ("Weapons", ""), "Pick_Throw_Manager": ("SecondWeapons", "Second")}


def held_weapons(name="Weapons"):
    """Player/<name>: every weapon hidden until equipped."""
    def weapon(name, glb, children, transform=None):
        w = {"name": name, "active": False, "children": [model("Model", glb)] + children}
        if transform:
            w["transform"] = transform
        return w

    return {"name": name, "transform": {"position": MOUNT, "scale": MOUNT_SCALE}, "children": [
        weapon("RocketLauncher", "launcher", [{"name": "FirePoint", "transform": {"position": [0, 0.08, 0.33]}}]),
        weapon("WaterGun", "water_gun", [{"name": "Muzzle", "transform": {"position": [0, 0.08, 0.27]},
                                          "children": [stream("WaterStream", "WaterParticles", "water", "#4fc3f7", 7)]}]),
        weapon("ShockGun", "shock_gun", [{"name": "Muzzle", "transform": {"position": [0, 0.075, 0.28]},
                                          "children": [stream("ShockStream", "ShockParticles", "shock", "#fff176", 9)]}]),
        # Canted over to the left, as an archer in a hurry holds it: the baby's
        # head hides an upright bow from the camera behind.
        weapon("Bow", "bow", [{"name": "ArrowHoldPoint", "transform": {"position": [0.0, 0.0, 0.07]}}],
               {"position": [-0.1, 0.05, 0.0], "rotation": [0, 0, -35]}),
        # Nose up a little, so the prod shows its face over the baby's head.
        weapon("CrossBow", "crossbow", [{"name": "ArrowHoldPoint_2", "transform": {"position": [0, 0.1, 0.16]}}],
               {"position": [0.0, 0.06, 0.0], "rotation": [-28, 0, 0]}),
    ]}


def rig_targets():
    """Where the rigs put the arms and the head while a weapon is held: the
    arms turned forward onto the grip and the fore-end, the head up along
    the aim."""
    return {"name": "WeaponRig", "children": [
        {"name": "ArmRAim", "transform": {"position": [0.115, 0.29, 0.13], "rotation": [-100, -25, 0]}},
        {"name": "ArmLAim", "transform": {"position": [-0.115, 0.29, 0.13], "rotation": [-105, 5, 0]}},
        {"name": "HeadAim", "transform": {"position": [0, 0.3, 0.17], "rotation": [-12, 0, 0]}},
    ]}


def rig(path, target):
    return {"path": path, "components": [{"type": "RigWeight", "target": f"@Player/WeaponRig/{target}",
                                          "weight": 0, "position": False, "rotation": True}]}


def weapon_fields(controller):
    """The weapon fields both controllers share, pointed at that controller's own set."""
    name, ui = SETS[controller]
    w = f"@Player/{name}"
    return {
        "RocketLauncher": f"{w}/RocketLauncher", "rocketBullet": f"prefab:{FRUIT}",
        "FireButton": f"@Canvas/{ui}FireButton",
        "waterBullet": f"{w}/WaterGun/Muzzle/WaterStream", "waterGun": f"{w}/WaterGun",
        "waterFireButton": f"@Canvas/{ui}WaterFireButton", "shockBullet": f"{w}/ShockGun/Muzzle/ShockStream",
        "shockGun": f"{w}/ShockGun", "bowModel": f"{w}/Bow", "crossbow_2": f"{w}/CrossBow",
        "arrowTemplate": f"prefab:{ARROW}", "fireSpeed": FIRE_SPEED, "firePoint": f"{w}/RocketLauncher/FirePoint",
        "arrowHoldPoint": f"{w}/Bow/ArrowHoldPoint", "arrowHoldPoint_2": f"{w}/CrossBow/ArrowHoldPoint_2",
        "bulletCountText": f"@Canvas/{ui}BulletCountText",
    }


def pick_and_throw_fields():
    fields = weapon_fields("PickAndThrow")
    fields.update({"objectiveManager": "@GameManager:ObjectiveManager",
                   "pickButtonHighlighter": "@Canvas/PlayerControls/PlayButtons/PickButton"})
    return fields


def second_hand_fields():
    # Its shot sounds are its own fields (PickAndThrow reads the objective
    # manager's): the same squeaky duck and whoosh.
    fields = weapon_fields("Pick_Throw_Manager")
    fields.update({"duckSound": sounds.effect("squeak"), "arrowSound": sounds.effect("whoosh")})
    return fields


def pickup_trigger():
    return {"type": "GunPickupTrigger", "pickThrowManager": "@Player:PickAndThrow", "pickupPanel": "@Canvas/PickupPanel",
            "gunSprites": SPRITES, "gunText": "@Canvas/PickupPanel/Question",
            "gunImage": "@Canvas/PickupPanel/Picture", "RightHand": "@Player/ArmR", "LeftHand": "@Player/ArmL",
            "HeadAim": "@Player/Head"}


def fruit_prefab():
    return {"name": "Fruit", "tag": "Bullet", "layer": "Default",
            "components": [
                {"type": "Rigidbody", "mass": 0.3, "angularDrag": 0.5},
                {"type": "SphereCollider", "radius": 0.06},
                {"type": "ThrowableObject", "audioClip": sounds.effect("squeak")},
                {"type": "TrailRenderer", "time": 0.25, "width": 0.05, "color": [1, 0.55, 0.3, 0.6]},
            ],
            "children": [{"name": "Body", "transform": {"scale": 0.12},
                          "components": [{"type": "MeshRenderer", "mesh": "models/props/apple.glb"}]}]}


def arrow_prefab():
    # Kinematic while nocked (it rides the bow); the shot makes it dynamic,
    # doubles its size and turns its streak on.
    return {"name": "Arrow", "layer": "Default", "transform": {"scale": 0.5},
            "components": [
                {"type": "Rigidbody", "mass": 1, "isKinematic": True, "angularDrag": 2},
                {"type": "CapsuleCollider", "radius": 0.02, "height": 0.3, "direction": 2},
                {"type": "ThrowableObject", "audioClip": sounds.effect("pop")},
                {"type": "TrailRenderer", "time": 0.3, "width": 0.03, "color": [1, 1, 1, 0.65], "emitting": False},
            ],
            "children": [model("Model", "arrow")]}


def prefabs():
    return [(FRUIT, fruit_prefab()), (ARROW, arrow_prefab())]


def pickups():
    out = []
    for tag, name, x, y, z, storey, glb in PICKUPS:
        base = storey * fp.STOREY
        out.append({
            "name": name, "tag": tag, "transform": {"position": [x, round(base + y, 3), z]},
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [0.8, 0.8, 0.8], "center": [0, 0.4, 0]},
                           {"type": "PickupBob", "model": f"@WeaponPickups/{name}/Model", "height": 0.08, "period": 1.6,
                            "turnSpeed": 90}],
            "children": [
                # Twice its size in the hands, so it reads from across a room.
                model("Model", glb, position=(0, 0.45, 0), rotation=(0, 30, 0), scale=2.0),
                {"name": "Glow", "transform": {"position": [0, 0.01, 0], "scale": [0.7, 0.005, 0.7]},
                 "components": [{"type": "MeshRenderer", "mesh": "cylinder", "materials": ["#fff3a0"],
                                 "castShadows": False}]},
            ]})
    return {"name": "WeaponPickups", "children": out}


def fire_widgets(hud, ui):
    """One controller's fire and spray buttons where the pick button sits, and the shot count over them."""
    fire = hud.button(f"{ui}FireButton", hud.at(1, 0, (-340, 240), (190, 190)), "Fire!", [], colour="#e74c3c",
                      active=False)
    spray = hud.button(f"{ui}WaterFireButton", hud.at(1, 0, (-340, 240), (190, 190)), "Spray", [],
                       colour="#23a6f0", active=False, extra=({"type": "OnScreenButton", "button": "WaterFire"},))
    count = hud.text(f"{ui}BulletCountText", hud.at(1, 0, (-340, 380), (260, 70)), "", 54, colour="#fff8e1")
    return [fire, spray, count]


def hud_widgets(hud):
    """Both controllers' fire widgets and the pickup panel."""
    trigger = "@Player:GunPickupTrigger"
    panel = hud.panel("PickupPanel", hud.at(0.5, 0.5, (0, 0), (880, 560)), "#2b2f45ee", [
        hud.image("Picture", hud.at(0.5, 0.5, (0, 90), (260, 260)), "#ffd23f", sprite=SPRITES[0]),
        hud.text("Question", hud.at(0.5, 0.5, (0, -100), (820, 80)), "", 46),
        hud.button("Confirm", hud.at(0.5, 0, (-150, 70), (260, 100)), "Yes!", [trigger + ".OnPickupConfirmed"],
                   colour="#3fa34d"),
        hud.button("Cancel", hud.at(0.5, 0, (150, 70), (260, 100)), "No", [trigger + ".OnPickupCancelled"],
                   colour="#e05d5d"),
    ], active=False)
    widgets = []
    for _, ui in SETS.values():
        widgets += fire_widgets(hud, ui)
    return widgets + [panel]


def _find(objects, name):
    for o in objects:
        if o.get("name") == name:
            return o
    raise KeyError(name)


def _component(obj, type_name):
    for c in obj["components"]:
        if c["type"] == type_name:
            return c
    raise KeyError(type_name)


def apply(scene):
    """Adds the weapons to the built game scene."""
    import hud
    objects = scene["objects"]
    player = _find(objects, "Player")
    player["children"] += [held_weapons(name) for name, _ in SETS.values()] + [rig_targets()]
    player["overrides"] += [rig("ArmR", "ArmRAim"), rig("ArmL", "ArmLAim"), rig("Head", "HeadAim")]
    _component(player, "PickAndThrow").update(pick_and_throw_fields())
    # The chests' rewards equip the second controller (pickRocketLauncher,
    # pickWaterGun, pickShockGun by name). Its own models, buttons and count
    # (SETS above) give each press one owner: its fire button fires only its
    # weapon, and since an equip on either controller puts the other's
    # weapon away, one "WaterFire" hold sprays from one gun and a "Pick"
    # press while it is armed clicks its fire button alone.
    _component(player, "Pick_Throw_Manager").update(second_hand_fields())
    player["components"].append(pickup_trigger())
    # The play buttons a weapon hides: the pick button, which the fire and
    # spray buttons replace; the stick, the look area, jump and run stay.
    canvas = _find(objects, "Canvas")
    controls = _find(canvas["children"], "PlayerControls")
    pick = _find(controls["children"], "PickButton")
    controls["children"][controls["children"].index(pick)] = {
        "name": "PlayButtons", "components": [hud.full()], "children": [pick]}
    _component(_find(objects, "GameManager"), "GameManager")["GamePlayButtons"] = "@Canvas/PlayerControls/PlayButtons"
    # Over the HUD but under the pause, fail and loading panels.
    at = canvas["children"].index(_find(canvas["children"], "PausePanel"))
    canvas["children"][at:at] = hud_widgets(hud)
    objects.insert(objects.index(_find(objects, "Props")) + 1, pickups())
    return scene
