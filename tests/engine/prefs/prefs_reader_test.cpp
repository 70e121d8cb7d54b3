// The settings file goes through the game's one JSON reader: whatever damage
// stops it parsing, the file is moved aside with a warning that names it and
// says where the fault is, and the store starts with defaults.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/log.h"
#include "engine/prefs/prefs_store.h"
#include "tests/support/damaged_json.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

TEST(PrefsReader, UnparsableFilesAreMovedAsideWithWhere) {
  const std::pair<std::string, std::string> cases[] = {
      {test_support::nestedArrays(100000), "nested deeper than 128"},
      {R"({"A": )" + test_support::zeros(1'000'001) + "}", "/A/1000000: more than 1000000 entries"},
      {std::string(R"({")") + test_support::kNotUtf8 + R"(": {"int": 1}})", "ill-formed UTF-8"},
      {R"({"A": {"int": 1}, "B": {"int": )", "/B/int: not valid JSON at line 1, column 31"},
  };
  std::string templ = (fs::path(::testing::TempDir()) / "nh-prefs-reader-XXXXXX").string();
  ASSERT_NE(mkdtemp(templ.data()), nullptr);
  fs::path root = templ;
  Log::setQuiet(true);
  std::string warning;
  int sink = Log::addSink([&warning](LogLevel level, std::string_view msg) {
    if (level == LogLevel::Warning) warning = std::string(msg);
  });
  for (const auto& [text, where] : cases) {
    SCOPED_TRACE(where);
    std::ofstream(root / "prefs.json", std::ios::binary) << text;
    PrefsStore store;
    ASSERT_TRUE(store.open(root));
    EXPECT_TRUE(store.lastLoad().unreadable);
    EXPECT_TRUE(store.keys().empty());
    EXPECT_NE(warning.find((root / "prefs.json").string() + " is not valid JSON"), std::string::npos)
        << warning;
    EXPECT_NE(warning.find(where), std::string::npos) << warning;
    EXPECT_FALSE(fs::exists(root / "prefs.json"));  // moved aside
  }
  Log::removeSink(sink);
  Log::setQuiet(false);
  fs::remove_all(root);
}

}  // namespace
}  // namespace engine
