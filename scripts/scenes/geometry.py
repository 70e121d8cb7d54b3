"""Turns the floor plan into scene objects: floors, walls with doors, stairs,
furniture. Every solid piece is a box with a BoxCollider and a MeshRenderer."""

import floorplan as fp


def box(name, centre, size, colour, collider=True, layer=None, tag=None, shadows=True):
    obj = {
        "name": name,
        "transform": {"position": [round(c, 4) for c in centre], "scale": [round(s, 4) for s in size]},
        "components": [
            {"type": "MeshRenderer", "mesh": "cube", "materials": [colour], "castShadows": shadows},
        ],
    }
    if collider:
        obj["components"].append({"type": "BoxCollider"})
    if layer:
        obj["layer"] = layer
    if tag:
        obj["tag"] = tag
    return obj


def wall_segments(x0, z0, x1, z1, doors, y0, height, door_h):
    """Pieces of a straight wall with door gaps (and lintels above them)."""
    horizontal = abs(z1 - z0) < 1e-6
    a0, a1 = (x0, x1) if horizontal else (z0, z1)
    # A door is its centre (DOOR_W wide) or (centre, width).
    spans = [d if isinstance(d, tuple) else (d, fp.DOOR_W) for d in doors]
    gaps = sorted((c - w / 2, c + w / 2) for c, w in spans)
    pieces, start = [], a0
    for g0, g1 in gaps:
        if g0 > start:
            pieces.append((start, g0, y0, height))
        pieces.append((g0, g1, y0 + door_h, height - door_h))  # lintel
        start = g1
    if a1 > start:
        pieces.append((start, a1, y0, height))
    out = []
    for p0, p1, py, ph in pieces:
        mid, length = (p0 + p1) / 2, p1 - p0
        if horizontal:
            centre = (mid, py + ph / 2, z0)
            size = (length, ph, fp.WALL_THICK)
        else:
            centre = (x0, py + ph / 2, mid)
            size = (fp.WALL_THICK, ph, length)
        out.append((centre, size))
    return out


def storey(level, rooms, walls, furniture, wall_colour):
    y = fp.GROUND_Y + level * fp.STOREY
    children = []
    # Floors per room (the first floor leaves the stairwell open).
    for name, rx0, rz0, rx1, rz1, colour in rooms:
        pieces = [(rx0, rz0, rx1, rz1)]
        if level == 1:
            s = fp.STAIRS
            run = int(round(fp.STOREY / s["riser"])) * s["tread"]
            hole = (s["x0"] - 0.1, s["z0"] - run, s["x1"] + 0.1, s["z0"])
            pieces = subtract(pieces[0], hole)
        for i, (a, b, c, d) in enumerate(pieces):
            children.append(box(f"{name}Floor{i}", ((a + c) / 2, y - fp.FLOOR_THICK / 2, (b + d) / 2),
                                (c - a, fp.FLOOR_THICK, d - b), colour, layer="Ground", shadows=False))
    # Outer walls with windows left as plain wall (doors to the porch on the north-east).
    h = fp.WALL_H if level == 0 else 1.2  # the first floor has a low parapet so the camera sees in
    doors = fp.OUTER_DOORS if level == 0 else {}
    outer = [
        (fp.X0, fp.Z0, fp.X1, fp.Z0, doors.get("south", [])), (fp.X0, fp.Z1, fp.X1, fp.Z1, doors.get("north", [])),
        (fp.X0, fp.Z0, fp.X0, fp.Z1, doors.get("west", [])), (fp.X1, fp.Z0, fp.X1, fp.Z1, doors.get("east", [])),
    ]
    k = 0
    for x0, z0, x1, z1, doors in outer:
        for centre, size in wall_segments(x0, z0, x1, z1, doors, y, h, fp.DOOR_H):
            children.append(box(f"OuterWall{k}", centre, size, wall_colour, layer="Wall"))
            k += 1
    ih = fp.WALL_H if level == 0 else 2.4
    for x0, z0, x1, z1, doors in walls:
        for centre, size in wall_segments(x0, z0, x1, z1, doors, y, ih, fp.DOOR_H):
            children.append(box(f"Wall{k}", centre, size, wall_colour, layer="Wall"))
            k += 1
    for name, x, fy, z, sx, sy, sz, colour in furniture:
        children.append(box(name, (x, y + fy + sy / 2, z), (sx, sy, sz), colour))
    return children


def subtract(rect, hole):
    """Splits rect (x0, z0, x1, z1) into up to four rects around hole."""
    x0, z0, x1, z1 = rect
    hx0, hz0, hx1, hz1 = max(hole[0], x0), max(hole[1], z0), min(hole[2], x1), min(hole[3], z1)
    if hx0 >= hx1 or hz0 >= hz1:
        return [rect]
    out = []
    if hz0 > z0:
        out.append((x0, z0, x1, hz0))
    if hz1 < z1:
        out.append((x0, hz1, x1, z1))
    if hx0 > x0:
        out.append((x0, hz0, hx0, hz1))
    if hx1 < x1:
        out.append((hx1, hz0, x1, hz1))
    return out


def stairs():
    s = fp.STAIRS
    steps = int(round(fp.STOREY / s["riser"]))
    out = []
    for i in range(steps):
        top = (i + 1) * s["riser"]
        z = s["z0"] - i * s["tread"] - s["tread"] / 2
        out.append(box(f"Step{i:02d}", ((s["x0"] + s["x1"]) / 2, top / 2, z),
                       (s["x1"] - s["x0"], top, s["tread"]), "#b07a4f", layer="Ground"))
    # A banister on the open side.
    run = steps * s["tread"]
    out.append(box("Banister", (s["x0"] - 0.1, fp.STOREY / 2 + 0.5, s["z0"] - run / 2),
                   (0.08, 1.0, run), "#6b4a2b", collider=False))
    return out


def house():
    ground = storey(0, fp.GROUND_ROOMS, fp.GROUND_WALLS, fp.FURNITURE_GROUND, "#f2e8d5")
    first = storey(1, fp.FIRST_ROOMS, fp.FIRST_WALLS, fp.FURNITURE_FIRST, "#eadff2")
    return {
        "name": "House",
        "children": [
            {"name": "GroundFloor", "children": ground},
            {"name": "Stairs", "children": stairs()},
            {"name": "FirstFloor", "children": first},
            garden(),
        ],
    }


def garden():
    g = fp.GARDEN
    w, d, h = g["x1"] - g["x0"], g["z1"] - g["z0"], g["fence_h"]
    cx, cz = (g["x0"] + g["x1"]) / 2, (g["z0"] + g["z1"]) / 2
    # The lawn's top is a little below the house floors so the slabs do not fight it.
    parts = [box("Lawn", (cx, -0.11, cz), (w, 0.2, d), "grass", layer="Ground", shadows=False)]
    for name, centre, size in [
        ("FenceS", (cx, h / 2, g["z0"]), (w, h, 0.12)), ("FenceN", (cx, h / 2, g["z1"]), (w, h, 0.12)),
        ("FenceW", (g["x0"], h / 2, cz), (0.12, h, d)), ("FenceE", (g["x1"], h / 2, cz), (0.12, h, d)),
    ]:
        parts.append(box(name, centre, size, "#f4f4f0", layer="Wall"))
    # The last stands north of the porch's opening, at the end of the escape run.
    trees = [(-22, 14), (20, -16), (-20, -15), (22, 15), (0, 19), (-25, 0), (fp.PORCH_OPENING[0], 21)]
    for i, (x, z) in enumerate(trees):
        parts.append(box(f"Trunk{i}", (x, 1.0, z), (0.4, 2.0, 0.4), "#7a5230", layer="Wall"))
        parts.append({"name": f"Crown{i}", "transform": {"position": [x, 2.8, z], "scale": [2.6, 2.2, 2.6]},
                      "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["#3f8f3f"]}]})
    return {"name": "Garden", "children": parts}
