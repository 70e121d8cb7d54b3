// The touch-input layer through window events: the stick under the thumb,
// several fingers at once, button clicks, slider drags, hidden controls
// letting go, and the gamepad.

#include <gmock/gmock.h>

#include <cmath>

#include "engine/input/input_bindings.h"
#include "engine/input/input_system.h"
#include "hud_fixture.h"

namespace engine::test {
namespace {

using T = WindowEvent::Type;

// Touches reach the stick as events, but the axes change when sample() runs, so a test sends its
// touches first and then reads through axes().
class StickTest : public HudTest {
 protected:
  // The base SetUp() has to run first, because the stick's region hangs under the canvas it
  // provides.
  void SetUp() override {
    HudTest::SetUp();
    // The left 45% by the lower 75%: screen x 0..864, y 270..1080.
    GameObject* area = region("Stick", canvas, {0, 0}, {0.45f, 0.75f});
    stick = area->AddComponent<OnScreenStick>();
  }
  // Samples a new frame on each call and then reads both axes from it, so two calls in a row are
  // two frames.
  Vec2 axes() {
    sample();
    return {Input::GetAxisRaw("Horizontal"), Input::GetAxisRaw("Vertical")};
  }
  OnScreenStick* stick = nullptr;
};

TEST_F(StickTest, AppearsUnderTheThumbAppliesTheDeadZoneAndCentresOnRelease) {
  down(3, {300, 700});
  ASSERT_TRUE(stick->active());
  EXPECT_NEAR(stick->centre().x, 300, 0.01f);
  EXPECT_NEAR(stick->centre().y, 700, 0.01f);
  // The centre moves to where the thumb lands, so a press without a move has no offset and gives
  // no push.
  EXPECT_EQ(axes(), (Vec2{0, 0}));

  struct Case {
    Vec2 thumb;  // screen pixels
    Vec2 want;
    const char* what;
  };
  // The live range 0.12..1 is stretched to 0..1, so the axis starts from zero at the edge of the
  // dead zone instead of jumping. A thumb at 55 of 110 px is 0.5, which becomes 0.38 / 0.88 =
  // 0.432.
  const float half = (0.5f - 0.12f) / (1 - 0.12f);
  // The cases share one held finger and run in order, so each thumb position is measured from the
  // first touch at (300, 700), not from the case before.
  const Case cases[] = {
      {{310, 700}, {0, 0}, "inside the dead zone (10 of 110 px)"},
      {{410, 700}, {1, 0}, "a full push right"},
      {{300, 755}, {0, -half}, "half way down: rescaled past the dead zone"},
      {{300, 645}, {0, half}, "half way up (screen y grows down, the axis up)"},
      {{300 + 400, 700 - 400}, {0.7071f, 0.7071f}, "far up-right: clamped to the unit circle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    move(3, c.thumb);
    Vec2 v = axes();
    EXPECT_NEAR(v.x, c.want.x, 1e-3f);
    EXPECT_NEAR(v.y, c.want.y, 1e-3f);
  }
  // The knob stays on the base's rim when the thumb goes past it.
  EXPECT_NEAR((stick->knob() - stick->centre()).length(), 110, 0.01f);

  // The finger lifts far from the centre, so zero axes here come from the release and not from the
  // thumb's position.
  up(3, {700, 300});
  EXPECT_FALSE(stick->active());
  EXPECT_EQ(axes(), (Vec2{0, 0}));
}

TEST_F(StickTest, RadiusIsInReferencePixelsOnASmallerScreen) {
  // The stick's region shrinks to x 0..432, y 135..540, so the touch at (150, 350) is still inside
  // it. If the radius were not scaled, 55 px would be half a push, about 0.43 on the axis.
  ui().setScreenSize({960, 540});  // half scale: 110 reference px are 55 screen px
  down(1, {150, 350});
  move(1, {150 + 55, 350});
  EXPECT_NEAR(axes().x, 1, 1e-3f);
}

TEST_F(StickTest, ATouchOutsideItsRectDoesNotStartIt) {
  down(1, {1500, 700});  // the right half
  EXPECT_FALSE(stick->active());
  down(2, {300, 100});  // above the stick region
  EXPECT_FALSE(stick->active());
}

// Two finger ids are held at once, and both land before a single sample(). The button must not
// take over the stick's finger, nor the stick the button's.
TEST_F(StickTest, StickAndButtonTogetherGiveAnAxisAndAPressInTheSameFrame) {
  Button* jump = button("JumpButton", {1770, 940});
  auto* osb = jump->gameObject()->AddComponent<OnScreenButton>();
  osb->button = "Jump";

  down(7, {300, 700});
  move(7, {300 + 110, 700});
  down(8, {1770, 940});
  sample();
  // A push of exactly the radius gives a full 1, and the button's press edge shows up in the same
  // sample.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
  EXPECT_TRUE(Input::GetButtonDown("Jump"));

  // Letting go of the button leaves the stick pushed.
  up(8, {1770, 940});
  sample();
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);
}

TEST_F(HudTest, LookAreaTurnsFingerDragsIntoLookDeltasButLeavesTheLockedMouseAlone) {
  // The area covers the right half of the screen, x 960..1920, so the drags from x 1200 start
  // inside it.
  auto* look = region("LookArea", canvas, {0.5f, 0}, {1, 1})->AddComponent<LookArea>();
  look->sensitivity = 0.1f;
  down(1, {1200, 500});
  move(1, {1300, 500});
  move(1, {1300, 460});  // up 40 px: looks up
  // Both moves add up until the frame is sampled: 100 px right * 0.1 = 10 and 40 px up * 0.1 = 4.
  // The vertical sign flips, since screen y grows down.
  sample();
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 10, 1e-3f);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse Y"), 4, 1e-3f);
  // No motion came in since the last sample. If the sum were kept, the view would go on turning
  // under a still finger.
  sample();
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0) << "a delta lasts one frame";

  // The mouse drags too while the pointer is free...
  ui().handleEvent(WindowEvent::mouseDown(MouseButton::Left, 1200, 500));
  // Finger 1 has not been lifted, and the mouse drag still counts by itself: 50 px * 0.1 = 5.
  ui().handleEvent(WindowEvent::mouseMove(1250, 500, 50, 0));
  sample();
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), 5, 1e-3f);
  ui().handleEvent(WindowEvent::mouseUp(MouseButton::Left, 1250, 500));
  // ...but not while it is locked: its motion then reaches the look axes by the keyboard source.
  ui().setPointerLocked(true);
  // A false result means the UI did not take the event. If the look area used it as well, locked
  // mouse motion would turn the view twice.
  EXPECT_FALSE(ui().handleEvent(WindowEvent::mouseDown(MouseButton::Left, 1200, 500)));
  ui().handleEvent(WindowEvent::mouseMove(1300, 500, 100, 0));
  sample();
  EXPECT_EQ(Input::GetAxisRaw("Mouse X"), 0);
}

// One press and one release, with the number of clicks they should cause. fingerInput picks
// between touch and mouse events, so both paths are held to the same rule.
struct ClickCase {
  const char* what;
  bool fingerInput;
  Vec2 downAt, upAt;
  int clicks;
};

class ClickTest : public HudTest, public ::testing::WithParamInterface<ClickCase> {};

// Each case is one press, one move and one release. A click needs both ends inside the button, so
// sliding off cancels it and sliding on from outside does not start one.
TEST_P(ClickTest, ClicksWhenLetGoInsideWhereItWasPressed) {
  const ClickCase& c = GetParam();
  Button* b = button("Play", {960, 540}, {300, 120});  // x 810..1110, y 480..600
  int clicks = 0;
  b->addListener(ListenerKey::named("test"), [&clicks] { ++clicks; });
  if (c.fingerInput) {
    down(5, c.downAt);
    // The move comes before the release, so the UI sees the finger leave the button as it would in
    // a real slide.
    move(5, c.upAt);
    up(5, c.upAt);
  } else {
    ui().handleEvent(WindowEvent::mouseDown(MouseButton::Left, c.downAt.x, c.downAt.y));
    ui().handleEvent(WindowEvent::mouseMove(c.upAt.x, c.upAt.y));
    ui().handleEvent(WindowEvent::mouseUp(MouseButton::Left, c.upAt.x, c.upAt.y));
  }
  EXPECT_EQ(clicks, c.clicks);
}

INSTANTIATE_TEST_SUITE_P(
    Pointers, ClickTest,
    ::testing::Values(ClickCase{"mouse down and up inside", false, {900, 540}, {1000, 560}, 1},
                      ClickCase{"finger down and up inside", true, {900, 540}, {900, 540}, 1},
                      ClickCase{"down inside, up outside", false, {900, 540}, {1300, 540}, 0},
                      ClickCase{"finger slides off", true, {900, 540}, {900, 700}, 0},
                      ClickCase{"down outside, up inside", false, {500, 540}, {900, 540}, 0}),
    [](const auto& info) {
      // GoogleTest accepts just letters, digits and underscores in these names, so "finger slides
      // off" becomes "finger_slides_off". Two cases must not end up with the same name.
      std::string n = info.param.what;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      // The cast in the loop above matters: isalnum() is undefined for a negative char.
      return n;
    });

// The state at the moment of release decides. Each press lands on a live button, which is then
// disabled or hidden before the finger lifts.
TEST_F(HudTest, ButtonReleasedFromAHiddenOrDisabledStateDoesNotClick) {
  Button* b = button("Play", {960, 540}, {300, 120});
  int clicks = 0;
  b->addListener(ListenerKey::named("test"), [&clicks] { ++clicks; });
  down(1, {960, 540});
  b->interactable = false;
  up(1, {960, 540});
  // Enabled again so that the second press is a valid one and hiding is the sole reason it gives
  // no click.
  b->interactable = true;
  down(2, {960, 540});
  b->gameObject()->SetActive(false);
  up(2, {960, 540});
  EXPECT_EQ(clicks, 0);
}

TEST_F(HudTest, APanelOnTopTakesTheTouchAndTextLetsItThrough) {
  Button* b = button("Play", {960, 540}, {300, 120});
  int clicks = 0;
  b->addListener(ListenerKey::named("test"), [&clicks] { ++clicks; });
  // The label is 800x300 and so covers the whole 300x120 button; a text that caught touches would
  // block the click.
  GameObject* label = widget("Hint", canvas, {0.5f, 0.5f}, {0, 0}, {800, 300});
  label->AddComponent<Text>()->setText("Tap to play");
  down(1, {960, 540});
  up(1, {960, 540});
  EXPECT_EQ(clicks, 1) << "a text over the button";

  GameObject* menu = region("PausePanel", canvas, {0, 0}, {1, 1});
  menu->AddComponent<Panel>();
  // Finger events carry fractions of the screen, so (0.5, 0.5) is the button's centre at (960,
  // 540). The result is true although nothing is clicked: the panel takes the touch and keeps it
  // from whatever lies below.
  EXPECT_TRUE(ui().handleEvent(WindowEvent::finger(T::FingerDown, 2, 0.5f, 0.5f)));
  up(2, {960, 540});
  EXPECT_EQ(clicks, 1) << "a panel over the button";
}

// The value follows the finger from the press onwards, and listeners hear of changes, not of
// events.
TEST_F(HudTest, SliderFollowsTheDragAndNotifies) {
  GameObject* go = widget("Volume", canvas, {0.5f, 0.5f}, {0, 0}, {600, 40});  // x 660..1260
  go->AddComponent<Image>();
  auto* s = go->AddComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 10;
  std::vector<float> seen;
  s->addListener(ListenerKey::named("test"), [&seen](float v) { seen.push_back(v); });
  // The knob's centre follows the finger over its travel, which stops short of the ends.
  auto at = [](float t) { return sliderKnob({660, 520, 600, 40}, 1, t).centre.x; };
  down(1, {at(0.25f), 540});
  move(1, {at(0.75f), 560});  // a little off the bar still drags
  move(1, {2000, 540});       // past the end: clamped
  move(1, {1800, 540});       // still past the end: no change, no call
  up(1, {1800, 540});
  // Five events give three calls. A quarter of 0..10 is 2.5, three quarters 7.5, and past the end
  // the value is held at 10; the next move leaves it at 10, so nobody is told.
  EXPECT_THAT(seen, ::testing::ElementsAre(2.5f, 7.5f, 10.0f));
  s->interactable = false;
  // On a live slider, x 700 is close to the left end and would pull the value down from 10.
  down(2, {700, 540});
  EXPECT_FLOAT_EQ(s->value(), 10) << "a read-only bar (the proximity bar) does not move";
}

// A control held by a finger must not stay down once its button is gone, or the game would see it
// held with nothing on screen to release it.
TEST_F(HudTest, HiddenOnScreenButtonLetsGoOfItsControl) {
  Button* pick = button("PickButton", {1500, 800});
  auto* osb = pick->gameObject()->AddComponent<OnScreenButton>();
  osb->button = "Pick";
  down(1, {1500, 800});
  sample();
  ASSERT_TRUE(Input::GetButton("Pick"));
  pick->gameObject()->SetActive(false);  // the game hides it while the finger is still down
  sample();
  EXPECT_FALSE(Input::GetButton("Pick"));
  // The finger lifts while the button is hidden, so showing the button again must not bring the
  // old press back.
  up(1, {1500, 800});
  pick->gameObject()->SetActive(true);
  sample();
  EXPECT_FALSE(Input::GetButton("Pick")) << "shown again, nobody holds it";
}

TEST_F(HudTest, ToggleKeyButtonFlipsOnEachPressAndLetsGoWhenHidden) {
  Button* run = button("RunButton", {1770, 750});
  auto* osb = run->gameObject()->AddComponent<OnScreenButton>();
  osb->key = "LeftShift";
  osb->toggle = true;
  // The finger is already up when the frame is sampled, so a true result can come just from the
  // toggle's latch and not from the touch.
  auto tap = [&] {
    down(1, {1770, 750});
    up(1, {1770, 750});
    sample();
    return Input::GetKey(KeyCode::LeftShift);
  };
  EXPECT_TRUE(tap());
  EXPECT_TRUE(tap() == false);
  EXPECT_TRUE(tap());
  // The third tap left the key latched on. Hiding has to clear it, as there is no further tap to
  // switch it off.
  run->gameObject()->SetActive(false);
  sample();
  EXPECT_FALSE(Input::GetKey(KeyCode::LeftShift));
}

// ---- gamepad ---------------------------------------------------------------

struct PadCase {
  GamepadButton pad;
  const char* button;  // input button
};

// The cases share a HUD with a stick on it. That stick decides what South does: with it A jumps,
// while in the stickless menu test A clicks the focused button.
class PadButtonTest : public HudTest, public ::testing::WithParamInterface<PadCase> {
 protected:
  void SetUp() override {
    HudTest::SetUp();
    // The game HUD: with a stick in play, A jumps.
    region("Stick", canvas, {0, 0}, {0.45f, 0.75f})->AddComponent<OnScreenStick>();
  }
};

// Checks the press edge in the first sample and the release in the second, so a binding that
// sticks would fail too.
TEST_P(PadButtonTest, ControllerButtonsDriveTheGamesControls) {
  const PadCase& c = GetParam();
  pad(c.pad, true);
  sample();
  EXPECT_TRUE(Input::GetButtonDown(c.button)) << c.button;
  EXPECT_FALSE(Input::GetKey(KeyCode::LeftShift)) << "Run is a button of its own, not the keyboard's key";
  pad(c.pad, false);
  sample();
  EXPECT_FALSE(Input::GetButton(c.button)) << c.button;
}

// Run is listed twice because the left shoulder and a click of the left stick both drive it.
INSTANTIATE_TEST_SUITE_P(Map, PadButtonTest,
                         ::testing::Values(PadCase{GamepadButton::South, "Jump"},
                                           PadCase{GamepadButton::West, "Pick"},
                                           PadCase{GamepadButton::East, "Scratch"},
                                           PadCase{GamepadButton::RightShoulder, "WaterFire"},
                                           PadCase{GamepadButton::LeftShoulder, "Run"},
                                           PadCase{GamepadButton::LeftStick, "Run"}));

// A plain TEST_F on the parameterised fixture: it uses the SetUp() with the stick but must not
// call GetParam(), since no value is set here.
TEST_F(PadButtonTest, ARebindingMovesAnActionToAnotherButton) {
  InputBindings b = InputBindings::defaults();
  b.bindPad(InputAction::Pick, GamepadButton::North);
  b.bindPad(InputAction::Jump, GamepadButton::LeftStick);  // the fixed run alternate gives way
  // The changes above were made on a local copy of the defaults, and take effect when the whole
  // set is handed over.
  InputSystem::instance().setBindings(b);
  // Presses, samples, reads, then releases and samples again, so each probe starts with nothing
  // held from the one before.
  auto gives = [this](GamepadButton g, const char* name) {
    pad(g, true);
    sample();
    bool on = Input::GetButton(name);
    pad(g, false);
    sample();
    return on;
  };
  EXPECT_TRUE(gives(GamepadButton::North, "Pick"));
  EXPECT_FALSE(gives(GamepadButton::West, "Pick")) << "the old button no longer picks";
  EXPECT_TRUE(gives(GamepadButton::LeftStick, "Jump"));
  // LeftStick gave Run by default. An explicit binding wins over that, or one press would both
  // jump and run.
  EXPECT_FALSE(gives(GamepadButton::LeftStick, "Run"));
  // While a rebinding waits, the press is its answer and nothing else.
  InputSystem::instance().beginCapture(InputSystem::CaptureDevice::Gamepad);
  // The press is swallowed by the capture, so the control it is bound to stays up; takeCapture()
  // then hands over the button that was pressed.
  EXPECT_FALSE(gives(GamepadButton::North, "Pick"));
  EXPECT_EQ(InputSystem::instance().takeCapture().pad, GamepadButton::North);
}

TEST_F(HudTest, ControllerSticksAndTriggerDriveAxesLookAndWaterFire) {
  padAxis(GamepadAxis::LeftX, 1);
  padAxis(GamepadAxis::LeftY, -1);  // pushed away: forward
  padAxis(GamepadAxis::RightX, 1);
  padAxis(GamepadAxis::RightTrigger, 0.9f);
  // The argument is the frame time. The right stick is a rate, so a full push turns
  // gamepadLookSpeed * 0.1 in this frame, whereas a finger drag counts pixels whatever the time.
  sample(0.1f);
  // Both axes are pushed fully, a length of 1.414, so each is scaled to 1 / 1.414 = 0.7071 and a
  // diagonal is no faster than a straight push.
  EXPECT_NEAR(Input::GetAxisRaw("Horizontal"), 0.7071f, 1e-3f) << "clamped to the unit circle";
  EXPECT_NEAR(Input::GetAxisRaw("Vertical"), 0.7071f, 1e-3f);
  EXPECT_NEAR(Input::GetAxisRaw("Mouse X"), InputSystem::instance().gamepadLookSpeed * 0.1f, 1e-3f)
      << "the right stick is a look rate, per second";
  EXPECT_TRUE(Input::GetButton("WaterFire"));

  padAxis(GamepadAxis::LeftX, 0.1f);  // resting drift
  padAxis(GamepadAxis::LeftY, 0);
  padAxis(GamepadAxis::RightTrigger, 0.2f);
  sample();
  // The drift of 0.1 falls inside the stick's dead zone and gives exactly 0. The trigger likewise
  // acts as a button with a threshold: 0.9 is pressed, 0.2 is not.
  EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0);
  EXPECT_FALSE(Input::GetButton("WaterFire"));
}

// No stick is in play here, so the pad steers the menu. Each press event of the D-pad moves the
// focus one step, and South clicks the button that has it.
TEST_F(HudTest, InMenusTheDpadMovesFocusAndAClicksInsteadOfJumping) {
  Button* resume = button("Resume", {960, 400}, {400, 100});
  Button* restart = button("Restart", {800, 600}, {240, 100});
  Button* home = button("Home", {1120, 600}, {240, 100});
  std::vector<std::string> clicked;
  // The button pointer is captured by value: it is the loop's variable and is gone by the time a
  // click arrives.
  for (Button* b : {resume, restart, home})
    b->addListener(ListenerKey::named("test"), [&clicked, b] { clicked.push_back(b->gameObject()->name); });

  pad(GamepadButton::DpadDown, true);  // first use: the menu's first button
  EXPECT_EQ(ui().focusedButton(), resume);
  pad(GamepadButton::DpadDown, true);
  // Restart and Home both sit 160 px to the side of Resume and 200 px below it, so the step right
  // makes the final focus plain: Home.
  pad(GamepadButton::DpadRight, true);
  EXPECT_EQ(ui().focusedButton(), home);
  pad(GamepadButton::South, true);
  pad(GamepadButton::South, false);
  sample();
  EXPECT_THAT(clicked, ::testing::ElementsAre("Home"));
  EXPECT_FALSE(Input::GetButton("Jump"));

  // A panel over the menu hides its buttons from the focus.
  GameObject* popup = region("Popup", canvas, {0, 0}, {1, 1});
  popup->AddComponent<Panel>();
  pad(GamepadButton::DpadLeft, true);
  // The focus is dropped, not moved to a button under the popup, so South could not click
  // something the player cannot reach.
  EXPECT_EQ(ui().focusedButton(), nullptr);
}

// Start is turned into the Escape key and leaves the on-screen pause button out of it, so one
// press reaches the game one way.
TEST_F(HudTest, StartIsThePauseKeyAndClicksNoButton) {
  Button* pause = button("PauseButton", {1830, 80}, {110, 110});
  int clicks = 0;
  pause->addListener(ListenerKey::named("test"), [&clicks] { ++clicks; });
  pad(GamepadButton::Start, true);
  sample();
  EXPECT_TRUE(Input::GetKeyDown(KeyCode::Escape));
  EXPECT_EQ(clicks, 0) << "the game acts on the key; a click as well would pause twice";
  pad(GamepadButton::Start, false);
  sample();
  EXPECT_FALSE(Input::GetKey(KeyCode::Escape));
}

}  // namespace
}  // namespace engine::test
