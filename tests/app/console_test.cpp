/*
 * Runs text commands through the shared console and checks their answers, their effects on the
 * engine and the trace they leave. A line is split into words, looked up by its first word and
 * handed to a handler, and its result or error is recorded as one "command" event. The fixture
 * registers the app's commands on a fresh world and captures trace events in memory, where
 * events() picks them out by type. Because the console, world, preferences and trace are shared by
 * the process, setup and teardown both reset state.
 */
#include "engine/core/console.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "app/console.h"
#include "app/session.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"

namespace app {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    engine::console().clear();
    engine::PlayerPrefs::resetForTests();
    registerAppCommands(session_);
    engine::Trace::setCapture(true);
    // Comes last, so that nothing traced during the setup is counted by a test.
    engine::Trace::clearCaptured();
  }
  void TearDown() override {
    engine::Trace::setCapture(false);
    engine::Trace::clearCaptured();
    engine::console().clear();
    engine::World::get().reset();
    engine::Application::resetForTests();
    engine::Log::setQuiet(false);
  }
  // The events of one type, in order.
  static std::vector<engine::TraceEvent> events(const std::string& type) {
    // Returns copies, so the result stays usable after the captured events are cleared or added
    // to.
    std::vector<engine::TraceEvent> out;
    for (auto& e : engine::Trace::captured())
      if (e.type == type) out.push_back(e);
    return out;
  }
  // The commands are registered with this session. TearDown empties the console before the fixture
  // destroys it, so no command outlives its session.
  Session session_;
};

TEST(ConsoleSplit, WordsAndQuotes) {
  std::vector<std::string> w;
  std::string error;
  // Any run of spaces or tabs parts the words, and quotes keep "Baby Doll" together. The output
  // vector is replaced on each call, not added to, as the two words of the next call show.
  ASSERT_TRUE(engine::Console::split("  teleport  \"Baby Doll\" 1 2\t3 ", &w, &error));
  EXPECT_EQ(w, (std::vector<std::string>{"teleport", "Baby Doll", "1", "2", "3"}));
  ASSERT_TRUE(engine::Console::split("click \"\"", &w, &error));
  // An empty pair of quotes is a word of its own, which lets a command receive an empty argument.
  EXPECT_EQ(w, (std::vector<std::string>{"click", ""}));
  EXPECT_FALSE(engine::Console::split("click \"Canvas/Play", &w, &error));
  EXPECT_EQ(error, "unclosed quote");
}

TEST_F(ConsoleTest, EveryLineIsTracedWithItsResult) {
  // The brackets make the word borders visible: a "b c" comes out as [a][b c], which a plain join
  // could not tell from three words.
  engine::console().registerCommand("echo", "echo WORDS", [](const engine::Console::Args& a) {
    std::string out;
    for (auto& s : a) out += "[" + s + "]";
    return engine::CommandResult(out);
  });
  EXPECT_EQ(engine::console().execute("echo a \"b c\"").text, "[a][b c]");
  auto cmds = events("command");
  ASSERT_EQ(cmds.size(), 1u);
  EXPECT_EQ(cmds[0].str("line"), "echo a \"b c\"");
  EXPECT_EQ(cmds[0].str("result"), "[a][b c]");
  // A trace field holds one of several types, and std::get throws on the wrong one, so this also
  // checks that "ok" is stored as a bool.
  EXPECT_TRUE(std::get<bool>(*cmds[0].get("ok")));

  EXPECT_TRUE(engine::console().execute("   ").ok);  // a blank line does nothing
  // Still one event: a blank line succeeds but leaves no trace.
  EXPECT_EQ(events("command").size(), 1u);
}

TEST_F(ConsoleTest, FaultsAreErrorLinesNotCrashes) {
  // The result type is spelled out because the body only throws. It would otherwise be deduced as
  // void, which does not convert to a CommandResult. execute() must catch the exception and turn
  // it into a failed result.
  engine::console().registerCommand(
      "boom", "boom",
      [](const engine::Console::Args&) -> engine::CommandResult { throw std::runtime_error("kaput"); });
  // Each line is paired with a part of its error. "nan" is refused as not being a number, while -1
  // is a number outside 0..100. The last line fails while still being split into words, yet it
  // must be traced like the others.
  const std::pair<const char*, const char*> cases[] = {
      {"warp 1 2 3", "unknown command 'warp' (try: help)"},
      {"boom", "failed: kaput"},
      {"timescale", "expected one number (usage: timescale S)"},
      {"timescale fast", "expected one number"},
      {"timescale -1", "time scale must be 0..100"},
      {"timescale nan", "expected one number"},
      {"pref int Level x", "'x' is not a 32-bit integer"},
      {"pref int Level 99999999999", "is not a 32-bit integer"},
      {"pref float Volume inf", "is not a finite number"},
      {"pref bool K 1", "expected int|float KEY VALUE"},
      {"scene Nowhere", "no scene 'Nowhere' in the build table"},
      {"call Nobody poke", "no active object 'Nobody'"},
      {"dump now", "dump takes no arguments"},
      {"say \"unclosed", "unclosed quote"},
  };
  for (auto& [line, fault] : cases) {
    // Cleared on each pass, so that the count of one below belongs to this line alone.
    engine::Trace::clearCaptured();
    engine::CommandResult r = engine::console().execute(line);
    EXPECT_FALSE(r.ok) << line;
    EXPECT_NE(r.text.find(fault), std::string::npos) << line << "\ngot: " << r.text;
    auto cmds = events("command");
    ASSERT_EQ(cmds.size(), 1u) << line;
    EXPECT_FALSE(std::get<bool>(*cmds[0].get("ok"))) << line;
    EXPECT_EQ(cmds[0].str("error"), r.text);
  }
  EXPECT_EQ(engine::Time::timeScale, 1.0f);  // the bad lines changed nothing
}

TEST_F(ConsoleTest, TimescaleAndPrefsTakeEffect) {
  EXPECT_TRUE(engine::console().execute("timescale 0.5").ok);
  // 0.5 has an exact binary form, so plain equality is enough.
  EXPECT_EQ(engine::Time::timeScale, 0.5f);
  EXPECT_TRUE(engine::console().execute("pref int TotalKeys 4").ok);
  EXPECT_TRUE(engine::console().execute("pref float Volume 0.25").ok);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("TotalKeys"), 4);
  EXPECT_FLOAT_EQ(engine::PlayerPrefs::GetFloat("Volume"), 0.25f);
  EXPECT_TRUE(engine::console().execute("quit").ok);
  // The command only raises a request that the run loop can read, so the test carries on. TearDown
  // clears it.
  EXPECT_TRUE(engine::Application::quitRequested());
  // The time scale is static and shared with other tests in the process, and
  // FaultsAreErrorLinesNotCrashes expects exactly 1.
  engine::Time::timeScale = 1;
}

TEST_F(ConsoleTest, DumpRecordsEveryLiveObject) {
  engine::GameObject* house = engine::GameObject::Create("House");
  engine::GameObject* door = engine::GameObject::Create("Front Door", house->transform());
  door->transform()->localPosition = {1, 0, 2};
  // An inactive object must still be listed, with its "active" field false.
  door->SetActive(false);
  // Drops what the steps above traced, such as the "hidden" event of the door.
  engine::Trace::clearCaptured();
  EXPECT_EQ(engine::console().execute("dump").text, "2 objects");
  auto objs = events("object");
  ASSERT_EQ(objs.size(), 2u);
  // A parent comes before its child, and the child's path is built from both names.
  EXPECT_EQ(objs[0].str("path"), "House");
  EXPECT_EQ(objs[1].str("path"), "House/Front Door");
  EXPECT_FALSE(std::get<bool>(*objs[1].get("active")));
  EXPECT_DOUBLE_EQ(std::get<double>(*objs[1].get("z")), 2.0);
  EXPECT_EQ(objs[1].str("components"), "Transform");
}

// Two components with a handler of the same name, as the baby's two
// controllers carry the same weapon routines.
class TallyA : public engine::Behaviour {
 public:
  int bumps = 0, last = 0;
  void bump(int by) {
    ++bumps;
    last = by;
  }
  int count() const { return bumps; }
};
// A separate type with the same handlers, so that a call by type name has two candidates on one
// object.
class TallyB : public TallyA {};

TEST_F(ConsoleTest, CallReachesEveryComponentOrTheOneOfItsType) {
  // The fixture does not clear the registry, so this guard keeps a repeated run in the same
  // process from adding the two types again.
  static bool registered = false;
  if (!registered) {
    engine::registry().add<TallyA>("TallyA").handler("bump", &TallyA::bump);
    engine::registry().add<TallyB>("TallyB").handler("bump", &TallyB::bump).handler("count", &TallyB::count);
    registered = true;
  }
  engine::GameObject* box = engine::GameObject::Create("Box");
  auto* a = box->AddComponent<TallyA>();
  auto* b = box->AddComponent<TallyB>();
  // Without a type after the object's name, the call goes to both components that have the
  // handler.
  EXPECT_TRUE(engine::console().execute("call Box bump 2").ok);
  EXPECT_EQ(a->bumps, 1);
  EXPECT_EQ(b->bumps, 1);
  engine::CommandResult one = engine::console().execute("call Box:TallyB bump 7");
  EXPECT_TRUE(one.ok) << one.text;
  EXPECT_EQ(one.text, "called bump on Box:TallyB");
  EXPECT_EQ(a->bumps, 1) << "only the named component";
  // One bump from the call to the whole box and one from the call by type.
  EXPECT_EQ(b->bumps, 2);
  EXPECT_EQ(b->last, 7);
  // A question's answer is part of the line.
  EXPECT_EQ(engine::console().execute("call Box:TallyB count").text, "called count on Box:TallyB -> 2");

  // Each line breaks at a different step: the component, the handler, the empty type name, the
  // object.
  const std::pair<const char*, const char*> faults[] = {
      {"call Box:Nobody bump", "'Box' has no component Nobody"},
      {"call Box:TallyA poke", "TallyA of 'Box' has no handler 'poke'"},
      {"call Box: bump", "expected a component type after ':'"},
      {"call Crate:TallyA bump", "no active object 'Crate'"},
  };
  for (auto& [line, fault] : faults) {
    engine::CommandResult r = engine::console().execute(line);
    EXPECT_FALSE(r.ok) << line;
    EXPECT_NE(r.text.find(fault), std::string::npos) << line << "\ngot: " << r.text;
  }
  // One bump on a and two on b, the same as before the refused lines.
  EXPECT_EQ(a->bumps + b->bumps, 3) << "a refused line calls nothing";
}

TEST_F(ConsoleTest, ShowingAndHidingIsTraced) {
  engine::GameObject* root = engine::GameObject::Create("Canvas");
  engine::GameObject* line = engine::GameObject::Create("Message", root->transform());
  engine::Trace::clearCaptured();
  // Only a real change is traced: hide, hide, show gives two events, "hidden" and then "shown".
  line->SetActive(false);
  line->SetActive(false);  // no change, no event
  line->SetActive(true);
  ASSERT_EQ(engine::Trace::captured().size(), 2u);
  EXPECT_EQ(engine::Trace::captured()[0].type, "hidden");
  EXPECT_EQ(engine::Trace::captured()[0].str("path"), "Canvas/Message");
  EXPECT_EQ(engine::Trace::captured()[1].type, "shown");
}

}  // namespace
}  // namespace app
