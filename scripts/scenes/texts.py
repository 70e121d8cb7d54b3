"""The game's texts, read from game/core/GameTexts.h so that a scene never
holds a copy that could drift from what the code compares against.

The header keeps one `inline constexpr std::string_view kName = "text";` a
line (clang-format may break it after the `=`), without escapes, and lists
such as `kTips` as `std::array<std::string_view, N> kTips = {kA, kB};`.
Anything the generator cannot read exactly is an error that names the
constant, never a guess.
"""

import os
import re

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
HEADER = os.path.join(ROOT, "game", "core", "GameTexts.h")
HEADER_NAME = "game/core/GameTexts.h"

# Where a declaration starts: at the beginning of a line, so that the header's
# own comment showing the form is not taken for one.
_DECL = re.compile(r"^[ \t]*inline\s+constexpr\s+std::string_view\s+(\w+)\s*=", re.MULTILINE)
# What must follow the `=`: one plain literal, the `;`, an optional comment.
_VALUE = re.compile(r'\s*"([^"\\\n]*)"[ \t]*;[ \t]*(?://[^\n]*)?$', re.MULTILINE)
_LIST_DECL = re.compile(r"^[ \t]*inline\s+constexpr\s+std::array<\s*std::string_view\s*,\s*(\d+)\s*>\s+(\w+)\s*=",
                        re.MULTILINE)
_LIST_VALUE = re.compile(r"\s*\{([^{}]*)\}\s*;")


class TextsError(Exception):
    pass


class Texts:
    """The constants and lists of the header, looked up by their C++ names."""

    def __init__(self, strings, lists):
        self._strings = strings
        self._lists = lists

    def __getitem__(self, name):
        if name not in self._strings:
            raise TextsError(f"{HEADER_NAME}: {name} is missing (the scenes need it)")
        return self._strings[name]

    def names(self, list_name):
        """The constant names in a list such as kTips, in its order."""
        if list_name not in self._lists:
            raise TextsError(f"{HEADER_NAME}: {list_name} is missing (the scenes need it)")
        return list(self._lists[list_name])

    def texts(self, list_name):
        return [self[n] for n in self.names(list_name)]


def parse(source):
    strings = {}
    for decl in _DECL.finditer(source):
        name = decl.group(1)
        value = _VALUE.match(source, decl.end())
        if not value:
            raise TextsError(f"{HEADER_NAME}: cannot read the text of {name} (one plain \"...\" literal "
                             "without escapes, then ;)")
        if name in strings:
            raise TextsError(f"{HEADER_NAME}: {name} is declared twice")
        strings[name] = value.group(1)
    lists = {}
    for decl in _LIST_DECL.finditer(source):
        size, name = int(decl.group(1)), decl.group(2)
        body = _LIST_VALUE.match(source, decl.end())
        if not body:
            raise TextsError(f"{HEADER_NAME}: cannot read the list {name} (a {{kA, kB}} list of constants)")
        items = [item.strip() for item in body.group(1).split(",") if item.strip()]
        for item in items:
            if item not in strings:
                raise TextsError(f"{HEADER_NAME}: {name} names {item}, which is not a text constant")
        if len(items) != size:
            raise TextsError(f"{HEADER_NAME}: {name} holds {len(items)} texts but is declared with {size}")
        lists[name] = items
    return Texts(strings, lists)


def read(path=None):
    try:
        with open(path or HEADER) as f:
            return parse(f.read())
    except OSError as e:
        raise TextsError(f"cannot read {HEADER_NAME}: {e}") from e
