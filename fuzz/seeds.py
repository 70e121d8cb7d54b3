#!/usr/bin/env python3
"""Writes the fuzz targets' seed inputs and dictionaries from the game's own files.

Seeds are named seed-*; everything else in a corpus folder is left alone:
cases written by hand (case-*, and the scripts' seed-test-*), inputs found by
the fuzzer (hash names) and crashes kept (crash-*). Run it
again after the game's files change:

    python3 fuzz/seeds.py

Seeds are written compact (one line) and kept under each target's -max_len
(scripts/fuzz.sh): a scene's large root objects are split into scenes of
their children, so every part of the game scene is a seed of its own.
"""

import json
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
ASSETS = ROOT / "assets"
FUZZ = ROOT / "fuzz"
MAX_LEN = {"scene": 16384, "prefab": 16384, "anim": 16384, "prefs": 4096, "build_table": 4096,
           "script": 4096}


def compact(value):
    return json.dumps(value, separators=(",", ":"), ensure_ascii=False)


def clean_seeds(target):
    folder = FUZZ / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    for f in folder.glob("seed-*"):
        f.unlink()
    return folder


def write(folder, target, name, text):
    data = text.encode("utf-8")
    if len(data) > MAX_LEN[target]:
        return False
    (folder / ("seed-" + re.sub(r"[^A-Za-z0-9_.-]", "_", name))).write_bytes(data)
    return True


def scene_parts(obj, name):
    """The object as one root, or (when too large) the parts of it that fit."""
    text = compact({"name": name, "objects": [obj]})
    if len(text) <= MAX_LEN["scene"] or not obj.get("children"):
        yield obj.get("name", "obj"), text
        return
    shell = {k: v for k, v in obj.items() if k != "children"}
    yield obj.get("name", "obj"), compact({"name": name, "objects": [shell]})
    for child in obj["children"]:
        for sub, t in scene_parts(child, name):
            yield obj.get("name", "obj") + "." + sub, t


def keys_of(value, out):
    if isinstance(value, dict):
        for k, v in value.items():
            out.add(k)
            keys_of(v, out)
    elif isinstance(value, list):
        for v in value:
            keys_of(v, out)


def strings_of(value, out, pattern):
    if isinstance(value, dict):
        for v in value.values():
            strings_of(v, out, pattern)
    elif isinstance(value, list):
        for v in value:
            strings_of(v, out, pattern)
    elif isinstance(value, str) and re.fullmatch(pattern, value):
        out.add(value)


def dict_entry(token):
    out = ""
    for c in token.encode("utf-8"):
        if c in (0x5C, 0x22):
            out += "\\" + chr(c)
        elif 0x20 <= c < 0x7F:
            out += chr(c)
        else:
            out += "\\x%02X" % c
    return '"' + out + '"'


def write_dict(target, words, extra=(), quoted=True):
    """libFuzzer's dictionary: the extra tokens as they are, the words as JSON strings (quoted)."""
    lines = ["# Tokens of the %s files, written by fuzz/seeds.py." % target.replace("_", " ")]
    lines += [dict_entry(t) for t in extra]
    lines += [dict_entry(json.dumps(w, ensure_ascii=False) if quoted else w) for w in sorted(words)]
    (FUZZ / "dict").mkdir(exist_ok=True)
    (FUZZ / "dict" / (target + ".dict")).write_text("\n".join(lines) + "\n")


JSON_TOKENS = ["{", "}", "[", "]", ":", ",", "null", "true", "false", "-0", "1e999", "-1e999", "1e-999",
               "0.5", "4294967296", "-2147483649", "9223372036854775808", "\\u0000", "\\ud800"]


def main():
    # Scenes: every scene file; the game scene in parts.
    folder = clean_seeds("scene")
    words = set()
    for f in sorted((ASSETS / "scenes").glob("*.json")):
        doc = json.loads(f.read_text())
        keys_of(doc, words)
        strings_of(doc, words, r"[A-Za-z_]\w{0,40}|@[^\s\"]{1,60}|prefab:[\w/.]+|prefabs/[\w/.]+")
        if write(folder, "scene", f.stem + ".json", compact(doc)):
            continue
        for i, obj in enumerate(doc["objects"]):
            for part, text in scene_parts(obj, doc.get("name", f.stem)):
                write(folder, "scene", "%s-%02d-%s.json" % (f.stem, i, part), text)
    write_dict("scene", words, JSON_TOKENS)

    # Prefabs: the game's and the loader's own faulty ones.
    folder = clean_seeds("prefab")
    words = set()
    prefabs = sorted((ASSETS / "prefabs").rglob("*.json"))
    prefabs += sorted(p for p in (FUZZ / "assets" / "prefabs").glob("*.json"))
    for f in prefabs:
        doc = json.loads(f.read_text())
        keys_of(doc, words)
        strings_of(doc, words, r"[A-Za-z_]\w{0,40}|@[^\s\"]{1,60}|prefab:[\w/.]+|prefabs/[\w/.]+")
        name = f.parent.name + "-" + f.name
        if not write(folder, "prefab", name, compact(doc)):
            # A large prefab: its root without children, then each child.
            write(folder, "prefab", name + "-root", compact({k: v for k, v in doc.items() if k != "children"}))
            for i, part in enumerate(doc.get("children", [])):
                write(folder, "prefab", "%s-%02d" % (name, i), compact(part))
    write_dict("prefab", words, JSON_TOKENS)

    # Clips and controllers.
    folder = clean_seeds("anim")
    words = set()
    for f in sorted((ASSETS / "anim").rglob("*.json")):
        doc = json.loads(f.read_text())
        keys_of(doc, words)
        strings_of(doc, words, r"[A-Za-z_][\w ]{0,40}")
        name = f.parent.name + "-" + f.name
        if not write(folder, "anim", name, compact(doc)) and doc.get("tracks"):
            # A long clip: its tracks one at a time.
            for i, track in enumerate(doc["tracks"]):
                part = dict(doc, tracks=[track])
                write(folder, "anim", "%s-track%02d" % (name, i), compact(part))
    write_dict("anim", words, JSON_TOKENS)

    # The settings file: one as the game writes it, and one of every key the
    # game keeps, with their types.
    folder = clean_seeds("prefs")
    keys = re.findall(r'(Int|Float)Key (\w+)\{"(\w+)"', (ROOT / "game/core/PrefsKeys.h").read_text())
    write(folder, "prefs", "first-run.json", json.dumps({"HeadPhoneMission": {"int": 1}}, indent=2) + "\n")
    every = {name: ({"int": 1} if kind == "Int" else {"float": 0.5}) for kind, _, name in keys}
    every["Chest_(1.50, 0.00, -3.25)"] = {"int": 1}
    write(folder, "prefs", "every-key.json", json.dumps(every, indent=2) + "\n")
    write(folder, "prefs", "empty.json", "{}\n")
    write_dict("prefs", {name for _, _, name in keys} | {"int", "float", "Chest_"}, JSON_TOKENS)

    # The build table.
    folder = clean_seeds("build_table")
    write(folder, "build_table", "build.json", (ASSETS / "build.json").read_text())
    write_dict("build_table", {"index", "name", "path", "scenes/game.json", "scenes/splash.json"}, JSON_TOKENS)

    # Scripts: the ones the tests run (seed-test-*, kept by hand) and every
    # kind of step.
    folder = FUZZ / "corpus" / "script"
    sources = "".join((ROOT / "app" / f).read_text() for f in ("console.cpp", "game_commands.cpp"))
    commands = set(re.findall(r'registerCommand\("(\w+)"', sources))
    write_dict("script", commands | {"axis", "press", "hold", "key", "do", "Vertical", "Horizontal", "Mouse X",
                                     "Pick", "Jump", "WaterFire", "LeftShift", "Escape", "int", "float",
                                     "dt", "ev", "recording", "prefs", "end", "keydown", "keyup", "text",
                                     "mousemove", "mousedown", "mouseup", "wheel", "fingerdown", "fingermove",
                                     "fingerup", "padadded", "padremoved", "paddown", "padup", "padaxis",
                                     "resized", "focuslost", "focusgained", "version=", "seed=", "scene=",
                                     "window=", "uiScale=", "frameTime=", "headless=", "console=", "prefs="},
               ["#", "-", " ", "\r\n", "\n", '"', "1000000000", "2147483648", "1e39", "nan"], quoted=False)

if __name__ == "__main__":
    main()
