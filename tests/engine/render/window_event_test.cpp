#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/render/window_event.h"

namespace engine {
namespace {

// Scripts and traces name keys; every key must survive the round trip and
// no two keys may share a name.
TEST(KeyCode, NamesRoundTripAndAreUnique) {
  std::set<std::string> seen;
  for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
    auto k = static_cast<KeyCode>(i);
    std::string name = toString(k);
    EXPECT_TRUE(seen.insert(name).second) << "duplicate name " << name;
    EXPECT_EQ(keyCodeFromName(name), k) << name;
  }
  EXPECT_EQ(keyCodeFromName("LeftShift"), KeyCode::LeftShift);
  EXPECT_EQ(keyCodeFromName("NoSuchKey"), KeyCode::None);
  EXPECT_EQ(keyCodeFromName(""), KeyCode::None);
  EXPECT_STREQ(toString(static_cast<KeyCode>(250)), "None");
}

}  // namespace
}  // namespace engine
