// The tip line and the self-hiding message, ticked frame by frame in a small
// scene made in code.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/core/Registration.h"
#include "game/core/ShowTextSequentially.h"
#include "game/core/TextManager.h"

using namespace game;  // the game's components, by their design names

namespace {

using engine::GameObject;
using engine::Time;
using engine::World;

constexpr float kDt = 1.0f / 60.0f;

// The text observer writes each change with its game time into `changes`, and the tests compare
// that list with the expected schedule. It records every Text in the world, so a test that adds
// another line would see that line's changes here too.
class TextBehaviours : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    World::get().reset();
    game::registerCoreComponents();
    observer_ = engine::Text::addChangeObserver([this](const engine::Text& t, const std::string&) {
      changes.push_back({Time::time, t.text()});
    });
  }
  void TearDown() override {
    // The observer's lambda captures this fixture, so it has to go before the fixture is destroyed
    // and before another test changes a text.
    engine::Text::removeChangeObserver(observer_);
    World::get().reset();
    engine::Log::setQuiet(false);
  }
  // Ticks until `seconds` of unscaled time have passed.
  static void run(float seconds) {
    // Adding 0.5 rounds to the nearest whole frame, so float error can't cost a tick: 1.9 s gives
    // 114 ticks and 0.2 s gives 12.
    for (int n = static_cast<int>(seconds / kDt + 0.5f); n > 0; --n) World::get().tick(kDt);
  }
  ShowTextSequentially* makeTips(bool withText = true) {
    GameObject* line = GameObject::Create("TipText");
    text = line->AddComponent<engine::Text>();
    text->setText("placeholder");
    // Drops the placeholder's own change, so that index 0 is the first thing the tips write.
    changes.clear();
    World::get().beginBatch();  // fields are set before Awake and Start, as a scene load does
    GameObject* go = GameObject::Create("Tips");
    auto* tips = go->AddComponent<ShowTextSequentially>();
    if (withText) tips->textDisplay = text;
    World::get().endBatch();
    return tips;
  }

  struct Change {
    float time;
    std::string text;
  };
  std::vector<Change> changes;
  engine::Text* text = nullptr;
  int observer_ = 0;
};

TEST_F(TextBehaviours, DefaultTipsEveryTwoSecondsThenEmpty) {
  ShowTextSequentially* tips = makeTips();
  ASSERT_EQ(tips->messages.size(), 3u);
  EXPECT_EQ(tips->messages[0], "Pick up objects and throw them at GrandPa!");
  EXPECT_EQ(tips->messages[1], "Avoid GrandPa! If he catches you, the game is over!");
  EXPECT_EQ(tips->messages[2], "Annoy GrandPa for as long as possible!");
  EXPECT_FLOAT_EQ(tips->delayBetweenTexts, 2.0f);

  run(10);
  // Three tips and the final clearing make four changes, due at 0, 2, 4 and 6 s. The 10 s run
  // leaves time for an unwanted fifth to show up.
  ASSERT_EQ(changes.size(), 4u);
  const float due[] = {0, 2, 4, 6};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(changes[i].text, i < 3 ? tips->messages[i] : "");
    // The window is lopsided: a change may come up to two frames late but only a rounding error
    // early. The third tip may land from 3.9999 to about 4.033 s.
    EXPECT_GE(changes[i].time, due[i] - 1e-4f) << i;
    EXPECT_LE(changes[i].time, due[i] + 2 * kDt) << i;
  }
  EXPECT_EQ(text->text(), "");
}

TEST_F(TextBehaviours, EmptyListClearsAtOnceAndCustomDelayIsUsed) {
  ShowTextSequentially* tips = makeTips();
  // Emptied before the first tick, which works only as long as the component reads its list no
  // earlier than that.
  tips->messages.clear();
  World::get().tick(kDt);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].text, "");

  World::get().reset();
  changes.clear();
  tips = makeTips();
  tips->messages = {"one", "two"};
  tips->delayBetweenTexts = 0.5f;
  run(2);
  ASSERT_EQ(changes.size(), 3u);
  EXPECT_NEAR(changes[1].time, 0.5f, 2 * kDt);
  EXPECT_NEAR(changes[2].time, 1.0f, 2 * kDt);
}

TEST_F(TextBehaviours, TipsWaitWhilePaused) {
  makeTips();
  World::get().tick(kDt);
  ASSERT_EQ(changes.size(), 1u);
  Time::timeScale = 0;
  run(10);
  EXPECT_EQ(changes.size(), 1u);  // still the first tip
  Time::timeScale = 1;
  // The paused 10 s must not count. One frame had passed before the pause, so this ends just past
  // 2.1 s: after the second tip at 2 s and well before the third at 4 s.
  run(2.1f);
  ASSERT_EQ(changes.size(), 2u);
}

TEST_F(TextBehaviours, TipsWithoutATextLineKeepTheirTimeAndSayWhy) {
  std::vector<std::string> warnings;
  // The sink holds a reference to the local `warnings`, so it is removed before the checks, while
  // the vector still exists.
  int sink = engine::Log::addSink([&](engine::LogLevel l, std::string_view m) {
    if (l == engine::LogLevel::Warning) warnings.emplace_back(m);
  });
  makeTips(false);
  // Seven seconds take in all three tips and the clearing at 6 s, so a warning for each step would
  // be counted more than once.
  run(7);
  engine::Log::removeSink(sink);
  EXPECT_TRUE(changes.empty());
  ASSERT_EQ(warnings.size(), 1u);  // once, not every tip
  EXPECT_NE(warnings[0].find("textDisplay"), std::string::npos);
}

class MessageLine : public TextBehaviours {
 protected:
  void SetUp() override {
    TextBehaviours::SetUp();
    message = GameObject::Create("MessageText");
    message->AddComponent<TextManager>();
  }
  GameObject* message = nullptr;
};

TEST_F(MessageLine, HidesTwoSecondsAfterEachShow) {
  // Shown from the start: hidden two seconds later.
  run(1.9f);
  EXPECT_TRUE(message->activeSelf());
  run(0.2f);
  EXPECT_FALSE(message->activeSelf());

  message->SetActive(true);
  run(1.9f);
  EXPECT_TRUE(message->activeSelf());
  run(0.2f);
  EXPECT_FALSE(message->activeSelf());
}

TEST_F(MessageLine, ShowingAgainStartsTheTwoSecondsAfresh) {
  run(1.5f);
  // No tick runs between hiding and showing, so the first show's hide must be cancelled by the
  // switch itself. Left pending, it would strike at 2 s, only half a second into the second show.
  message->SetActive(false);
  message->SetActive(true);
  run(1.5f);  // 3 s after the first show, 1.5 s after the second
  EXPECT_TRUE(message->activeSelf());
  run(0.6f);
  EXPECT_FALSE(message->activeSelf());
}

TEST_F(MessageLine, WaitsWhilePaused) {
  Time::timeScale = 0;
  run(5);
  EXPECT_TRUE(message->activeSelf());
  Time::timeScale = 1;
  run(2.1f);
  EXPECT_FALSE(message->activeSelf());
}

TEST_F(MessageLine, HiddenParentStopsTheHide) {
  // A message shown inside a panel that closes: the hide is dropped with the
  // panel, and showing the panel again shows the message for two full seconds.
  GameObject* panel = GameObject::Create("Panel");
  message->transform()->SetParent(panel->transform());
  run(1);
  panel->SetActive(false);
  run(5);
  // Closing the panel leaves the message's own flag alone, so a hide still running during these 5
  // s would turn it false here.
  EXPECT_TRUE(message->activeSelf());
  panel->SetActive(true);
  // Counted from the reopening. Had the second before the closing been kept, the message would be
  // gone after one more second.
  run(1.9f);
  EXPECT_TRUE(message->activeInHierarchy());
  run(0.2f);
  EXPECT_FALSE(message->activeSelf());
}

}  // namespace
