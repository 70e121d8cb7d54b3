/*
 * Turns JSON text into a table of scene entries and checks both the good result and the exact
 * fault text of refused input. One test hands text straight to parseBuildTable, others go through
 * readBuildTable and a file on disk. Both calls take the folder that scene paths are relative to,
 * and fill a vector of entries and a list of errors. The fixture therefore builds a real folder
 * with two scene files, because an entry whose file is absent is refused. A refused table must
 * leave the entries empty.
 */
#include "app/build_table.h"
#include <unistd.h>
#include <string>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/damaged_json.h"

namespace app {
namespace {

class BuildTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time out of each other's folder,
    // which TearDown deletes whole.
    dir_ = std::filesystem::temp_directory_path() / ("nh_build_table_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "scenes");
    // Each stream is a temporary, so its file is written and closed by the end of the statement,
    // before a test looks for it.
    for (const char* f : {"a.json", "b.json"}) std::ofstream(dir_ / "scenes" / f) << "{}";
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(BuildTableTest, ReadsEntriesAndFindsThemByIndexOrName) {
  std::vector<engine::BuildEntry> t;
  std::vector<engine::data::LoadError> errors;
  // Index 1 is left out on purpose: gaps in the numbering are accepted, while a table without
  // index 0 is refused in the next test.
  ASSERT_TRUE(parseBuildTable(R"([{"index": 0, "name": "Splash", "path": "scenes/a.json"},
                                  {"index": 2, "name": "Game", "path": "scenes/b.json"}])",
                              dir_.string(), &t, &errors));
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(findScene(t, "2")->name, "Game");
  EXPECT_EQ(findScene(t, "Splash")->index, 0);
  // The lookup goes by the index stored in the entry, not by position in the vector: position 1
  // holds "Game", but its index is 2, so "1" finds nothing.
  EXPECT_EQ(findScene(t, "1"), nullptr);
  // This number does not fit in 32 bits, so it must end as "not found" and not wrap round to some
  // other index or throw.
  EXPECT_EQ(findScene(t, "99999999999"), nullptr);
  EXPECT_EQ(findScene(t, "game"), nullptr);  // names are case-sensitive
}

TEST_F(BuildTableTest, BadEntriesAreClearFaults) {
  // Each pair is a table and the start of its first error. The number after the slash is the
  // position in the array, not the build index. In the first case the entry at /0 is complete and
  // only the closing bracket is missing, so the fault falls on /1, at the end of the 51
  // characters.
  const std::pair<const char*, const char*> cases[] = {
      {R"([{"index": 0, "name": "A", "path": "scenes/a.json"})",
       "build.json: /1: not valid JSON at line 1, column 51"},
      {R"({"index": 0})", "build.json: expected a non-empty array"},
      {R"([])", "build.json: expected a non-empty array"},
      {R"([3])", "build.json: /0: expected an object"},
      {R"([{"index": 0, "name": "A", "path": "scenes/a.json", "scene": 1}])",
       "build.json: /0/scene: unknown key"},
      {R"([{"index": "0", "name": "A", "path": "scenes/a.json"}])",
       "build.json: /0/index: expected a build index 0..999"},
      {R"([{"index": 1000, "name": "A", "path": "scenes/a.json"}])",
       "build.json: /0/index: expected a build index"},
      {R"([{"index": 0, "name": "", "path": "scenes/a.json"}])",
       "build.json: /0/name: expected a scene name"},
      {R"([{"index": 0, "name": "A"}])", "build.json: /0/path: expected a scene file path"},
      {R"([{"index": 0, "name": "A", "path": "scenes/missing.json"}])",
       "build.json: /0/path: no scene file 'scenes/missing.json'"},
      {R"([{"index": 0, "name": "A", "path": "/etc/passwd"}])",
       "build.json: /0/path: '/etc/passwd' must be relative"},
      {R"([{"index": 0, "name": "A", "path": "scenes/a.json"}, {"index": 0, "name": "B", "path": "scenes/b.json"}])",
       "build.json: /1/index: build index 0 is listed twice"},
      {R"([{"index": 0, "name": "A", "path": "scenes/a.json"}, {"index": 1, "name": "A", "path": "scenes/b.json"}])",
       "build.json: /1/name: scene name 'A' is listed twice"},
      {R"([{"index": 1, "name": "A", "path": "scenes/a.json"}])", "build.json: no scene with build index 0"},
  };
  for (auto& [text, fault] : cases) {
    std::vector<engine::BuildEntry> t;
    std::vector<engine::data::LoadError> errors;
    EXPECT_FALSE(parseBuildTable(text, dir_.string(), &t, &errors)) << text;
    // This also holds for the cases with two entries, where the first is good: no half-read table
    // is handed back.
    EXPECT_TRUE(t.empty());
    ASSERT_FALSE(errors.empty()) << text;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test. A case may thus give a shortened message, as the one for index 1000 does.
    EXPECT_EQ(errors[0].text().rfind(fault, 0), 0u) << text << "\ngot: " << errors[0].text();
  }
}

// Files as a broken disk or a hostile edit leaves them, read from the folder as a run reads them.
TEST_F(BuildTableTest, DamagedFilesAreRefusedWithTheirFaults) {
  using test_support::with;
  // The @ marks where the value under test goes. Eleven characters stand before it, so 1e999 ends
  // at column 16, the column its fault names.
  const std::string entry = R"([{"index": @, "name": "A", "path": "scenes/a.json"}])";
  // Two kinds of bad number are kept apart. 1e999 is too big for a double and fails as JSON, while
  // the limits of the 64-bit integer types are valid JSON and must fail the 0..999 check without
  // being cut down to a small index first.
  const std::pair<std::string, std::string> cases[] = {
      {test_support::nestedArrays(100000), "build.json: /0/0/0"},
      {with(entry, "1e999"), "build.json: /0/index: not valid JSON at line 1, column 16: number overflow"},
      {with(entry, "-1e999"), "build.json: /0/index: not valid JSON"},
      {with(entry, "18446744073709551615"), "build.json: /0/index: expected a build index 0..999"},
      {with(entry, "9223372036854775808"), "build.json: /0/index: expected a build index 0..999"},
      {with(entry, "-9223372036854775808"), "build.json: /0/index: expected a build index 0..999"},
      {with(entry, "0.5"), "build.json: /0/index: expected a build index 0..999"},
      {with(entry, "[0]"), "build.json: /0/index: expected a build index 0..999"},
      {R"([{"index": 0, "name": "A", "path": "scenes/a.json")", "build.json: /0: not valid JSON at line 1"},
      {test_support::zeros(1'000'001), "build.json: /1000000: more than 1000000 entries in one array"},
      {with(entry, std::string("0, \"n\": \"") + test_support::kNotUtf8 + "\""),
       "build.json: /0/n: not valid JSON at line 1, column 21: syntax error while parsing value - invalid "
       "string: "
       "ill-formed UTF-8 byte"},
      {"", "build.json: empty"},
      {"<folder>", "build.json: cannot read it in '" + dir_.string() + "' (is a folder, not a file"},
  };
  for (auto& [text, fault] : cases) {
    // The fault labels a failure here, not the text, which can be more than a million characters
    // long.
    SCOPED_TRACE(fault);
    test_support::writeOrFolder(dir_ / kBuildTableFile, text);
    std::vector<engine::BuildEntry> t;
    std::vector<engine::data::LoadError> errors;
    EXPECT_FALSE(readBuildTable(dir_.string(), &t, &errors));
    EXPECT_TRUE(t.empty());
    std::string all;
    for (auto& e : errors) all += e.text() + "\n";
    // The fault may stand in any of the errors, unlike in the test above, which looks at the start
    // of the first one.
    EXPECT_NE(all.find(fault), std::string::npos) << all;
  }
}

TEST_F(BuildTableTest, MissingFileSaysWhere) {
  std::vector<engine::BuildEntry> t;
  std::vector<engine::data::LoadError> errors;
  EXPECT_FALSE(readBuildTable((dir_ / "nowhere").string(), &t, &errors));
  // An unreadable file gives this one error and nothing after it, since there is no text to parse.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].text().find("build.json: cannot read it in"), std::string::npos);
}

}  // namespace
}  // namespace app
