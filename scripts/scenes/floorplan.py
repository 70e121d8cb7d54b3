"""The house as data: rooms, walls with doors, stairs, furniture and props.

Units are metres; Y is up, Z is north (forward), X is east (right).
Edit this file to change the house, then run `python3 scripts/scenes/gen_scenes.py`
to write assets/scenes/game.json (the build checks that the file is current).
"""

GROUND_Y = 0.0
FLOOR_THICK = 0.2
STOREY = 3.2            # floor to floor
WALL_THICK = 0.2
WALL_H = STOREY - FLOOR_THICK
DOOR_W = 1.5            # an adult-sized agent passes with room to spare
DOOR_H = 2.2

# The footprint: x -14..14 (28 m), z -9..9 (18 m).
X0, X1, Z0, Z1 = -14.0, 14.0, -9.0, 9.0

# Doors in the ground floor's outer walls (centres along each wall, or
# (centre, width) for a wider gap): the baby escapes into the garden through
# them, where GrandPa can lose it. The porch opens to the north garden across
# most of its width, so a baby chased on the porch runs straight out and on
# to the tree by the north fence (an open run of 20 m and more).
PORCH_OPENING = (11.0, 4.0)
OUTER_DOORS = {"south": [-8.0], "north": [PORCH_OPENING], "west": [5.0], "east": [-5.0]}

# The garden around the house, fenced so nobody wanders off the world.
GARDEN = dict(x0=-30.0, x1=30.0, z0=-24.0, z1=24.0, fence_h=1.0)

# Ground-floor rooms (name, x0, z0, x1, z1, floor colour).
GROUND_ROOMS = [
    ("Kitchen",     -14.0,  1.5,  -4.0,  9.0, "#e9dcc3"),
    ("TVLawn",       -4.0,  1.5,   8.0,  9.0, "#7fae5a"),
    ("Hall",        -14.0, -1.5,  14.0,  1.5, "#c9b28f"),
    ("BedRoom",     -14.0, -9.0,  -2.0, -1.5, "#b9c7e6"),
    ("LaundryRoom",  -2.0, -9.0,   6.0, -1.5, "#d9e6ea"),
    ("StairHall",     6.0, -9.0,  14.0, -1.5, "#c9b28f"),
    ("Porch",         8.0,  1.5,  14.0,  9.0, "#d8c7a2"),
]

# Interior walls: (x0, z0, x1, z1, [door centres along the wall]).
GROUND_WALLS = [
    (-14.0, 1.5, 14.0, 1.5, [-9.0, 2.0, 11.0]),     # north rooms | hall
    (-14.0, -1.5, 14.0, -1.5, [-8.0, 2.0, 10.0]),   # hall | south rooms
    (-4.0, 1.5, -4.0, 9.0, [5.0]),                  # kitchen | TV lawn
    (8.0, 1.5, 8.0, 9.0, [5.0]),                    # TV lawn | porch
    (-2.0, -9.0, -2.0, -1.5, []),                   # bedroom | laundry
    (6.0, -9.0, 6.0, -1.5, [-5.0]),                 # laundry | stair hall
]

# Stairs in the stair hall: the first step is just inside the hall door and
# they climb south (toward -Z) to the first floor.
STAIRS = dict(x0=10.4, x1=12.4, z0=-2.4, riser=0.2, tread=0.3)

# First-floor rooms: the nursery and the playroom in the west, the study and
# the bathroom in the middle, and the landing over the stairs in the east.
FIRST_ROOMS = [
    ("Nursery",  -14.0,  1.0, -2.0, 9.0, "#f3c6d3"),
    ("Playroom", -14.0, -9.0, -2.0, 1.0, "#c9e4f6"),
    ("Study",     -2.0,  1.0,  8.0, 9.0, "#d6c3a0"),
    ("Bathroom",  -2.0, -9.0,  8.0, 1.0, "#e3f1f1"),
    ("Landing",    8.0, -9.0, 14.0, 9.0, "#c9b28f"),
]
FIRST_WALLS = [
    (-14.0, 1.0, -2.0, 1.0, [-8.0]),
    (-2.0, 1.0, 8.0, 1.0, [3.0]),
    (-2.0, -9.0, -2.0, 9.0, [5.0, -5.0]),
    (8.0, -9.0, 8.0, 9.0, [-4.0, 4.0]),
]

# Furniture: static boxes (name, room or "", centre x, y, z, size x, y, z, colour).
# Heights are from the floor of the storey they stand on.
FURNITURE_GROUND = [
    ("Counter",      -13.3, 0.0, 5.0, 1.2, 0.95, 6.0, "#f4f1ea"),
    ("CounterTop",   -13.3, 0.95, 5.0, 1.3, 0.06, 6.1, "#5b5b60"),
    ("Fridge",       -13.2, 0.0, 8.2, 1.0, 2.0, 1.0, "#e8eef0"),
    ("Stove",        -13.3, 0.96, 3.6, 0.9, 0.04, 0.9, "#222226"),
    ("DiningTable",   -8.5, 0.0, 5.5, 2.4, 0.78, 1.4, "#9a6a3e"),
    ("ChairA",        -8.5, 0.0, 4.2, 0.5, 0.9, 0.5, "#7b5231"),
    ("ChairB",        -8.5, 0.0, 6.8, 0.5, 0.9, 0.5, "#7b5231"),
    ("Sofa",           2.0, 0.0, 8.2, 4.0, 0.8, 1.2, "#b2463a"),
    ("SofaBack",       2.0, 0.8, 8.7, 4.0, 0.5, 0.3, "#a23e33"),
    ("Armchair",      -2.2, 0.0, 6.0, 1.2, 0.5, 1.2, "#6d4c8e"),
    ("ArmchairBack",  -2.7, 0.5, 6.0, 0.3, 0.6, 1.2, "#5e4080"),
    ("TVStand",        2.0, 0.0, 2.3, 3.0, 0.5, 0.6, "#3b2f2a"),
    ("TV",             2.0, 0.5, 2.2, 2.2, 1.2, 0.12, "#101014"),
    ("CoffeeTable",    2.0, 0.0, 5.4, 1.8, 0.4, 0.9, "#a0764b"),
    ("Rug",            2.0, 0.0, 5.4, 5.0, 0.02, 3.2, "#e0b24d"),
    ("Bed",          -10.0, 0.0, -7.0, 2.2, 0.55, 3.0, "#f5f5f5"),
    ("Headboard",    -10.0, 0.0, -8.7, 2.4, 1.2, 0.2, "#8d5a3b"),
    ("Wardrobe",      -3.2, 0.0, -8.4, 1.8, 2.2, 0.8, "#8d5a3b"),
    ("Nightstand",    -12.0, 0.0, -8.2, 0.6, 0.6, 0.6, "#8d5a3b"),
    ("Washer",         0.0, 0.0, -8.4, 0.9, 0.95, 0.9, "#f4f6f8"),
    ("Dryer",          1.2, 0.0, -8.4, 0.9, 0.95, 0.9, "#f4f6f8"),
    ("Shelf",          4.5, 0.0, -8.6, 2.5, 1.8, 0.5, "#c7a06b"),
    ("ShoeRack",      13.0, 0.0, 6.0, 0.8, 0.6, 2.0, "#7b5231"),
    ("PorchBench",    13.6, 0.0, 8.0, 0.6, 0.45, 1.6, "#9a6a3e"),   # by the east wall, clear of the opening
]

FURNITURE_FIRST = [
    ("Crib",         -11.0, 0.0, 6.5, 1.4, 0.9, 2.2, "#f7e7a1"),
    ("CribMattress", -11.0, 0.9, 6.5, 1.3, 0.1, 2.1, "#ffffff"),
    ("ToyBox",        -6.0, 0.0, 8.3, 1.4, 0.6, 0.8, "#5aa0d6"),
    ("Dresser",      -13.4, 0.0, 3.5, 0.8, 1.1, 1.8, "#e4b7c4"),
    ("NurseryRug",    -7.5, 0.0, 5.0, 4.0, 0.02, 3.0, "#f9e0a8"),
    ("RockingHorse",  -4.0, 0.0, 3.0, 0.4, 0.8, 1.1, "#d35400"),
    ("ToyShelf",     -13.6, 0.0, -4.0, 0.6, 1.4, 3.0, "#f0b27a"),
    ("PlayMat",       -8.0, 0.0, -4.0, 4.0, 0.03, 4.0, "#9bd37a"),
    ("Slide",         -5.0, 0.0, -7.5, 1.0, 1.0, 2.4, "#e74c3c"),
    ("Desk",           3.0, 0.0, 8.4, 2.2, 0.75, 0.9, "#7b5231"),
    ("DeskChair",      3.0, 0.0, 7.4, 0.6, 0.5, 0.6, "#34495e"),
    ("Bookshelf",      7.4, 0.0, 5.0, 0.6, 2.0, 3.0, "#6b4a2b"),
    ("ReadingChair",   0.0, 0.0, 3.0, 1.1, 0.5, 1.1, "#3f7a5f"),
    ("Bathtub",        5.0, 0.0, -7.8, 3.0, 0.6, 1.6, "#f8f9f9"),
    ("Sink",           0.0, 0.0, -8.5, 1.0, 0.85, 0.6, "#f8f9f9"),
    ("Toilet",        -1.2, 0.0, -6.0, 0.6, 0.45, 0.7, "#f8f9f9"),
    ("BathMat",        4.0, 0.0, -6.2, 1.6, 0.02, 0.9, "#5dade2"),
]

# Where the chests stand (x, y, z, yaw in degrees): index 0 the house chest in
# the bedroom, its lock towards the hall door; index 1 the first-floor chest in
# the study, its lock towards the landing's door.
CHESTS = [(-6.0, 0.0, -4.0, -40), (5.5, STOREY, 2.5, 60)]

# Where the football waits for its objective (the centre of the ball, in the
# hall by the baby's start) and where the rat machine will stand (the laundry).
FOOTBALL_SPAWN = (4.0, 0.12, 0.0)
RAT_MACHINE_SPOT = (3.0, 0.0, -5.0)

# GrandPa's seat: the first TV-lawn waypoint faces the TV from the armchair.
WAYPOINTS = {
    "KitchenWaypoints":     [(-9.0, 0.0, 3.0, 0), (-11.5, 0.0, 6.5, -90), (-6.0, 0.0, 7.5, 90)],
    "TVLawnWaypoints":      [(-1.6, 0.0, 6.0, 90), (4.5, 0.0, 4.0, 180), (5.5, 0.0, 7.0, 0)],
    "BedRoomWaypoints":     [(-8.0, 0.0, -4.0, 180), (-12.5, 0.0, -4.5, -90), (-5.0, 0.0, -6.5, 90)],
    "LaundryRoomWaypoints": [(0.6, 0.0, -6.8, 180), (3.5, 0.0, -3.5, 90)],
}

PLAYER_START = (6.0, 0.0, 0.0)
GRANDPA_START = (-2.0, 0.0, 4.0)
