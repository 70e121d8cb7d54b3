// Input: per-frame sampling, the keyboard map, scripts, touch controls.

#include <gmock/gmock.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"

namespace engine {
namespace {

// Resets the shared input system around each test and gives short names to its sources. Tests send
// events to a source and then call frame, since what Input reports changes with the sample and not
// with the event.
class InputTest : public ::testing::Test {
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
  static KeyboardMouseSource& kb() { return sys().keyboardMouse(); }
  static ScriptSource& script() { return sys().script(); }
  // Samples the input system directly, without running the world. The default step of 0.1 seconds
  // is what the eased axis values in these tests are worked out from.
  static void frame(float dt = 0.1f) { sys().sample(dt); }

  // Held/Down/Up of a button this frame, as "HDU" with '-' for false.
  static std::string button(const char* name) {
    // One string shows the three states together, so a failed comparison tells at once which of
    // them is wrong. "HD-" is the first frame of a press and "--U" the frame after letting go.
    std::string s;
    s += Input::GetButton(name) ? 'H' : '-';
    s += Input::GetButtonDown(name) ? 'D' : '-';
    s += Input::GetButtonUp(name) ? 'U' : '-';
    return s;
  }
};

TEST_F(InputTest, DownAndUpLastExactlyOneFrame) {
  kb().keyDown(KeyCode::Space);
  EXPECT_EQ(button("Jump"), "---") << "nothing changes before the frame samples";
  frame();
  EXPECT_EQ(button("Jump"), "HD-");
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Space));
  // A held key repeats its down event. It must not count as a new press, so Down stays false.
  kb().keyDown(KeyCode::Space);  // auto-repeat
  frame();
  EXPECT_EQ(button("Jump"), "H--");
  EXPECT_TRUE(Input::GetKey(KeyCode::Space));
  EXPECT_FALSE(Input::GetKeyDown(KeyCode::Space));
  kb().keyUp(KeyCode::Space);
  frame();
  EXPECT_EQ(button("Jump"), "--U");
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::Space));
  frame();
  EXPECT_EQ(button("Jump"), "---");
  EXPECT_FALSE(Input::GetKeyUp(KeyCode::Space));
}

// The press is remembered even though the key is already up when the frame samples. It counts as
// held for that one frame and the release is reported in the next, so a quick tap is not lost at a
// low frame rate.
TEST_F(InputTest, TapBetweenTwoFramesIsStillSeen) {
  kb().keyDown(KeyCode::E);
  kb().keyUp(KeyCode::E);
  frame();
  EXPECT_EQ(button("Pick"), "HD-");
  frame();
  EXPECT_EQ(button("Pick"), "--U");
}

// press takes the source and whether to push or let go, which lets keys and mouse buttons share
// one table.
struct ButtonCase {
  const char* name;
  std::function<void(KeyboardMouseSource&, bool)> press;
  const char* button;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
// InputTest already derives from GoogleTest's Test class, so the parameter comes from the
// interface class alone. TestWithParam would bring in Test a second time.
class ButtonMapTest : public InputTest, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonMapTest, KeysAndMouseButtonsDriveTheNamedButtons) {
  GetParam().press(kb(), true);
  frame();
  // The other buttons are checked too, so a key that also drives a second one is caught.
  for (const char* b : {"Jump", "Pick", "Scratch", "WaterFire"})
    EXPECT_EQ(Input::GetButtonDown(b), std::string(b) == GetParam().button) << b;
  GetParam().press(kb(), false);
  frame();
  EXPECT_TRUE(Input::GetButtonUp(GetParam().button));
}

// Makes a press function for a table row. The key is captured by value because the function is
// called long after this one has returned.
auto key(KeyCode k) {
  return [k](KeyboardMouseSource& s, bool down) { down ? s.keyDown(k) : s.keyUp(k); };
}
auto mouse(MouseButton b) {
  return [b](KeyboardMouseSource& s, bool down) { s.mouseButton(b, down); };
}

INSTANTIATE_TEST_SUITE_P(Map, ButtonMapTest,
                         ::testing::Values(ButtonCase{"Space", key(KeyCode::Space), "Jump"},
                                           ButtonCase{"E", key(KeyCode::E), "Pick"},
                                           ButtonCase{"LeftMouse", mouse(MouseButton::Left), "Pick"},
                                           ButtonCase{"Q", key(KeyCode::Q), "Scratch"},
                                           ButtonCase{"F", key(KeyCode::F), "WaterFire"},
                                           ButtonCase{"RightMouse", mouse(MouseButton::Right), "WaterFire"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct AxisCase {
  KeyCode key;
  const char* axis;
  float value;
};
void PrintTo(const AxisCase& c, std::ostream* os) { *os << keyName(c.key) << " -> " << c.axis; }
class AxisMapTest : public InputTest, public ::testing::WithParamInterface<AxisCase> {};

// The raw axis jumps to its value while the eased one moves 3 units a second. With steps of 0.1 it
// gains 0.3 each frame, so four frames would make 1.2 and it stops at 1. After the release it
// falls to 0.7, and a step of 0.5, worth 1.5 units, stops at 0 and does not overshoot.
TEST_P(AxisMapTest, MovementKeysDriveTheAxesEasedInAndOut) {
  const AxisCase& c = GetParam();
  kb().keyDown(c.key);
  frame(0.1f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(c.axis), c.value);
  EXPECT_NEAR(Input::GetAxis(c.axis), 0.3f * c.value, 1e-5);  // 3 units a second
  frame(0.1f);
  frame(0.1f);
  frame(0.1f);
  EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), c.value);
  kb().keyUp(c.key);
  frame(0.1f);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw(c.axis), 0);
  EXPECT_NEAR(Input::GetAxis(c.axis), 0.7f * c.value, 1e-5);
  frame(0.5f);
  EXPECT_FLOAT_EQ(Input::GetAxis(c.axis), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Map, AxisMapTest,
    ::testing::Values(AxisCase{KeyCode::W, "Vertical", 1}, AxisCase{KeyCode::UpArrow, "Vertical", 1},
                      AxisCase{KeyCode::S, "Vertical", -1}, AxisCase{KeyCode::DownArrow, "Vertical", -1},
                      AxisCase{KeyCode::D, "Horizontal", 1}, AxisCase{KeyCode::RightArrow, "Horizontal", 1},
                      AxisCase{KeyCode::A, "Horizontal", -1},
                      AxisCase{KeyCode::LeftArrow, "Horizontal", -1}));

TEST_F(InputTest, OppositeKeysCancelAndReversingSnapsThroughZero) {
  kb().keyDown(KeyCode::A);
  kb().keyDown(KeyCode::D);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  kb().keyUp(KeyCode::A);
  // Five frames of 0.3 are more than enough to reach the full value of 1.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), 1);
  kb().keyUp(KeyCode::D);
  kb().keyDown(KeyCode::A);
  frame(0.1f);
  // On a reversal the eased value drops to 0 first and then moves 0.3 the other way. Easing from 1
  // would give 0.7, and the player would keep sliding to the old side.
  EXPECT_NEAR(Input::GetAxis("Horizontal"), -0.3f, 1e-5);
}

TEST_F(InputTest, MouseMotionIsAPerFrameLookDeltaAndPositionIsFromTheBottomLeft) {
  sys().setScreenSize(800, 600);
  kb().mouseMoved({100, 50}, {6, -2});
  kb().mouseMoved({104, 45}, {4, -3});  // two events in one frame add up
  frame();
  // The motion of both events is added up, 6 + 4 = 10 and -2 - 3 = -5. Window y grows downwards,
  // so the vertical sum is negated and gives 0.5.
  EXPECT_NEAR(Input::GetAxis("Mouse X"), 1.0f, 1e-5);  // 10 px * 0.1
  EXPECT_NEAR(Input::GetAxis("Mouse Y"), 0.5f, 1e-5);  // moving up looks up
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 1.0f, 1e-5);
  Vec3 p = Input::mousePosition();
  EXPECT_FLOAT_EQ(p.x, 104);
  // The position is the last event's and is not summed. It is turned over using the screen height:
  // 600 - 45 = 555.
  EXPECT_FLOAT_EQ(p.y, 555);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), 0);
  // A motion that is not a number must read as zero. Passed on, it would spread into whatever is
  // computed from the axis.
  kb().mouseMoved({0, 0}, {std::numeric_limits<float>::quiet_NaN(), 1e30f * 0});
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0);
}

TEST_F(InputTest, FocusLossLetsGoOfEverything) {
  kb().keyDown(KeyCode::W);
  kb().keyDown(KeyCode::LeftShift);
  kb().mouseButton(MouseButton::Left, true);
  Input::setVirtualButton("Jump", true);
  Input::setVirtualAxis("Horizontal", 1);
  frame();
  // Confirms that the buttons are down first, since the releases checked below mean nothing
  // otherwise.
  ASSERT_TRUE(Input::GetButton("Pick"));
  ASSERT_TRUE(Input::GetButton("Jump"));
  // Losing focus lets go of keys, mouse buttons and virtual controls together. The next sample
  // reports that as ordinary releases, so code waiting for an Up still gets it.
  sys().focusLost();
  frame();
  EXPECT_EQ(button("Pick"), "--U");
  EXPECT_EQ(button("Jump"), "--U");
  EXPECT_TRUE(Input::GetKeyUp(KeyCode::LeftShift));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::anyKey());
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 0);
}

TEST_F(InputTest, ScriptAxesHoldButtonsPressForOneFrameAndKeysUseTheKeyMap) {
  script().setAxis(InputAxis::Vertical, 1);
  // pressButton lets go by itself after one frame, while holdButton and holdKey stay down until
  // they are told otherwise.
  script().pressButton(InputButton::Pick);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);  // no easing for set values
  EXPECT_EQ(button("Pick"), "HD-");
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), 1);  // held until changed
  EXPECT_EQ(button("Pick"), "--U");

  script().holdButton(InputButton::WaterFire, true);
  for (int i = 0; i < 3; ++i) {
    frame();
    EXPECT_TRUE(Input::GetButton("WaterFire"));
  }
  script().holdButton(InputButton::WaterFire, false);
  frame();
  EXPECT_TRUE(Input::GetButtonUp("WaterFire"));

  script().setAxis(InputAxis::Vertical, 0);
  script().holdKey(KeyCode::LeftShift, true);
  script().holdKey(KeyCode::D, true);
  frame();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::LeftShift));
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Vertical"), 0);

  script().setAxis(InputAxis::Horizontal, 5);  // out of range: clamped
  // D is let go before the same frame, so the value of 1 can come only from the script's 5 after
  // clamping.
  script().holdKey(KeyCode::D, false);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
}

TEST_F(InputTest, TouchControlsWriteThroughTheVirtualControlCalls) {
  Input::setVirtualAxis("Horizontal", -0.4f);
  Input::setVirtualButton("Scratch", true);
  // A delta is used up by the next frame, whereas the axis and the button set above keep their
  // values until they are changed.
  Input::addVirtualAxisDelta("Mouse X", 2.5f);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.4f);
  EXPECT_EQ(button("Scratch"), "HD-");
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.5f);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0) << "look deltas last one frame";
  EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), -0.4f);

  // Sources are not added together: the larger magnitude is used, so 1 beats -0.4 where a sum
  // would give 0.6. When the key is let go the virtual axis, still set, shows again.
  kb().keyDown(KeyCode::D);  // the stronger source wins
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  kb().keyUp(KeyCode::D);
  Input::setVirtualButton("Scratch", false);
  frame();
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -0.4f);
  EXPECT_EQ(button("Scratch"), "--U");

  // A finger that taps between two frames still presses once.
  Input::setVirtualButton("Jump", true);
  Input::setVirtualButton("Jump", false);
  frame();
  EXPECT_EQ(button("Jump"), "HD-");
}

TEST_F(InputTest, UnknownNamesReadAsNothingWithOneLogLine) {
  int lines = 0;
  // Counts log lines that mention the unknown name. Three calls with it must give one line, so a
  // mistyped name polled each frame does not flood the log.
  int sink = Log::addSink([&](LogLevel, std::string_view msg) {
    if (msg.find("Fire1") != std::string_view::npos) ++lines;
  });
  EXPECT_FALSE(Input::GetButton("Fire1"));
  EXPECT_FALSE(Input::GetButtonDown("Fire1"));
  Input::setVirtualButton("Fire1", true);
  EXPECT_EQ(lines, 1);
  EXPECT_FLOAT_EQ(Input::GetAxis("horizontal"), 0);  // names are exact
  // Numbers outside the known keys and mouse buttons read as not pressed.
  EXPECT_FALSE(Input::GetKey(static_cast<KeyCode>(250)));
  EXPECT_FALSE(Input::GetMouseButton(9));
  // The sink holds a reference to a local variable, so it has to be removed before the test
  // returns.
  Log::removeSink(sink);
}

TEST_F(InputTest, TheWorldSamplesOnceAtTheStartOfEachFrame) {
  // The frame numbers expected below count from this reset, with the first tick as frame 1.
  World::get().reset();
  World::get().addSystem(&sys());
  // Records the frame in which its Update sees each edge. A sample taken after Update would show
  // up here as edges one frame late.
  struct Reader : Behaviour {
    std::vector<std::string> seen;
    void Update() override {
      if (Input::GetButtonDown("Jump")) seen.push_back("down@" + std::to_string(Time::frameCount));
      if (Input::GetButtonUp("Jump")) seen.push_back("up@" + std::to_string(Time::frameCount));
    }
  };
  auto* r = GameObject::Create("Reader")->AddComponent<Reader>();
  World::get().tick(0.1f);
  kb().keyDown(KeyCode::Space);
  World::get().tick(0.1f);
  World::get().tick(0.1f);
  kb().keyUp(KeyCode::Space);
  World::get().tick(0.1f);
  World::get().tick(0.1f);
  // The key goes down before the second tick and up before the fourth. Ticks 3 and 5 add nothing,
  // which shows that each edge lasts one frame.
  EXPECT_THAT(r->seen, ::testing::ElementsAre("down@2", "up@4"));
  // The input system outlives this test, so it is taken out of the world again.
  World::get().removeSystem(&sys());
  World::get().reset();
}

TEST(KeyCodeTest, EveryKeyHasANameThatReadsBack) {
  // Goes through the key numbers from 1 up, so a key added without a name, or with one that
  // another key already has, fails here.
  for (size_t i = 1; i < kKeyCount; ++i) {
    auto k = static_cast<KeyCode>(i);
    EXPECT_EQ(keyFromName(keyName(k)), k) << keyName(k);
  }
  // Key names are matched without regard to case, unlike the names of axes.
  EXPECT_EQ(keyFromName("leftshift"), KeyCode::LeftShift);
  EXPECT_EQ(keyFromName("BackQuote"), KeyCode::BackQuote);
  EXPECT_EQ(keyFromName("Nope"), KeyCode::None);
  // A number that is no key gives the text None and not a null pointer, so the result can be
  // printed directly.
  EXPECT_STREQ(keyName(static_cast<KeyCode>(200)), "None");
}

}  // namespace
}  // namespace engine
