"""The tools GrandPa can carry round the house, chosen in the menu's tool
panel, as glTF models for gen_models.py. Modelled at their size in metres
with the grip at the origin and the working end down along -Y, as a fist
hanging at his side holds them: a frying pan, a rolling pin and a fly
swatter. The menu's table shows these same files."""
import shapes
from weapon_models import _ball, _box, _linear, _moved, _tube


def _rod(radius, length, material, top=0.0, segments=16):
    """A closed rod of `radius` hanging from `top` down along -Y."""
    return _moved(_tube(radius, length, material, segments=segments), (0, top, 0), rot_x=90)


def frying_pan(b):
    m = [b.material("iron", _linear("#3a3d44")), b.material("handle", _linear("#7a4a2a")),
         b.material("inside", _linear("#5c6068"))]
    handle = _rod(0.016, 0.2, m[1], top=0.04)
    neck = _rod(0.011, 0.06, m[0], top=-0.15)
    # The pan hangs flat to his side, its face towards whoever he faces.
    profile = [(0.0, -0.02), (0.12, -0.02), (0.135, 0.0), (0.14, 0.035), (0.128, 0.035), (0.118, 0.005), (0.0, 0.005)]
    pan = _moved(shapes.lathe(profile, 32, material=m[0]), (0, -0.33, 0), rot_x=90)
    floor = _moved(shapes.ellipsoid(0.115, 0.004, 0.115, material=m[2], segments=24, rings=4), (0, -0.33, 0.006),
                   rot_x=90)
    return [handle, shapes.merge([neck, pan], material=m[0]), floor]


def rolling_pin(b):
    m = [b.material("beech", _linear("#e0b27a")), b.material("knobs", _linear("#c0392b"))]
    body = _rod(0.036, 0.3, m[0], top=-0.09)
    grips = [_rod(0.016, 0.08, m[0], top=0.02), _rod(0.016, 0.08, m[0], top=-0.39)]
    knobs = [_ball(0.024, m[1], (0, 0.03, 0)), _ball(0.024, m[1], (0, -0.48, 0))]
    return [shapes.merge([body] + grips, material=m[0]), shapes.merge(knobs, material=m[1])]


def fly_swatter(b):
    m = [b.material("stick", _linear("#27ae60")), b.material("flap", _linear("#f1c40f")),
         b.material("holes", _linear("#d4a20a"))]
    stick = _rod(0.009, 0.36, m[0], top=0.04)
    flap = _box(0.075, 0.085, 0.006, m[1], (0, -0.4, 0), bevel=0.005)
    holes = [_box(0.006, 0.006, 0.008, m[2], (x * 0.03, -0.4 + y * 0.03, 0), bevel=0.002)
             for x in (-1, 0, 1) for y in (-1, 0, 1)]
    grip = _rod(0.014, 0.09, m[0], top=0.05)
    return [shapes.merge([stick, grip], material=m[0]), flap, shapes.merge(holes, material=m[2])]


# Index = tool index, as the menu's buttons and GrandPa's hand count them.
TOOLS = [("tools/frying_pan.glb", "FryingPan", frying_pan), ("tools/rolling_pin.glb", "RollingPin", rolling_pin),
         ("tools/fly_swatter.glb", "FlySwatter", fly_swatter)]
