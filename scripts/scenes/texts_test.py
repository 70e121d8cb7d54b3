"""Reading GameTexts.h: the forms clang-format leaves, and the ones the
generator must refuse rather than guess at.

    python3 scripts/scenes/texts_test.py
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import texts  # noqa: E402

HEADER = '''
// Keep `inline constexpr std::string_view kName = "text";` a line.
inline constexpr std::string_view kShort = "Loading...";
inline constexpr std::string_view kBroken =
    "A sentence long enough that clang-format moved it to the next line.";
inline constexpr std::string_view kCommented = "not enough keys!";  // the hub, at a chest
  inline constexpr std::string_view kEmpty = "";
inline constexpr std::array<std::string_view, 2> kPair = {kShort,
    kBroken};
'''


class ReadsTheHeader(unittest.TestCase):
    def test_reads_each_form(self):
        t = texts.parse(HEADER)
        for name, value in [
            ("kShort", "Loading..."),
            ("kBroken", "A sentence long enough that clang-format moved it to the next line."),
            ("kCommented", "not enough keys!"),
            ("kEmpty", ""),
        ]:
            with self.subTest(name):
                self.assertEqual(t[name], value)
        self.assertEqual(t.texts("kPair"), [t["kShort"], t["kBroken"]])

    def test_the_comment_showing_the_form_is_not_a_constant(self):
        with self.assertRaisesRegex(texts.TextsError, "kName is missing"):
            texts.parse(HEADER)["kName"]

    def test_refuses_what_it_cannot_read_exactly(self):
        for why, source, named in [
            ("an escape", 'inline constexpr std::string_view kQuote = "say \\"hi\\"";', "kQuote"),
            ("an escape sequence", 'inline constexpr std::string_view kLines = "two\\nlines";', "kLines"),
            ("two literals", 'inline constexpr std::string_view kJoined = "a" "b";', "kJoined"),
            ("a raw string", 'inline constexpr std::string_view kRaw = R"(x)";', "kRaw"),
            ("no semicolon", 'inline constexpr std::string_view kOpen = "a"\nint x;', "kOpen"),
            ("declared twice", 'inline constexpr std::string_view kTwice = "a";\n'
                               'inline constexpr std::string_view kTwice = "b";', "kTwice"),
            ("a list naming an unknown text", 'inline constexpr std::array<std::string_view, 1> kList = {kNope};',
             "kNope"),
            ("a list of the wrong size", 'inline constexpr std::string_view kA = "a";\n'
                                         'inline constexpr std::array<std::string_view, 2> kList = {kA};', "kList"),
        ]:
            with self.subTest(why), self.assertRaisesRegex(texts.TextsError, named):
                texts.parse(source)

    def test_a_missing_text_or_list_is_named(self):
        t = texts.parse(HEADER)
        with self.assertRaisesRegex(texts.TextsError, "kTipThrow is missing"):
            t["kTipThrow"]
        with self.assertRaisesRegex(texts.TextsError, "kTips is missing"):
            t.texts("kTips")

    def test_the_real_header_holds_what_the_scenes_use(self):
        t = texts.read()
        self.assertEqual(t["kLoading"], "Loading...")
        self.assertEqual(t.names("kTips"), ["kTipThrow", "kTipAvoid", "kTipAnnoy"])


if __name__ == "__main__":
    unittest.main()
