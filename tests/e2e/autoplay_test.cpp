// The autoplay bot on the real game from the splash, headless, from a fresh
// store: it goes through the menus and finishes the first three levels with
// the player's input only, says so a line an objective, and the store keeps
// the progress. One run for the suite (one CTest entry).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

// One run of the real binary is recorded once, and the Autoplay tests then check that record from
// different sides: exit code and console text, trace events, and stored settings. SetUpTestSuite
// fills the shared record and deletes the scratch folder, so the test bodies work from memory and
// must not change what they share. The AutoplayStore tests leave the record alone and start short
// runs of their own, one on a store that already holds progress and one stopped by a small frame
// limit.
struct BotRun {
  int code = -1;
  std::string output;
  std::vector<json> events;
  json prefs;
};
BotRun* botRun = nullptr;

// An unset or empty NH_SOURCE_DIR falls back to the working directory, which must then be the
// source root for the assets to be found.
fs::path sourceDir() {
  const char* src = std::getenv("NH_SOURCE_DIR");
  return src && *src ? fs::path(src) : fs::current_path();
}

// Only the start of a shell command: callers append options and the redirection. The single quotes
// keep paths with spaces in one piece.
std::string binary() {
  return std::string("'") + NH_APP_BINARY + "' --assets '" + (sourceDir() / "assets").string() + "'";
}

class Autoplay : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running at the same time apart. At
  // 0.0333333 s a frame, the 40000 frames allow about 1333 s of game time.
  static void SetUpTestSuite() {
    botRun = new BotRun;
    const fs::path dir = fs::temp_directory_path() / ("nh_e2e_autoplay_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path out = dir / "out.txt", trace = dir / "trace.jsonl";
    // A frame limit far past what three levels take: a bot that stalls ends the run and fails.
    botRun->code = e2e::run(
        binary() + " --autoplay --autoplay-levels 3 --frame-time 0.0333333 --frames 40000 --data-dir '" +
        (dir / "data").string() + "' --trace '" + trace.string() + "' > '" + out.string() + "' 2>&1");
    botRun->output = e2e::readAll(out);
    botRun->events = e2e::readTrace(trace);
    // With exceptions off, a missing or broken settings file gives a discarded value instead of a
    // throw here; is_object() is then false and only the store test fails.
    botRun->prefs = json::parse(e2e::readAll(dir / "data" / "prefs.json"), nullptr, false);
    fs::remove_all(dir);
  }
  static void TearDownTestSuite() {
    delete botRun;
    botRun = nullptr;
  }
  // Cuts the output from each marker to the end of its line, dropping whatever stands before the
  // marker. If the last line has no newline, end is npos: substr takes the rest and the next find
  // ends the loop.
  static std::vector<std::string> botLines() {
    std::vector<std::string> lines;
    size_t at = 0;
    while ((at = botRun->output.find("autoplay: ", at)) != std::string::npos) {
      size_t end = botRun->output.find('\n', at);
      lines.push_back(botRun->output.substr(at, end - at));
      at = end;
    }
    return lines;
  }
};

TEST_F(Autoplay, FinishesTheFirstThreeLevelsAndSaysSo) {
  ASSERT_EQ(botRun->code, 0) << botRun->output;
  const std::vector<std::string> lines = botLines();
  const char* met[] = {
      "level 1 objective 1/1 met at ",
      "level 2 objective 1/2 met at ",
      "level 2 objective 2/2 met at ",
      "level 3 objective 1/1 met at ",
  };
  const char* sentences[] = {
      "Pick up the football and throw it in the net.",
      "Find the chest in the house and open it.",
      "Break any one Flower.",
      "Throw any object at GrandPa 1 time and do not get caught.",
  };
  std::vector<std::string> objectiveLines;
  for (const std::string& l : lines)
    if (l.find(" met at ") != std::string::npos) objectiveLines.push_back(l);
  // Level 2 has two objectives, so three levels give four lines. The count is asserted first
  // because the loop below indexes by position, which also checks their order.
  ASSERT_EQ(objectiveLines.size(), 4u) << botRun->output;
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NE(objectiveLines[i].find(met[i]), std::string::npos) << objectiveLines[i];
    EXPECT_NE(objectiveLines[i].find(sentences[i]), std::string::npos) << objectiveLines[i];
  }
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("summary: 3 of 8 levels finished, game time "), std::string::npos)
      << lines.back();
  EXPECT_EQ(botRun->output.find("could not"), std::string::npos) << botRun->output;
}

TEST_F(Autoplay, PlaysThroughTheMenusAndThePanelsWithClicks) {
  std::vector<std::string> clicked;
  // readTrace keeps unparsable lines as discarded values, and value() throws on anything but an
  // object, hence the is_object() test first.
  for (const json& e : botRun->events)
    if (e.is_object() && e.value("type", "") == "clicked") clicked.push_back(e.value("path", ""));
  auto count = [&](const std::string& path) { return std::count(clicked.begin(), clicked.end(), path); };
  for (const char* menu : {"Canvas/MainPanel/Play", "Canvas/ModesPanel/PrankMode", "Canvas/BabyPanel/Select",
                           "Canvas/GrandPaPanel/Select", "Canvas/GrandPaPanel/Play"})
    EXPECT_EQ(count(menu), 1) << menu;
  // One Next click for each finished level, the third included.
  EXPECT_EQ(count("Canvas/LevelCompletePanel/Card/NextButton"), 3);
  EXPECT_EQ(count("Canvas/ChestRewardPanel/CollectButton"), 1);
  // Nothing ran from the console: the bot has no commands.
  for (const json& e : botRun->events) EXPECT_NE(e.value("type", ""), "command") << e.dump();
}

TEST_F(Autoplay, TheStoreHoldsTheProgress) {
  ASSERT_TRUE(botRun->prefs.is_object()) << "no settings file written";
  // -1 stands for an absent key, so a missing CurrentObjective can't pass for the stored 0
  // expected below.
  auto intOf = [](const char* key) {
    const json& p = botRun->prefs;
    return p.contains(key) && p[key].contains("int") ? p[key]["int"].get<int>() : -1;
  };
  EXPECT_EQ(intOf("CurrentLevel"), 3);  // Next on the third level's panel went on to the fourth
  EXPECT_EQ(intOf("CurrentObjective"), 0);
  EXPECT_EQ(intOf("Chest_(-6.00, 0.00, -4.00)"), 1);
}

TEST(AutoplayStore, ARunRefusesAStoreThatIsNotFresh) {
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_autoplay_store_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Here the data folder is the scratch folder itself, so this file is the store the run finds.
  std::ofstream(dir / "prefs.json") << "{\"CurrentLevel\": {\"int\": 5}}\n";
  const fs::path out = dir / "out.txt";
  const int code =
      e2e::run(binary() + " --autoplay --data-dir '" + dir.string() + "' > '" + out.string() + "' 2>&1");
  const std::string text = e2e::readAll(out);
  // Both files are read before the folder goes, and the checks come last, so a failed check leaves
  // nothing behind.
  const std::string stored = e2e::readAll(dir / "prefs.json");
  fs::remove_all(dir);
  EXPECT_EQ(code, 2) << text;
  EXPECT_NE(text.find("starts from a fresh store"), std::string::npos) << text;
  EXPECT_NE(stored.find("\"int\": 5"), std::string::npos) << "the store was left as it was";
}

TEST(AutoplayStore, ARunCutShortSaysSoAndFails) {
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_autoplay_short_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path out = dir / "out.txt";
  // 300 frames at 1/60 s: the splash and the menus, no level.
  const int code = e2e::run(binary() + " --autoplay --frames 300 --data-dir '" + (dir / "data").string() +
                            "' > '" + out.string() + "' 2>&1");
  const std::string text = e2e::readAll(out);
  fs::remove_all(dir);
  // A run cut short exits with 1, apart from the 2 of a refused store and the 0 of a finished run.
  EXPECT_EQ(code, 1) << text;
  EXPECT_NE(text.find("autoplay: the run ended before the bot was done"), std::string::npos) << text;
  EXPECT_NE(text.find("autoplay: summary: 0 of "), std::string::npos) << text;
}

}  // namespace
