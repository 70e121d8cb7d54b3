// The accessibility settings as the store holds them: hand-edited or damaged
// values are skipped with a log line naming the key and the default stays;
// every sound the game has carries a caption; the README's controls table
// names the default bindings.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/audio/sound_bank.h"
#include "engine/core/log.h"
#include "engine/input/input_bindings.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/Accessibility.h"
#include "game/core/PrefsKeys.h"
#include "game/menus/AccessibilityPanel.h"

namespace {
namespace fs = std::filesystem;
using engine::GamepadButton;
using engine::InputAction;
using engine::KeyCode;
using engine::PlayerPrefs;
namespace Acc = game::Accessibility;

// Fixture for tests that read settings out of PlayerPrefs. It starts each test with an empty store
// and collects every log line, so a test can check both the settings read and which keys were
// reported as skipped.
class StoredAccessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    PlayerPrefs::resetForTests();
    // The tests need the sink to go on receiving lines while the log is quiet, because logged()
    // searches only what was collected here.
    sink_ = engine::Log::addSink([this](engine::LogLevel, std::string_view m) { lines_.emplace_back(m); });
    engine::Log::setQuiet(true);
  }
  void TearDown() override {
    // The sink's lambda holds this fixture's address, so it has to be gone before the fixture is
    // destroyed.
    engine::Log::removeSink(sink_);
    engine::Log::setQuiet(false);
    PlayerPrefs::resetForTests();
  }
  // Matches by substring right after the fixed words, so an empty key matches a skip line for any
  // key at all.
  bool logged(const std::string& key) const {
    for (const std::string& l : lines_)
      if (l.find("ignoring stored " + key) != std::string::npos) return true;
    return false;
  }
  static int num(KeyCode k) { return static_cast<int>(k); }
  static int num(GamepadButton b) { return static_cast<int>(b); }
  int sink_ = 0;
  std::vector<std::string> lines_;
};

TEST_F(StoredAccessibility, BadValuesAreSkippedWithALogLineAndTheDefaultStays) {
  struct Case {
    const char* key;
    int value;
  };
  // Each row goes into the store alone. The rows cover numbers that are no key or button, reserved
  // keys, values out of range, and names that do not exist or cannot be rebound; the reader must
  // notice even a name it does not know, such as BindKey_Sneeze.
  const Case bad[] = {
      {"BindKey_Pick", 9999},                       // no key has that number
      {"BindKey_Jump", -3},                         // nor that
      {"BindKey_Run", num(KeyCode::Escape)},        // Escape pauses and cancels
      {"BindKey_Left", num(KeyCode::BackQuote)},    // the console's key
      {"BindPad_Run", num(GamepadButton::DpadUp)},  // the D-pad moves the menu focus
      {"BindPad_Pick", num(GamepadButton::Other)},  // no button
      {"BindPad_Jump", 400},
      {"UiScalePercent", 500},
      {"UiScalePercent", 74},
      {"RunToggle", 2},  // a flag is 0 or 1
      {"Captions", -1},
      {"BindKey_Sneeze", num(KeyCode::R)},             // no such action
      {"BindKey_Pause", num(KeyCode::P)},              // Escape pauses, always
      {"BindPad_Forward", num(GamepadButton::North)},  // the left stick moves
  };
  const Acc::Settings defaults;
  for (const Case& c : bad) {
    // Store and lines are both cleared per row. UiScalePercent appears twice, and without this the
    // line logged for 500 would also satisfy the check for 74.
    PlayerPrefs::resetForTests();
    lines_.clear();
    PlayerPrefs::SetInt(c.key, c.value);
    // Compares the whole Settings, so a bad value must leave the other fields alone as well as its
    // own.
    EXPECT_EQ(Acc::Stored(), defaults) << c.key << " = " << c.value;
    EXPECT_TRUE(logged(c.key)) << c.key << " = " << c.value << ": no log line";
  }
}

// Scratch and Jump both claim R, and neither wins: they fall back to Q and Space, so the outcome
// does not depend on which is read first. Pick's T clashes with nothing and survives, which shows
// that one conflict does not discard the other bindings.
TEST_F(StoredAccessibility, TwoActionsClaimingOneKeyBothKeepTheirDefaults) {
  PlayerPrefs::SetInt("BindKey_Scratch", num(KeyCode::R));
  PlayerPrefs::SetInt("BindKey_Jump", num(KeyCode::R));
  PlayerPrefs::SetInt("BindKey_Pick", num(KeyCode::T));  // fine on its own: kept
  Acc::Settings s = Acc::Stored();
  EXPECT_EQ(s.bindings.keys[static_cast<size_t>(InputAction::Scratch)], KeyCode::Q);
  EXPECT_EQ(s.bindings.keys[static_cast<size_t>(InputAction::Jump)], KeyCode::Space);
  EXPECT_EQ(s.bindings.keys[static_cast<size_t>(InputAction::Pick)], KeyCode::T);
  EXPECT_TRUE(logged("BindKey_Scratch"));
  EXPECT_TRUE(logged("BindKey_Jump"));
  EXPECT_FALSE(logged("BindKey_Pick"));
}

TEST_F(StoredAccessibility, WhatIsStoredIsReadBackFromTheFile) {
  // The process id keeps test runs going on at the same time out of each other's directory; the
  // removal below clears anything left under a reused id.
  const fs::path dir = fs::temp_directory_path() / ("nh_access_store_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  ASSERT_TRUE(PlayerPrefs::open(dir));
  Acc::Settings s;
  // Q is Scratch's default, so this changes two bindings at once. Reading them back must not
  // mistake the swap for two actions claiming one key.
  s.bindings.bindKey(InputAction::Pick, KeyCode::Q);  // swaps with Scratch
  s.bindings.bindPad(InputAction::Pause, GamepadButton::North);
  s.bindings.runToggle = true;
  s.uiScalePercent = 175;
  s.colourSafe = s.captions = s.flashesOff = true;
  Acc::Store(s);
  ASSERT_TRUE(PlayerPrefs::Save());
  // Drops the values held in memory, so the settings compared below can only have come from the
  // saved file.
  PlayerPrefs::resetForTests();
  ASSERT_TRUE(PlayerPrefs::open(dir));
  EXPECT_EQ(Acc::Stored(), s);
  EXPECT_FALSE(logged("")) << "nothing skipped";
  PlayerPrefs::resetForTests();
  fs::remove_all(dir);
}

// Apply changes state shared by the whole process, which ChaseBarColour then reads. The last line
// therefore puts the default settings back for the tests that follow.
TEST(Palette, TheColourSafeChaseBarRunsBlueToVermilion) {
  Acc::Settings s;
  Acc::Apply(s);
  EXPECT_EQ(Acc::ChaseBarColour(0), engine::Color(0, 1, 0, 1)) << "green far";
  EXPECT_EQ(Acc::ChaseBarColour(1), engine::Color(1, 0, 0, 1)) << "red near";
  s.colourSafe = true;
  Acc::Apply(s);
  engine::Color far = Acc::ChaseBarColour(0), near = Acc::ChaseBarColour(1);
  EXPECT_GT(far.b, far.r) << "blue far";
  EXPECT_GT(near.r, near.b) << "vermilion near";
  // Weighted brightness, with green counting most. The far end must be lighter by more than 0.15:
  // pure blue against pure red would fail, at 0.11 - 0.3 = -0.19.
  auto luma = [](engine::Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; };
  EXPECT_GT(luma(far) - luma(near), 0.15f) << "the ends differ in lightness too, not only in hue";
  // NaN compares false with everything, so an ordinary range check can let it through; the
  // expected result is exactly the near colour.
  EXPECT_EQ(Acc::ChaseBarColour(std::nanf("")), near) << "a broken distance reads as near";
  Acc::Apply(Acc::Settings{});
}

TEST(Captions, EverySoundTheGameHasSaysSomething) {
  // Names are gathered first and checked once, so a single failure lists every sound without a
  // caption.
  std::vector<std::string> missing;
  for (std::string_view name : engine::SoundBank::names())
    if (Acc::CaptionFor(name).empty()) missing.emplace_back(name);
  // Also walks the effects directory, so a sound file added there needs a caption even if the bank
  // does not name it. Captions are looked up by asset path, hence the prefix.
  for (const auto& f : fs::directory_iterator(fs::path(NH_SOURCE_DIR) / "assets/audio/effects"))
    if (Acc::CaptionFor("audio/effects/" + f.path().filename().string()).empty())
      missing.push_back(f.path().filename().string());
  EXPECT_TRUE(missing.empty()) << "no caption for " << ::testing::PrintToString(missing);
  EXPECT_EQ(Acc::CaptionFor("audio/effects/angry.ogg"), "GrandPa grumbles");
  EXPECT_EQ(Acc::CaptionFor("audio/music/song_0.ogg"), "") << "music is not captioned";
}

// The README's controls table names the default key and pad button of each
// action in its row.
TEST(ControlsTable, TheReadmeNamesTheDefaultBindings) {
  std::ifstream in(fs::path(NH_SOURCE_DIR) / "README.md");
  ASSERT_TRUE(in) << "README.md";
  std::map<std::string, std::string> rows;  // first cell -> the whole row
  // Takes the text between the leading "| " and the next " |" as the key. In "| Run | Shift |" the
  // search finds position 5, so 5 - 2 = 3 characters from position 2 give "Run". A later row with
  // the same first cell replaces the earlier one.
  for (std::string line; std::getline(in, line);)
    if (line.rfind("| ", 0) == 0) rows[line.substr(2, line.find(" |", 2) - 2)] = line;
  struct Row {
    const char* action;  // the README's first cell
    std::vector<InputAction> actions;
  };
  const Row table[] = {
      {"Crawl", {InputAction::Forward, InputAction::Left, InputAction::Back, InputAction::Right}},
      {"Run", {InputAction::Run}},
      {"Jump", {InputAction::Jump}},
      {"Pick up / throw", {InputAction::Pick}},
      {"Scratch", {InputAction::Scratch}},
      {"Spray a water or shock gun", {InputAction::WaterFire}},
      {"Pause / resume", {InputAction::Pause}},
  };
  const engine::InputBindings d = engine::InputBindings::defaults();
  using game::AccessibilityPanel;
  for (const Row& r : table) {
    // Must come before the lookup below, since operator[] on a map would insert an empty row for a
    // missing name.
    ASSERT_TRUE(rows.count(r.action)) << "no README row '" << r.action << "'";
    const std::string& row = rows[r.action];
    for (InputAction a : r.actions) {
      const auto i = static_cast<size_t>(a);
      // None marks an action with no default key, and Other below one with no pad button; there is
      // then no label to look for.
      if (d.keys[i] != KeyCode::None) {
        EXPECT_NE(row.find(AccessibilityPanel::keyLabel(d.keys[i])), std::string::npos)
            << r.action << ": " << AccessibilityPanel::keyLabel(d.keys[i]) << " in\n"
            << row;
      }
      if (d.pads[i] != GamepadButton::Other) {
        EXPECT_NE(row.find(AccessibilityPanel::padLabel(d.pads[i])), std::string::npos)
            << r.action << ": " << AccessibilityPanel::padLabel(d.pads[i]) << " in\n"
            << row;
      }
    }
  }
}

}  // namespace
