// Handlers and fields reached by name: how one feature asks another a
// question or sets its field without including it. The answer comes back
// typed, and every way the call can miss (no target, no handler, a handler of
// another kind) is an empty answer with a log line, never a wrong value.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace engine {
namespace {

// Gives a small Behaviour string names for its fields and methods, then reaches them only by those
// names. The fixture registers the class, creates the object and adds a log sink before each test,
// so field values and the warning count start fresh. One test makes calls that match, with state
// building up from one line to the next. The other walks a table of misses and checks both the
// empty answer and how many warnings it logged.
class RatBox : public Behaviour {
 public:
  int rats = 3;
  bool isPlayerNearby = false;
  int released = 0;
  bool areAllRatsDisabled() const { return rats == 0; }
  int ReleaseRats(int n) {
    released += n;
    return released;
  }
  float priceFor(float scale) const { return 2.5f * scale; }
  std::string greet(const std::string& who) { return "hi " + who; }
  void Kick() { --rats; }
};

class RegistryHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    registry()
        .add<RatBox>("RatBox")
        .field("rats", &RatBox::rats)
        .field("isPlayerNearby", &RatBox::isPlayerNearby)
        .handler("areAllRatsDisabled", &RatBox::areAllRatsDisabled)
        .handler("ReleaseRats", &RatBox::ReleaseRats)
        .handler("priceFor", &RatBox::priceFor)
        .handler("greet", &RatBox::greet)
        .handler("Kick", &RatBox::Kick);
    box = GameObject::Create("Machine")->AddComponent<RatBox>();
    // The sink holds a pointer to this fixture and counts warnings only; TearDown has to remove it
    // before the fixture is gone.
    sink = Log::addSink([this](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
  }
  void TearDown() override {
    Log::removeSink(sink);
    World::get().reset();
    Log::setQuiet(false);
  }
  RatBox* box = nullptr;
  int warnings = 0;
  int sink = 0;
};

TEST_F(RegistryHandlers, AnswersComeBackTypedAndFieldsAreSetByName) {
  EXPECT_EQ(askHandler<bool>(box, "areAllRatsDisabled"), false);
  EXPECT_TRUE(callHandler(box, "Kick", {}));
  EXPECT_TRUE(callHandler(box, "Kick", {}));
  // Two kicks took rats from 3 to 1. This write brings it to 0, so the same question now answers
  // true.
  EXPECT_TRUE(setFieldValue(box, "rats", 0));
  EXPECT_EQ(askHandler<bool>(box, "areAllRatsDisabled"), true);
  EXPECT_EQ(askHandler<int>(box, "ReleaseRats", 2), 2);
  // The handler answers with its running total, so 2 and then 3 give 5, which shows both calls
  // reached the same object.
  EXPECT_EQ(askHandler<int>(box, "ReleaseRats", 3), 5);
  EXPECT_EQ(askHandler<float>(box, "priceFor", 2), 5.0f) << "an int argument widens to a float";
  EXPECT_EQ(askHandler<std::string>(box, "greet", std::string("rat")), "hi rat");
  EXPECT_TRUE(setFieldValue(box, "isPlayerNearby", true));
  EXPECT_TRUE(box->isPlayerNearby);
  ASSERT_NE(fieldValue<int>(box, "rats"), nullptr);
  EXPECT_EQ(warnings, 0);
}

TEST_F(RegistryHandlers, MissesAreEmptyAnswersWithALogLine) {
  struct Miss {
    const char* what;
    std::function<bool()> empty;
    // An exact count, not a minimum: a missed handler logs one warning, a missed field logs none.
    int warns;
  };
  const Miss misses[] = {
      {"no such handler", [&] { return !askHandler<bool>(box, "isFull"); }, 1},
      {"another kind of answer", [&] { return !askHandler<int>(box, "areAllRatsDisabled"); }, 1},
      {"a handler that answers nothing", [&] { return !askHandler<bool>(box, "Kick"); }, 1},
      {"no target", [&] { return !askHandler<bool>(nullptr, "areAllRatsDisabled"); }, 1},
      {"a field of another type", [&] { return !setFieldValue(box, "rats", 1.5f); }, 0},
      {"no such field", [&] { return fieldValue<int>(box, "mice") == nullptr; }, 0},
  };
  for (const Miss& m : misses) {
    // Cleared for each row, so a warning from one miss cannot be counted for the next.
    warnings = 0;
    EXPECT_TRUE(m.empty()) << m.what;
    EXPECT_EQ(warnings, m.warns) << m.what;
  }
  EXPECT_EQ(box->rats, 3) << "a miss changes nothing";
}

}  // namespace
}  // namespace engine
