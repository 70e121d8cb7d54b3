// The windowed run's developer console line: off unless asked for, its own
// key, and an Escape that closes it without reaching the game.

#include "app/console_line.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/console.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/platform/window_event.h"

namespace app {
namespace {

using engine::KeyCode;
using engine::WindowEvent;

// The log, the console and the input state are shared by the whole process, so they are cleared
// both before and after each test.
class ConsoleLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::console().clear();
    engine::Input::resetForTests();
    // Answers with its first word only, or with empty text when there is none, so "echo hi" gives
    // "hi".
    engine::console().registerCommand("echo", "echo WORDS", [](const engine::Console::Args& a) {
      return engine::CommandResult(a.empty() ? "" : a[0]);
    });
  }
  void TearDown() override {
    engine::console().clear();
    engine::Input::resetForTests();
    engine::Log::setQuiet(false);
  }
  // Typed characters come as their own event, apart from the key press that made them.
  static WindowEvent text(const std::string& t) {
    WindowEvent e;
    e.type = WindowEvent::Type::TextInput;
    e.text = t;
    return e;
  }
};

// handle() returns true when the console line has used up the event and false when the event is
// still the game's. Switched off, it must return false even for its own key.
TEST_F(ConsoleLineTest, OffUnlessAskedForAndThenEveryKeyIsTheGames) {
  ConsoleLine line(false);
  EXPECT_FALSE(line.handle(WindowEvent::keyDown(KeyCode::BackQuote)));
  EXPECT_FALSE(line.open());
  EXPECT_FALSE(line.handle(WindowEvent::keyDown(KeyCode::Escape)));
  EXPECT_FALSE(line.handle(text("dump")));
}

TEST_F(ConsoleLineTest, BackQuoteOpensEscapeClosesAndNeitherReachesTheGame) {
  std::vector<bool> textInput;
  // The callback records each switch of text input. The vector is declared before the line, so it
  // outlives the reference held in the callback.
  ConsoleLine line(true, [&textInput](bool on) { textInput.push_back(on); });
  EXPECT_FALSE(line.handle(WindowEvent::keyDown(KeyCode::Escape)))
      << "closed: Escape is the game's pause key";

  // W goes down before the console opens and its release is never sent. Without letting go of held
  // keys on opening, the game would go on seeing it pressed.
  engine::InputSystem::instance().keyboardMouse().keyDown(KeyCode::W);
  EXPECT_TRUE(line.handle(WindowEvent::keyDown(KeyCode::BackQuote)));
  ASSERT_TRUE(line.open());
  engine::InputSystem::instance().sample(1.0f / 60);
  EXPECT_FALSE(engine::Input::GetKey(KeyCode::W)) << "keys held when it opens are let go";

  // Pressing the opening key may also produce its character as text, so the back quote is dropped:
  // "echo hi`" becomes "echo hi".
  EXPECT_TRUE(line.handle(text("echo hi`")));
  EXPECT_EQ(line.line(), "echo hi") << "the opening key is not typed";
  EXPECT_TRUE(line.handle(WindowEvent::keyDown(KeyCode::Return)));
  EXPECT_EQ(line.lastResult(), "hi");
  // The up arrow brings back the line that Return has just run.
  EXPECT_TRUE(line.handle(WindowEvent::keyDown(KeyCode::UpArrow)));
  EXPECT_EQ(line.line(), "echo hi");

  EXPECT_TRUE(line.handle(WindowEvent::keyDown(KeyCode::Escape)))
      << "open: Escape closes it and goes no further";
  EXPECT_FALSE(line.open());
  EXPECT_FALSE(line.handle(WindowEvent::keyUp(KeyCode::Escape)));
  // Checked before the console is opened again, as that would add another true and false.
  EXPECT_EQ(textInput, (std::vector<bool>{true, false}));

  EXPECT_TRUE(line.handle(WindowEvent::keyDown(KeyCode::BackQuote)));
  EXPECT_TRUE(line.handle(WindowEvent::keyDown(KeyCode::BackQuote))) << "its own key closes it too";
  EXPECT_FALSE(line.open());
}

}  // namespace
}  // namespace app
