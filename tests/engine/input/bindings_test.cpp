// The bindings table: rebinding swaps, refuses the keys that belong to
// something else, the fixed alternates give way; the input system maps
// through the live table, waits for a key to rebind, and runs on a toggle.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {

using A = InputAction;

// The input system is one shared instance, so bindings and held keys would leak from test to test.
// It is reset on both sides of each test, and the log is silent in between.
class Bindings : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    Input::resetForTests();
  }
  void TearDown() override {
    Input::resetForTests();
    Log::setQuiet(false);
  }
  static InputSystem& sys() { return InputSystem::instance(); }
  // A full press and release, each seen by its own sample. Both events before one sample would not
  // show the key held and then let go over two frames.
  static void tap(KeyCode k) {
    sys().keyboardMouse().keyDown(k);
    sys().sample(0.1f);
    sys().keyboardMouse().keyUp(k);
    sys().sample(0.1f);
  }
  // Reads the button while the key is down, then lets go and samples again, so that the next call
  // starts with the key up.
  static bool pressedGives(KeyCode k, const char* button) {
    sys().keyboardMouse().keyDown(k);
    sys().sample(0.1f);
    bool on = Input::GetButton(button);
    sys().keyboardMouse().keyUp(k);
    sys().sample(0.1f);
    return on;
  }
};

TEST_F(Bindings, RebindingSwapsWithTheActionThatHeldTheKey) {
  InputBindings b = InputBindings::defaults();
  // By default Pick is on E and Scratch on Q. Pick takes Q, Scratch is given E in return, and the
  // result names the action that had to move.
  EXPECT_EQ(b.bindKey(A::Pick, KeyCode::Q), A::Scratch);
  EXPECT_EQ(b.keys[static_cast<size_t>(A::Pick)], KeyCode::Q);
  EXPECT_EQ(b.keys[static_cast<size_t>(A::Scratch)], KeyCode::E) << "Scratch takes Pick's old key";
  EXPECT_EQ(b.bindKey(A::Pick, KeyCode::R), A::Count) << "a free key swaps with nothing";
  // The pad table swaps in the same way: Jump takes West from Pick, and Pick gets Jump's South.
  EXPECT_EQ(b.bindPad(A::Jump, GamepadButton::West), A::Pick);
  EXPECT_EQ(b.pads[static_cast<size_t>(A::Pick)], GamepadButton::South);
  EXPECT_EQ(b.actionForKey(KeyCode::E), A::Scratch);
  EXPECT_EQ(b.actionForPad(GamepadButton::South), A::Pick);
}

// A refusal returns Count, and so does binding a free key. The result alone does not tell them
// apart, so each case also compares the whole table with the defaults.
TEST_F(Bindings, KeysThatBelongElsewhereAreRefusedAndChangeNothing) {
  struct Case {
    A action;
    KeyCode key;
  };
  for (Case c : {Case{A::Pick, KeyCode::Escape}, Case{A::Pick, KeyCode::BackQuote},
                 Case{A::Pick, KeyCode::None}, Case{A::Pause, KeyCode::P}}) {
    InputBindings b = InputBindings::defaults();
    EXPECT_EQ(b.bindKey(c.action, c.key), A::Count) << keyName(c.key);
    EXPECT_EQ(b, InputBindings::defaults()) << keyName(c.key);
  }
  for (GamepadButton g :
       {GamepadButton::DpadUp, GamepadButton::Back, GamepadButton::Guide, GamepadButton::Other}) {
    InputBindings b = InputBindings::defaults();
    EXPECT_EQ(b.bindPad(A::Pick, g), A::Count) << gamepadButtonName(g);
    EXPECT_EQ(b, InputBindings::defaults()) << gamepadButtonName(g);
  }
  InputBindings b = InputBindings::defaults();
  EXPECT_EQ(b.bindPad(A::Forward, GamepadButton::North), A::Count) << "the left stick moves, no button";
  EXPECT_EQ(b, InputBindings::defaults());
}

TEST_F(Bindings, TheInputSystemMapsThroughTheLiveTable) {
  // The bindings are edited in a copy and take effect through setBindings.
  InputBindings b = InputBindings::defaults();
  b.bindKey(A::Pick, KeyCode::R);
  // Up is normally a second key for moving forward, beside the bound one. Binding it to Jump must
  // take it away from the axis, or one press would both jump and walk.
  b.bindKey(A::Jump, KeyCode::UpArrow);
  sys().setBindings(b);
  EXPECT_TRUE(pressedGives(KeyCode::R, "Pick"));
  EXPECT_FALSE(pressedGives(KeyCode::E, "Pick")) << "the old key no longer picks";
  EXPECT_TRUE(pressedGives(KeyCode::UpArrow, "Jump"));
  sys().keyboardMouse().keyDown(KeyCode::UpArrow);
  sys().sample(0.1f);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), 0.0f) << "a bound arrow key no longer moves";
  sys().keyboardMouse().keyUp(KeyCode::UpArrow);
  sys().keyboardMouse().keyDown(KeyCode::DownArrow);
  sys().sample(0.1f);
  EXPECT_EQ(Input::GetAxisRaw("Vertical"), -1.0f) << "an arrow nobody took still moves";
  sys().keyboardMouse().keyUp(KeyCode::DownArrow);
  sys().sample(0.1f);
  EXPECT_TRUE(pressedGives(KeyCode::LeftShift, "Run"));
}

// With the toggle on, a press flips the running state and a release does nothing. The state
// therefore lasts across samples with no key held.
TEST_F(Bindings, RunOnAToggleStartsAndStopsOnPresses) {
  InputBindings b = InputBindings::defaults();
  b.runToggle = true;
  sys().setBindings(b);
  tap(KeyCode::LeftShift);
  EXPECT_TRUE(Input::GetButton("Run")) << "running after the key is let go";
  sys().sample(0.1f);
  EXPECT_TRUE(Input::GetButton("Run"));
  tap(KeyCode::LeftShift);
  EXPECT_FALSE(Input::GetButton("Run")) << "the second press stops";
  // The pad's Run button toggles the same way.
  sys().gamepad().setRun(true);
  sys().sample(0.1f);
  sys().gamepad().setRun(false);
  sys().sample(0.1f);
  // The second tap had switched running off, so one press on the pad switches it on: keyboard and
  // pad flip the same state.
  EXPECT_TRUE(Input::GetButton("Run"));
}

// A capture goes from Waiting to Key, Pad or Cancelled, and to Idle once its answer has been
// taken. Asking while it is still waiting does not end it.
TEST_F(Bindings, ACaptureTakesTheNextKeyWhichThenDoesNothingElse) {
  sys().beginCapture(InputSystem::CaptureDevice::Keyboard);
  sys().sample(0.1f);
  EXPECT_EQ(sys().takeCapture().state, InputSystem::Capture::State::Waiting);
  sys().keyboardMouse().keyDown(KeyCode::E);
  sys().sample(0.1f);
  EXPECT_FALSE(Input::GetButton("Pick")) << "the answer does not also pick";
  // The key is still down although the capture has its answer. It has to stay muted until it is
  // released, or this sample would report it as a new press.
  sys().sample(0.1f);
  EXPECT_FALSE(Input::GetButtonDown("Pick")) << "nor once the capture is over, while it is held";
  InputSystem::Capture c = sys().takeCapture();
  EXPECT_EQ(c.state, InputSystem::Capture::State::Key);
  EXPECT_EQ(c.key, KeyCode::E);
  EXPECT_EQ(sys().takeCapture().state, InputSystem::Capture::State::Idle) << "an answer is taken once";
  sys().keyboardMouse().keyUp(KeyCode::E);
  sys().sample(0.1f);
  EXPECT_TRUE(pressedGives(KeyCode::E, "Pick")) << "let go, the key is a key again";

  // Escape cancels and does not reach the pause.
  sys().beginCapture(InputSystem::CaptureDevice::Gamepad);
  // This capture waits for a pad button, yet Escape on the keyboard still cancels it. That gives a
  // way out when no pad is connected.
  sys().keyboardMouse().keyDown(KeyCode::Escape);
  sys().sample(0.1f);
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_EQ(sys().takeCapture().state, InputSystem::Capture::State::Cancelled);
  sys().keyboardMouse().keyUp(KeyCode::Escape);
  sys().sample(0.1f);

  sys().beginCapture(InputSystem::CaptureDevice::Gamepad);
  // A pad button is handed straight to the capture, so the answer is there without a sample.
  sys().capturePad(GamepadButton::North);
  InputSystem::Capture p = sys().takeCapture();
  EXPECT_EQ(p.state, InputSystem::Capture::State::Pad);
  EXPECT_EQ(p.pad, GamepadButton::North);
}

}  // namespace
}  // namespace engine
