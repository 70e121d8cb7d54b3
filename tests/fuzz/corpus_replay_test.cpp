// Replays the committed fuzz seeds through the fuzz entry functions, so
// every build runs them (with the sanitizers in the sanitizer build).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/fuzz/fuzz_entries.h"

namespace {
namespace fs = std::filesystem;

std::vector<fs::path> seeds(const std::string& target) {
  std::vector<fs::path> out;
  for (auto& e : fs::directory_iterator(fs::path(NH_FUZZ_CORPUS) / target))
    if (e.is_regular_file()) out.push_back(e.path());
  std::sort(out.begin(), out.end());
  return out;
}

void replay(const std::string& target, int (*entry)(const uint8_t*, size_t)) {
  auto files = seeds(target);
  ASSERT_FALSE(files.empty()) << "no seeds in " << NH_FUZZ_CORPUS << "/" << target;
  for (auto& f : files) {
    SCOPED_TRACE(f.filename().string());
    std::ifstream in(f, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
  }
}

TEST(FuzzCorpus, SceneSeedsReplay) { replay("scene", fuzz::sceneText); }
TEST(FuzzCorpus, ScriptSeedsReplay) { replay("script", fuzz::scriptText); }

}  // namespace
