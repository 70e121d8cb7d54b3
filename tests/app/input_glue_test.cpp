/*
 * Checks the joint between a parsed script and the engine's input. One test plays steps through
 * ScriptPlayer into the real InputSystem and reads them back as game code would. The other checks
 * that names the engine does not know are refused with file and line. The input and world objects
 * are shared by the process, so the playing test resets them before and after.
 */
#include "app/input_glue.h"

#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace app {
namespace {

// A parse fault is reported as a test failure here, but the script is still returned and the
// caller runs on.
Script parsed(const char* text) {
  Script s;
  std::string error;
  EXPECT_TRUE(parseScript(text, &s, &error)) << error;
  return s;
}

TEST(InputGlue, ScriptStepsReachTheGameInTheirFrame) {
  engine::World::get().reset();
  engine::Input::resetForTests();
  engine::InputSystem::instance().reset();
  engine::World::get().addSystem(&engine::InputSystem::instance());
  ScriptPlayer player(parsed("0 axis Vertical 1\n30 press Pick\n2-3 key LeftShift\n"), &engineScriptInput(),
                      nullptr);
  std::vector<int> pickDown, shift;
  float vertical = 0;
  for (int f = 1; f <= 40; ++f) {
    // Input has to be applied before the tick that samples it. Applied after, the press for frame
    // 30 would be seen in frame 31.
    player.applyFrame(f);  // what the run's script system does at the start of frame f
    engine::World::get().tick(1.0f / 60);
    ASSERT_EQ(engine::Time::frameCount, f);
    if (engine::Input::GetButtonDown("Pick")) pickDown.push_back(f);
    if (engine::Input::GetKey(engine::KeyCode::LeftShift)) shift.push_back(f);
    vertical = engine::Input::GetAxisRaw("Vertical");
  }
  EXPECT_EQ(pickDown, std::vector<int>{30});
  EXPECT_EQ(shift, (std::vector<int>{2, 3}));
  EXPECT_FLOAT_EQ(vertical, 1);
  // The input system outlives the world's contents, so it is unregistered before both are reset.
  engine::World::get().removeSystem(&engine::InputSystem::instance());
  engine::InputSystem::instance().reset();
  engine::World::get().reset();
}

TEST(InputGlue, UnknownNamesAreFaultsOnTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 axis Mouse X 1\n1 axis Sideways 1\n",
       "run.txt:2: unknown axis 'Sideways' (Horizontal, Vertical, Mouse X, Mouse Y)"},
      {"5 press Jmp\n", "run.txt:1: unknown button 'Jmp' (Jump, Pick, Scratch, WaterFire, Run)"},
      {"# keys\n0-9 key Hyper\n", "run.txt:2: unknown key 'Hyper'"},
  };
  for (auto& [text, fault] : cases) {
    std::string error;
    EXPECT_FALSE(checkScriptNames(parsed(text), "run.txt", &error)) << text;
    // rfind with position 0 matches only at the start, so the message must begin with the file and
    // line.
    EXPECT_EQ(error.rfind(fault, 0), 0u) << "got: " << error;
  }
  std::string error;
  // Key names match in any case, as leftshift shows, and the words after "do" are not checked as
  // names.
  EXPECT_TRUE(checkScriptNames(parsed("0 axis Mouse Y 1\n1 hold WaterFire\n2 key leftshift\n3 do anything\n"),
                               "run.txt", &error))
      << error;
}

}  // namespace
}  // namespace app
