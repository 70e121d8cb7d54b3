"""The start-up services in the scenes: the services object in the splash
(it lives on through every later scene, so no other scene holds one) and the
review prompt in the game scene (each load of the scene asks again).

The services object's AttributionAppKey stays out of the scene: the key is
build configuration (the CMake cache variable AttributionAppKey), never a
committed file."""


def services_object():
    return {"name": "BrindleAdsManager", "components": [{"type": "BrindleAdsManager"}]}


def reviews_manager():
    return {"name": "ReviewsManager", "components": [{"type": "ReviewsManager"}]}


def install(files):
    """Adds the services' objects to the generated scenes in `files` (a list
    of (path, data) pairs) and returns it."""
    add = {"scenes/splash.json": services_object, "scenes/game.json": reviews_manager}
    for path, data in files:
        if path in add:
            data["objects"].append(add[path]())
    missing = set(add) - {path for path, _ in files}
    if missing:
        raise ValueError(f"services: no {', '.join(sorted(missing))} among the generated scenes")
    return files
