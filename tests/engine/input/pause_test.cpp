// Input while the game is paused (time scale 0): the named axes and buttons
// go quiet whatever feeds them, keys and the mouse do not, and nothing held
// or pressed during the pause fires when it ends.

#include <gmock/gmock.h>

#include <functional>
#include <limits>
#include <string>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {

class PauseInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    Input::resetForTests();
    Time::timeScale = 1;
  }
  void TearDown() override {
    Time::timeScale = 1;
    Input::resetForTests();
    Log::setQuiet(false);
  }
  static InputSystem& sys() { return InputSystem::instance(); }
  static KeyboardMouseSource& kb() { return sys().keyboardMouse(); }
  static void frame() { sys().sample(1.0f / 60); }
  static void pause() { Time::timeScale = 0; }
  static void resume() { Time::timeScale = 1; }

  // Held/Down/Up of a button this frame, as "HDU" with '-' for false.
  static std::string button(const char* name) {
    std::string s;
    s += Input::GetButton(name) ? 'H' : '-';
    s += Input::GetButtonDown(name) ? 'D' : '-';
    s += Input::GetButtonUp(name) ? 'U' : '-';
    return s;
  }
};

// One gameplay control from one device. `set(true)` holds it for the next
// frame (a look control moves for that frame), `set(false)` lets go.
struct GameplayCase {
  const char* name;
  std::function<void(bool)> set;
  const char* axis;    // read as an axis, or
  const char* button;  // as a button
};
void PrintTo(const GameplayCase& c, std::ostream* os) { *os << c.name; }

auto keyboardKey(KeyCode k) {
  return [k](bool on) {
    on ? InputSystem::instance().keyboardMouse().keyDown(k)
       : InputSystem::instance().keyboardMouse().keyUp(k);
  };
}

const GameplayCase kGameplay[] = {
    {"MoveByKey", keyboardKey(KeyCode::W), "Vertical", nullptr},
    {"MoveByScript",
     [](bool on) { InputSystem::instance().script().setAxis(InputAxis::Horizontal, on ? 1.0f : 0.0f); },
     "Horizontal", nullptr},
    {"MoveByPad",
     [](bool on) {
       InputSystem::instance().gamepad().setMoveStick({0, on ? 1.0f : 0.0f});
     },
     "Vertical", nullptr},
    {"LookByMouse",
     [](bool on) {
       if (on) InputSystem::instance().keyboardMouse().mouseMoved({10, 10}, {30, 0});
     },
     "Mouse X", nullptr},
    {"LookByTouch",
     [](bool on) {
       if (on) Input::addVirtualAxisDelta("Mouse Y", 2);
     },
     "Mouse Y", nullptr},
    {"LookByPad",
     [](bool on) {
       InputSystem::instance().gamepad().setLookStick({on ? 1.0f : 0.0f, 0});
     },
     "Mouse X", nullptr},
    {"JumpByKey", keyboardKey(KeyCode::Space), nullptr, "Jump"},
    {"PickByMouse",
     [](bool on) { InputSystem::instance().keyboardMouse().mouseButton(MouseButton::Left, on); }, nullptr,
     "Pick"},
    {"PickByScript", [](bool on) { InputSystem::instance().script().holdButton(InputButton::Pick, on); },
     nullptr, "Pick"},
    {"ScratchByTouch", [](bool on) { Input::setVirtualButton("Scratch", on); }, nullptr, "Scratch"},
    {"FireByPad", [](bool on) { InputSystem::instance().gamepad().setButton(InputButton::WaterFire, on); },
     nullptr, "WaterFire"},
};

class PausedGameplayTest : public PauseInputTest, public ::testing::WithParamInterface<GameplayCase> {};

TEST_P(PausedGameplayTest, ReadsNothingWhilePausedAndNoPressOnResume) {
  const GameplayCase& c = GetParam();
  c.set(true);
  frame();
  if (c.axis)
    EXPECT_NE(Input::GetAxisRaw(c.axis), 0) << "the control works before the pause";
  else
    EXPECT_EQ(button(c.button), "HD-");

  pause();
  for (int i = 0; i < 3; ++i) {
    c.set(true);
    frame();
    if (c.axis) {
      EXPECT_EQ(Input::GetAxis(c.axis), 0) << "frame " << i;
      EXPECT_EQ(Input::GetAxisRaw(c.axis), 0) << "frame " << i;
    } else {
      // The hold that began before the pause lets go once, then nothing.
      EXPECT_EQ(button(c.button), i == 0 ? "--U" : "---") << "frame " << i;
    }
  }

  resume();
  c.set(true);
  frame();
  if (c.axis) {
    bool look = std::string(c.axis).rfind("Mouse", 0) == 0;
    if (look) {
      EXPECT_EQ(Input::GetAxisRaw(c.axis), 0) << "the first look after a pause was made with the panel up";
      c.set(true);
      frame();
    }
    EXPECT_NE(Input::GetAxisRaw(c.axis), 0) << "a control still held reads again";
  } else {
    EXPECT_EQ(button(c.button), "---") << "held through the pause: no press on resume";
    c.set(false);
    frame();
    c.set(true);
    frame();
    EXPECT_EQ(button(c.button), "HD-") << "let go and pressed again: a press";
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, PausedGameplayTest, ::testing::ValuesIn(kGameplay),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PauseInputTest, APressDuringThePauseNeverFires) {
  pause();
  kb().keyDown(KeyCode::E);  // pressed and still held when the pause ends
  Input::setVirtualButton("Jump", true);
  Input::setVirtualButton("Jump", false);  // a tap between two paused frames
  sys().script().pressButton(InputButton::Scratch);
  frame();
  kb().mouseMoved({0, 0}, {500, 500});  // look motion made in the last paused moment
  resume();
  frame();
  EXPECT_EQ(button("Pick"), "---");
  EXPECT_EQ(button("Jump"), "---");
  EXPECT_EQ(button("Scratch"), "---");
  EXPECT_EQ(Input::GetAxis("Mouse X"), 0) << "motion from the pause is dropped, not saved up";

  sys().script().pressButton(InputButton::WaterFire);  // pressed on the first frame of play
  frame();
  EXPECT_EQ(button("WaterFire"), "HD-");
  EXPECT_EQ(button("Pick"), "---") << "E is still held from the pause";
}

TEST_F(PauseInputTest, KeysTheMouseAndThePadsStartStillReadWhilePaused) {
  pause();
  kb().keyDown(KeyCode::Escape);
  kb().mouseButton(MouseButton::Left, true);
  kb().mouseMoved({40, 60}, {0, 0});
  frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "the pause key reaches whoever resumes";
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_FLOAT_EQ(Input::mousePosition().x, 40);
  EXPECT_EQ(button("Pick"), "---") << "the same click is no pick";
  kb().keyUp(KeyCode::Escape);
  frame();

  sys().gamepad().setPause(true);
  frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape)) << "Start is held as Escape";
  sys().gamepad().setPause(false);
  frame();
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Escape));
}

TEST_F(PauseInputTest, EveryTimeScaleTheWorldTreatsAsStoppedIsAPause) {
  for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
    Time::timeScale = scale;
    EXPECT_TRUE(InputSystem::gameplayPaused()) << scale;
  }
  for (float scale : {0.05f, 1.0f, 3.0f}) {
    Time::timeScale = scale;
    EXPECT_FALSE(InputSystem::gameplayPaused()) << scale;
  }
}

}  // namespace
}  // namespace engine
