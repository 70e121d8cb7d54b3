/*
 * Runs the settings store against a real folder made for the test, from typed reads and writes in
 * memory through flush() to prefs.json and back through a second store. The fixture counts what
 * the log receives, so a test can demand a warning for damage or silence for ordinary use. Damaged
 * files come from a table of cases that two parameterised tests share, one reading through open()
 * and one through loadText(). The last tests cover folder choice and the static PlayerPrefs calls
 * over one shared store. Order matters where two stores use the same folder, since a later one
 * opened beside the first would only read.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"

namespace fs = std::filesystem;
using engine::PrefsStore;
using engine::PrefsType;

namespace {

// Gives a test its own empty folder and counts of what was logged. Counters start at zero because
// gtest builds a new fixture object per test, and they run on through the whole test unless the
// test sets them back.
class PrefsStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::path(::testing::TempDir()) / "nh-prefs-XXXXXX").string();
    // mkdtemp() writes the chosen name over the X characters in place, so it needs the string's
    // own writable buffer. ASSERT stops the set-up here; otherwise root would stay empty and the
    // files would land in the working directory.
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    root = templ;
    engine::Log::setQuiet(true);
    // The callback holds a pointer to this fixture, so it must be removed before the fixture dies.
    // TearDown() does that with the number kept here.
    sink = engine::Log::addSink([this](engine::LogLevel level, std::string_view msg) {
      if (level == engine::LogLevel::Warning) ++warnings;
      if (level == engine::LogLevel::Error) ++errors;
      lastLine = std::string(msg);
    });
  }
  void TearDown() override {
    engine::Log::removeSink(sink);
    engine::Log::setQuiet(false);
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of TearDown().
    fs::remove_all(root, ec);
  }

  static void writeFile(const fs::path& p, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // store opened next sees the whole text. Binary mode keeps the bytes as given, which the
    // byte-for-byte comparison of damaged files depends on.
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every file in `dir` whose name starts with `prefix`.
  static int countFiles(const fs::path& dir, const std::string& prefix) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
      // rfind() with position 0 can match at the start of the name alone, which makes this a
      // starts-with test.
      if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }

  fs::path root;
  int sink = 0;
  int warnings = 0;
  int errors = 0;
  // Holds the latest line of whatever level, for failure messages; earlier lines are lost, so a
  // test that needs them adds its own sink.
  std::string lastLine;
};

TEST_F(PrefsStoreTest, WriteIsVisibleBeforeFlushAndTypesAreStrict) {
  PrefsStore store;
  ASSERT_TRUE(store.open(root));
  EXPECT_FALSE(store.hasKey("TotalKeys"));
  // An absent key gives the caller's default without a warning; the exact count further down would
  // be off by one otherwise.
  EXPECT_EQ(store.getInt("TotalKeys", 7), 7);

  store.setInt("TotalKeys", 3);
  store.setFloat("SoundVolume", 0.25f);
  EXPECT_EQ(store.getInt("TotalKeys", 0), 3);
  EXPECT_FLOAT_EQ(store.getFloat("SoundVolume", 1.0f), 0.25f);
  EXPECT_FALSE(fs::exists(store.filePath())) << "nothing reaches the disk before a flush";

  // Keys are case-sensitive.
  EXPECT_FALSE(store.hasKey("totalkeys"));
  // The other type reads as the default, like an absent key, yet the key exists.
  EXPECT_EQ(store.getInt("SoundVolume", -1), -1);
  EXPECT_FLOAT_EQ(store.getFloat("TotalKeys", 9.5f), 9.5f);
  EXPECT_TRUE(store.hasKey("SoundVolume"));
  // A write of the other type replaces value and type.
  store.setFloat("TotalKeys", 2.5f);
  // The key held the integer 3 until this write, so the type follows the last write and not the
  // first.
  EXPECT_EQ(store.typeOf("TotalKeys"), PrefsType::Float);
  EXPECT_EQ(store.getInt("TotalKeys", 0), 0);
  // The three are getInt on SoundVolume, getFloat on TotalKeys, and getInt on TotalKeys once it
  // holds 2.5. TotalKeys is reported twice because the write between the two reads changed its
  // type.
  EXPECT_EQ(warnings, 3) << "each read of the other type is reported";
  // Non-finite floats are refused, the old value stays.
  store.setFloat("SoundVolume", std::numeric_limits<float>::quiet_NaN());
  store.setFloat("SoundVolume", std::numeric_limits<float>::infinity());
  EXPECT_FLOAT_EQ(store.getFloat("SoundVolume", 0.0f), 0.25f);
  // Three wrong-typed reads plus the two refused writes, NaN and infinity, make five.
  EXPECT_EQ(warnings, 5);
}

// A key of the wrong type (a hand edit, an older version) reads as the
// default with one warning that names it, and nothing else is lost: not the
// other keys, and not the value itself until the game writes the key.
TEST_F(PrefsStoreTest, WrongTypedKeyIsReportedOnceAndKeptOnDisk) {
  // An entry is an object with one member whose name is the type. All three are well formed;
  // TotalKeys and Sensitivity merely hold the type that the reads below do not ask for.
  writeFile(root / "prefs.json",
            R"({"TotalKeys": {"float": 2.5}, "CurrentLevel": {"int": 3}, "Sensitivity": {"int": 7}})");
  std::vector<std::string> lines;
  // A second sink beside the fixture's, because the order and wording of the lines matter here,
  // and the fixture keeps just the last one.
  int lineSink = engine::Log::addSink([&](engine::LogLevel level, std::string_view msg) {
    if (level != engine::LogLevel::Info) lines.emplace_back(msg);
  });
  {
    // The inner block ends the store's life while lineSink and the vector it fills still exist.
    PrefsStore store;
    ASSERT_TRUE(store.open(root));
    EXPECT_EQ(store.lastLoad().droppedEntries, 0) << "a well-formed entry of the other type is not damage";
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(lines.empty()) << lines.front();

    EXPECT_EQ(store.getInt("TotalKeys", 0), 0);
    // ASSERT rather than EXPECT, since the next lines index into the vector.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("\"TotalKeys\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("a float (2.5)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("read as an integer"), std::string::npos) << lines[0];
    EXPECT_EQ(store.getInt("TotalKeys", 4), 4) << "every read gets the default";
    EXPECT_EQ(lines.size(), 1u) << "read every frame, said once";

    EXPECT_EQ(store.getFloat("Sensitivity", 1.0f), 1.0f);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[1].find("\"Sensitivity\" holds an integer (7) but is read as a float"), std::string::npos)
        << lines[1];
    EXPECT_EQ(store.getInt("CurrentLevel", 0), 3);

    // Saving for another key writes the wrong-typed values back as they were.
    store.setInt("CurrentObjective", 1);
    ASSERT_TRUE(store.flush());
    nlohmann::json doc = nlohmann::json::parse(readFile(root / "prefs.json"));
    // The nested braces build an object with one member, {"float": 2.5}, the same shape as in the
    // file written at the top.
    EXPECT_EQ(doc["TotalKeys"], nlohmann::json({{"float", 2.5}}));
    EXPECT_EQ(doc["Sensitivity"], nlohmann::json({{"int", 7}}));

    // Once the game writes the key, it holds the game's type.
    store.setInt("TotalKeys", 5);
    EXPECT_EQ(store.getInt("TotalKeys", 0), 5);
    ASSERT_TRUE(store.flush());
    doc = nlohmann::json::parse(readFile(root / "prefs.json"));
    EXPECT_EQ(doc["TotalKeys"], nlohmann::json({{"int", 5}}));
    // A new mismatch after the write is new news.
    EXPECT_EQ(store.getFloat("TotalKeys", 0.5f), 0.5f);
    // The third line comes from TotalKeys, now the integer 5, being read as a float. Its first
    // report was for the opposite mismatch, so the write in between must have cleared the mark
    // that kept repeats quiet.
    EXPECT_EQ(lines.size(), 3u);
  }
  engine::Log::removeSink(lineSink);
}

TEST_F(PrefsStoreTest, FlushThenReopenRoundTripsAndFileFormatIsExact) {
  {
    // The block closes this store before another opens the same folder.
    PrefsStore store;
    ASSERT_TRUE(store.open(root));
    EXPECT_FALSE(store.lastLoad().fileFound);
    store.setInt("TotalKeys", 12);
    store.setInt("Low", std::numeric_limits<int32_t>::min());
    store.setInt("High", std::numeric_limits<int32_t>::max());
    store.setFloat("Sensitivity", 4.5f);
    store.setFloat("SoundVolume", 0.1f);
    store.setFloat("Tiny", 1e-38f);
    // Spaces, brackets, commas and dots in a key must come through the file unchanged.
    store.setInt("Chest_(1.50, 0.00, -3.25)", 1);
    ASSERT_TRUE(store.flush());
  }
  // Both counters only go up, so a sum of zero means neither a warning nor an error.
  EXPECT_EQ(warnings + errors, 0) << lastLine;
  EXPECT_FALSE(fs::exists(root / "prefs.json.tmp"));

  nlohmann::json doc = nlohmann::json::parse(readFile(root / "prefs.json"));
  // 0.1f widened to double is about 0.100000001490, which is not equal to the double 0.1 used
  // here. The comparison therefore holds only if the file has the short decimal and not the
  // widened value. The LL suffix is there because 2147483648 does not fit an int before the minus
  // is applied.
  nlohmann::json expected = {
      {"TotalKeys", {{"int", 12}}},
      {"Low", {{"int", -2147483648LL}}},
      {"High", {{"int", 2147483647}}},
      {"Sensitivity", {{"float", 4.5}}},
      {"SoundVolume", {{"float", 0.1}}},
      {"Tiny", {{"float", 1e-38}}},
      {"Chest_(1.50, 0.00, -3.25)", {{"int", 1}}},
  };
  EXPECT_EQ(doc, expected);
  // Floats are written in their short form and stay floats even when whole.
  EXPECT_NE(readFile(root / "prefs.json").find("0.1\n"), std::string::npos);

  PrefsStore again;
  ASSERT_TRUE(again.open(root));
  EXPECT_TRUE(again.lastLoad().fileFound);
  EXPECT_EQ(again.lastLoad().droppedEntries, 0);
  EXPECT_EQ(again.getInt("TotalKeys", 0), 12);
  EXPECT_EQ(again.getInt("Low", 0), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(again.getInt("High", 0), std::numeric_limits<int32_t>::max());
  // Exact comparison on purpose: the short decimal has to read back as the very same float,
  // including the tiny one near the bottom of the normal range.
  EXPECT_EQ(again.getFloat("Sensitivity", 0), 4.5f);
  EXPECT_EQ(again.getFloat("SoundVolume", 0), 0.1f);
  EXPECT_EQ(again.getFloat("Tiny", 0), 1e-38f);
  EXPECT_EQ(again.getInt("Chest_(1.50, 0.00, -3.25)", 0), 1);
  EXPECT_EQ(again.keys().size(), 7u);
}

// 1.0 has no fraction, so a format that told the types apart by the number alone could bring it
// back as an integer.
TEST_F(PrefsStoreTest, WholeFloatSurvivesAsFloat) {
  PrefsStore store;
  ASSERT_TRUE(store.open(root));
  store.setFloat("SoundVolume", 1.0f);
  ASSERT_TRUE(store.flush());
  PrefsStore again;
  ASSERT_TRUE(again.open(root));
  EXPECT_EQ(again.typeOf("SoundVolume"), PrefsType::Float);
}

// One row of the table: a file's text and what must remain of it. A key in neither list is not
// looked up by name, though it still affects the dropped count.
struct DamagedCase {
  const char* name;
  const char* text;
  bool unparseable;  // moved aside rather than copied
  std::vector<std::pair<const char*, int>> keptInts;
  // Keys that must be absent after loading. For text that parses, the length of this list is also
  // the expected droppedEntries.
  std::vector<const char*> dropped;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface instead of TestWithParam, which would bring in a second Test base.
class PrefsDamagedFileTest : public PrefsStoreTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(PrefsDamagedFileTest, KeepsSoundEntriesAndTheOriginal) {
  const DamagedCase& c = GetParam();
  writeFile(root / "prefs.json", c.text);

  // Two copies of the store are never open on one folder at once here: the
  // second would only read.
  auto store = std::make_unique<PrefsStore>();
  ASSERT_TRUE(store->open(root));
  const auto& report = store->lastLoad();
  EXPECT_TRUE(report.fileFound);
  EXPECT_EQ(report.unreadable, c.unparseable);
  EXPECT_GE(warnings, 1) << "the damage must be reported";
  EXPECT_EQ(errors, 0) << lastLine;

  for (const auto& [key, value] : c.keptInts) EXPECT_EQ(store->getInt(key, -1), value) << key;
  for (const char* key : c.dropped) EXPECT_FALSE(store->hasKey(key)) << key;
  // The count is compared only for text that parses, as an unparseable file has no entries to
  // count. A top-level array counts as one dropped entry, which matches the single key in its row.
  if (!c.unparseable && !c.dropped.empty()) {
    EXPECT_EQ(report.droppedEntries, static_cast<int>(c.dropped.size()));
  }

  // The original is kept, byte for byte, beside the store.
  ASSERT_FALSE(report.asidePath.empty());
  EXPECT_EQ(report.asidePath.parent_path(), root);
  EXPECT_EQ(readFile(report.asidePath), c.text);

  // The store goes on working and the next start is clean.
  store->setInt("After", 5);
  ASSERT_TRUE(store->flush());
  // Closes the first store so that the next one can take the folder as its writer.
  store.reset();
  // The counter still holds the warnings about the damage; zeroing it makes the later check speak
  // of the second start alone.
  warnings = 0;
  PrefsStore again;
  ASSERT_TRUE(again.open(root));
  EXPECT_EQ(warnings, 0) << lastLine;
  EXPECT_EQ(again.getInt("After", 0), 5);
  // The kept entries were written back by the flush for "After", so a partial load must not cost
  // the sound keys on the next save.
  for (const auto& [key, value] : c.keptInts) EXPECT_EQ(again.getInt(key, -1), value) << key;
}

// The same text given to loadText() (fuzzing reads through it) keeps and
// drops what open() does, and leaves the disk alone.
TEST_P(PrefsDamagedFileTest, TextIsReadAsTheFileIs) {
  const DamagedCase& c = GetParam();
  PrefsStore store;
  store.setInt("Before", 1);
  // The result says whether the text could be parsed, not whether it was free of damage: a row
  // with dropped entries still returns true.
  EXPECT_EQ(store.loadText(c.text), !c.unparseable);
  EXPECT_EQ(store.lastLoad().unreadable, c.unparseable);
  EXPECT_FALSE(store.hasKey("Before")) << "the text replaces what the store held";
  for (const auto& [key, value] : c.keptInts) EXPECT_EQ(store.getInt(key, -1), value) << key;
  for (const char* key : c.dropped) EXPECT_FALSE(store.hasKey(key)) << key;
  if (!c.unparseable && !c.dropped.empty()) {
    EXPECT_EQ(store.lastLoad().droppedEntries, static_cast<int>(c.dropped.size()));
    EXPECT_GE(warnings, 1) << "the damage must be reported";
  }
  EXPECT_TRUE(store.lastLoad().asidePath.empty());
  // No open() was called, so neither a settings file nor a copy set aside may appear in the
  // folder.
  EXPECT_TRUE(fs::is_empty(root));
}

// A row gives name, text, whether it is unparseable, the integers kept and the keys dropped. The
// range rows sit one step outside 32 bits: 2147483648 and -2147483649 go, -2147483648 stays. In
// PastDoubleInEveryForm, 0.0001e313 equals 1e309, above the double limit of about 1.8e308, while
// keys that merely look like such numbers survive. Its D, 1e-400, is too small rather than too
// large; it is in neither list, yet the expected count of three shows that it is not dropped.
INSTANTIATE_TEST_SUITE_P(
    Files, PrefsDamagedFileTest,
    ::testing::Values(
        DamagedCase{"NotJson", "{\"TotalKeys\": {\"int\": 3}", true, {}, {"TotalKeys"}},
        DamagedCase{"Garbage", "\x01\x02\xff binary", true, {}, {}}, DamagedCase{"Empty", "", true, {}, {}},
        DamagedCase{"TopLevelArray", "[{\"TotalKeys\": {\"int\": 3}}]", false, {}, {"TotalKeys"}},
        DamagedCase{"WrongType", R"({"A": {"int": "3"}, "B": {"int": 2}})", false, {{"B", 2}}, {"A"}},
        DamagedCase{"IntOutOfRange",
                    R"({"Big": {"int": 2147483648}, "Neg": {"int": -2147483649},
                     "Ok": {"int": -2147483648}})",
                    false,
                    {{"Ok", -2147483648}},
                    {"Big", "Neg"}},
        DamagedCase{
            "IntGivenAsFraction", R"({"A": {"int": 1.5}, "B": {"int": 1}})", false, {{"B", 1}}, {"A"}},
        DamagedCase{
            "FloatAsString", R"({"Vol": {"float": "NaN"}, "B": {"int": 4}})", false, {{"B", 4}}, {"Vol"}},
        DamagedCase{
            "FloatOutOfRange", R"({"Vol": {"float": 1e300}, "B": {"int": 4}})", false, {{"B", 4}}, {"Vol"}},
        // Past 64 bits the parser hands back a double: dropped, not wrapped.
        DamagedCase{"IntPast64Bits",
                    R"({"Wide": {"int": 99999999999999999999999}, "Ok": {"int": 6}})",
                    false,
                    {{"Ok", 6}},
                    {"Wide"}},
        // Past a double only that entry goes: a JSON reader alone would refuse
        // the whole file and every other key with it.
        DamagedCase{
            "FloatPastDouble", R"({"Vol": {"float": 1e400}, "Ok": {"int": 6}})", false, {{"Ok", 6}}, {"Vol"}},
        DamagedCase{"PastDoubleInEveryForm",
                    R"({"A": {"float": -1.5E+400}, "B": {"int": 1e999}, "C": {"float": 0.0001e313},
                        "D": {"float": 1e-400}, "1e400": {"int": 7}, "S\"1e400": {"int": 8}})",
                    false,
                    {{"1e400", 7}, {"S\"1e400", 8}},
                    {"A", "B", "C"}},
        DamagedCase{"WrongShape",
                    R"({"Bare": 3, "Both": {"int": 1, "float": 1.0}, "Other": {"string": "x"},
                        "Null": null, "Empty": {}, "Keep": {"int": 8}})",
                    false,
                    {{"Keep", 8}},
                    {"Bare", "Both", "Other", "Null", "Empty"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The member name decides the type, so a hand-written 1 under "float" is accepted as 1.0 without a
// warning. The reverse, a fraction under "int", is dropped in the table above.
TEST_F(PrefsStoreTest, FloatEntryMayBeWrittenAsInteger) {
  writeFile(root / "prefs.json", R"({"SoundVolume": {"float": 1}})");
  PrefsStore store;
  ASSERT_TRUE(store.open(root));
  EXPECT_EQ(store.getFloat("SoundVolume", 0.0f), 1.0f);
  EXPECT_EQ(warnings, 0);
}

TEST_F(PrefsStoreTest, EveryUnparseableFileGetsItsOwnAsideName) {
  // The store of one pass is closed before the next pass writes its file. The names must differ
  // even in quick succession, or a later damaged file would replace an earlier one.
  for (int i = 0; i < 3; ++i) {
    writeFile(root / "prefs.json", "not json " + std::to_string(i));
    PrefsStore store;
    ASSERT_TRUE(store.open(root));
    EXPECT_TRUE(store.lastLoad().unreadable);
  }
  EXPECT_EQ(countFiles(root, "prefs.json.corrupt-"), 3);
  // Opening and closing without a write must not create a new settings file in place of the one
  // moved away.
  EXPECT_FALSE(fs::exists(root / "prefs.json"));
}

TEST_F(PrefsStoreTest, MissingFolderIsCreatedAndMissingFileIsAQuietFirstRun) {
  // Neither a nor b exists yet, so open() has to create the parents too.
  fs::path dir = root / "a" / "b" / "nappy-havoc";
  PrefsStore store;
  ASSERT_TRUE(store.open(dir));
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_FALSE(store.lastLoad().fileFound);
  EXPECT_EQ(warnings + errors, 0);
  store.setInt("CurrentLevel", 2);
  EXPECT_TRUE(store.flush());
  EXPECT_TRUE(fs::exists(dir / "prefs.json"));
}

TEST_F(PrefsStoreTest, FolderBlockedByAFileFailsSafely) {
  // A plain file stands where the folder should be, so the folder cannot be made. The store must
  // still serve reads and writes from memory, while flush() reports failure rather than pretending
  // to have saved.
  writeFile(root / "blocker", "x");
  PrefsStore store;
  EXPECT_FALSE(store.open(root / "blocker"));
  store.setInt("A", 1);
  EXPECT_EQ(store.getInt("A", 0), 1);
  EXPECT_FALSE(store.flush());
  EXPECT_GE(errors + warnings, 1);
}

TEST_F(PrefsStoreTest, DefaultDirectoryFollowsXdgThenHome) {
  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  const char* oldHome = std::getenv("HOME");
  // The values are copied because the pointers from getenv() may no longer hold the old text once
  // setenv() has changed the variable.
  std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

  setenv("XDG_DATA_HOME", "/xdg/data", 1);
  EXPECT_EQ(PrefsStore::defaultDirectory(), fs::path("/xdg/data/nappy-havoc"));
  // A relative path is passed over as if the variable were unset, and the result falls back to
  // .local/share under HOME.
  setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(PrefsStore::defaultDirectory(), fs::path("/home/tester/.local/share/nappy-havoc"));
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(PrefsStore::defaultDirectory(), fs::path("/home/tester/.local/share/nappy-havoc"));

  // No else branch is needed: the variable is already unset at this point. HOME was set above, so
  // it does need one.
  if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  if (oldHome) {
    setenv("HOME", savedHome.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
}

TEST_F(PrefsStoreTest, PlayerPrefsWorksInMemoryThenOnDisk) {
  using engine::PlayerPrefs;
  // PlayerPrefs keeps one store for the whole process, so the test resets it first and last to
  // stay independent of other tests.
  PlayerPrefs::resetForTests();
  PlayerPrefs::SetInt("HeadPhone", 1);
  EXPECT_EQ(PlayerPrefs::GetInt("HeadPhone"), 1);
  EXPECT_TRUE(PlayerPrefs::Save()) << "in memory a save has nothing to do and succeeds";
  EXPECT_FALSE(PlayerPrefs::store().isPersistent());

  ASSERT_TRUE(PlayerPrefs::open(root));
  // HeadPhone was set in memory before the open and the folder has no file yet, so the loaded
  // state is empty and replaces it.
  EXPECT_FALSE(PlayerPrefs::HasKey("HeadPhone")) << "opening loads the saved state";
  PlayerPrefs::SetFloat("Sensitivity", 4.0f);
  EXPECT_TRUE(PlayerPrefs::Save());
  // Drops the store, so the value read after the next open can only have come from the file.
  PlayerPrefs::resetForTests();
  EXPECT_FALSE(PlayerPrefs::HasKey("Sensitivity"));
  ASSERT_TRUE(PlayerPrefs::open(root));
  EXPECT_EQ(PlayerPrefs::GetFloat("Sensitivity", 1.0f), 4.0f);
  PlayerPrefs::resetForTests();
}

}  // namespace
