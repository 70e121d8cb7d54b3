"""The tools GrandPa can carry and the skins his cardigan can wear: what
the menu's tool panel offers and what the game scene puts on him. The tool
models are scripts/models/tool_models.py's files; the skins are
scripts/looks/make_skins.py's pictures, worn through one shared material."""

# Index = tool index ("SelectedToolIndex"), the models' order in tool_models.py.
TOOLS = [("FryingPan", "Frying pan", "models/tools/frying_pan.glb"),
         ("RollingPin", "Rolling pin", "models/tools/rolling_pin.glb"),
         ("FlySwatter", "Fly swatter", "models/tools/fly_swatter.glb")]

# Index = skin index ("GrannyTextureIndex"); skin 0 is the cardigan he is modelled in.
SKINS = [f"pictures/grandpa_skins/skin{i}.png" for i in range(3)]
SKIN_NAMES = ["Olive knit", "Red stripes", "Blue checks"]
SKIN_MATERIAL = "grandpa_cardigan"  # assets/materials.json

# His left fist holds a tool as the right one holds the cane: the grip in the
# palm, the working end hanging down.
GRIP = [0, -0.045, 0.0]


def tool_object(i, active):
    name, _, model = TOOLS[i]
    return {"name": name, "active": active, "transform": {"position": list(GRIP)},
            "components": [{"type": "MeshRenderer", "mesh": model}]}


def dress(grandpa, with_tools=True):
    """A GrandPa prefab instance in the shared cardigan material and, for the
    game, the tools in his left hand (all hidden; GrandPaChoices shows the
    one stored) with the component that chooses."""
    overrides = grandpa.setdefault("overrides", [])

    def at(path):
        found = next((o for o in overrides if o["path"] == path), None)
        if found is None:
            found = {"path": path}
            overrides.append(found)
        return found

    at("GrandPaSkin").setdefault("components", []).append({"type": "MeshRenderer", "materials": [SKIN_MATERIAL]})
    if not with_tools:
        return grandpa
    at("ArmL/HandL").setdefault("children", []).extend(tool_object(i, False) for i in range(len(TOOLS)))
    grandpa.setdefault("components", []).append({
        "type": "GrandPaChoices", "tools": [f"@./ArmL/HandL/{name}" for name, _, _ in TOOLS],
        "skinMaterial": SKIN_MATERIAL, "skinTextures": SKINS})
    return grandpa
