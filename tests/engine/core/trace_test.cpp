// Trace observers: every event reaches them in order, with no file or capture.

#include "engine/core/trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"

namespace engine {
namespace {

TEST(TraceObserver, SeesEveryEventWhileAddedWithoutAFile) {
  Log::setQuiet(true);
  ASSERT_FALSE(Trace::active());
  std::vector<std::string> seen;
  int id =
      Trace::addObserver([&seen](const TraceEvent& e) { seen.push_back(e.type + ":" + e.str("object")); });
  EXPECT_TRUE(Trace::active()) << "an observer is enough to record";
  Trace::record("pick", {{"object", "vase"}});
  Log::warning("a warning line");
  Trace::record("throw", {{"object", "vase"}});

  // A second observer joins from the next event on.
  int inner = 0;
  int second = Trace::addObserver([&inner](const TraceEvent&) { ++inner; });
  Trace::record("throw", {{"object", "cup"}});
  Trace::removeObserver(second);
  Trace::removeObserver(id);
  Trace::record("pick", {{"object", "unseen"}});

  EXPECT_EQ(seen, (std::vector<std::string>{"pick:vase", "warning:", "throw:vase", "throw:cup"}));
  EXPECT_EQ(inner, 1);
  EXPECT_FALSE(Trace::active());
  EXPECT_EQ(Trace::addObserver(nullptr), 0) << "an empty observer is refused";
  EXPECT_FALSE(Trace::active());
  Log::setQuiet(false);
}

}  // namespace
}  // namespace engine
