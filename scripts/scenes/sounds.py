"""Which sounds the scenes name as committed files (assets/audio, made by
scripts/audio/make_audio_files.sh and listed in its sounds.json) and which
they leave to the game's synthesizer by name."""
import json
import os

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
MANIFEST = os.path.join(ROOT, "assets", "audio", "sounds.json")

with open(MANIFEST) as f:
    _FILES = json.load(f)["files"]


def effect(name):
    """The committed file of a sound-bank sound when there is one, else its name."""
    path = f"effects/{name}.ogg"
    return f"audio/{path}" if path in _FILES else name


def music():
    return [f"audio/{p}" for p in sorted(_FILES) if p.startswith("music/")]
