"""The level list's checks: the real list passes, and each fault that would
leave a level unplayable is refused with what is wrong.

    python3 scripts/scenes/levels_test.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import levels  # noqa: E402
import texts  # noqa: E402

SENTENCES = texts.read().names("kObjectiveSentences")
ALL_OTHERS = [n for n in SENTENCES if n not in levels.OPENERS]


class LevelList(unittest.TestCase):
    def test_the_game_list_uses_every_sentence_and_is_playable(self):
        levels.check(levels.LEVELS, SENTENCES)

    def test_refuses_an_unplayable_list(self):
        pay = (["kBreakFlower"], 10)
        tail = ([["kFindChest"], 0], [["kFindSecondChest"], 0], [["kReleaseRats"], 0], [["kFootballInNet"], 0],
                [ALL_OTHERS, 0])
        for why, lst, message in [
            ("no level", [], "empty"),
            ("a level without objectives", [pay, ([], 1), *tail], "level 2 has no objective"),
            ("a name outside the table", [pay, (["kFindTreasure"], 1), *tail], "kFindTreasure"),
            ("a chest before the keys to open it", [(["kFindChest"], 5), pay, *tail[1:]], "costs 2 keys"),
            ("a set-up sentence after the first", [pay, (["kBreakFlower", "kFootballInNet"], 1), *tail],
             "must be the level's first"),
            ("a sentence never used", [pay, *tail[:-1]], "never used"),
            ("a mid-game that cannot pay", [(["kBreakFlower"], 2), (["kBreakFlower"], 2), (["kBreakFlower"], 1),
                                           (["kBreakFlower"], 0), (["kFindChest"], 3), (["kFindSecondChest"], 0),
                                           (["kReleaseRats"], 0), (["kFootballInNet"], 0), (ALL_OTHERS, 0)],
             "first 4 levels pay 5 keys"),
            ("a negative reward", [(["kBreakFlower"], -1), *tail], "pays -1"),
        ]:
            with self.subTest(why), self.assertRaisesRegex(levels.LevelError, message):
                levels.check(lst, SENTENCES)


if __name__ == "__main__":
    unittest.main()
