// How the HUD reads: icons drawn inside their rects, labels centred in
// their buttons, a slider's knob kept inside its track, and the touch
// controls shown only while the player is using the touch screen.

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>

#include "engine/core/text_anchor.h"
#include "engine/input/input_kind.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_icons.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_toy_sprites.h"
#include "hud_fixture.h"

namespace engine::test {
namespace {

// What a command covers on screen (screen pixels), strokes included.
struct Extent {
  // The corners start inside out, so the first point added sets all four. An extent that never
  // gets a point stays that way, and inside() accepts it for any box.
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  // pad widens the point in every direction; for strokes it is half the line's thickness.
  void add(Vec2 p, float pad = 0) {
    x0 = std::fmin(x0, p.x - pad), y0 = std::fmin(y0, p.y - pad);
    x1 = std::fmax(x1, p.x + pad), y1 = std::fmax(y1, p.y + pad);
  }
  // Adds both corners of e as points, so e has to hold at least one point already.
  void merge(const Extent& e) { add(Vec2{e.x0, e.y0}), add(Vec2{e.x1, e.y1}); }
};

// The meaning of w and h depends on the kind: a size for rects and pictures, the radius in w for
// circles and arcs, and the second end point for lines.
Extent extentOf(const UiDrawCmd& c) {
  Extent e;
  using K = UiDrawCmd::Kind;
  switch (c.kind) {
    case K::Rect:
    case K::RectOutline:
    case K::Picture:
      e.add(Vec2{c.x, c.y}), e.add(Vec2{c.x + c.w, c.y + c.h});
      break;
    // An arc is counted as its whole circle, so its extent may be larger than what is drawn but
    // not smaller.
    case K::Circle:
    case K::Arc:
      e.add({c.x, c.y}, c.w);
      break;
    case K::CircleOutline:
      // The stroke runs along the radius, half of it outside: radius 10 with thickness 4 reaches
      // 12 from the centre.
      e.add({c.x, c.y}, c.w + c.thickness * 0.5f);
      break;
    case K::Line:
      e.add({c.x, c.y}, c.thickness * 0.5f), e.add({c.w, c.h}, c.thickness * 0.5f);
      break;
    case K::Polygon:
      for (Vec2 p : c.points) e.add(p);
      break;
    case K::Polyline:
      for (Vec2 p : c.points) e.add(p, c.thickness * 0.5f);
      break;
    // These add no points: a text's size is not part of its command, and clips draw nothing
    // themselves.
    case K::Text:
    case K::PushClip:
    case K::PopClip:
      break;
  }
  return e;
}

// The slack absorbs float rounding at the edges; callers raise it where a shape may stick out a
// little.
bool inside(const Extent& e, const UiBox& b, float slack = 0.01f) {
  return e.x0 >= b.x - slack && e.y0 >= b.y - slack && e.x1 <= b.x + b.width + slack &&
         e.y1 <= b.y + b.height + slack;
}

// ---- icons ---------------------------------------------------------------------

class IconTest : public ::testing::TestWithParam<UiIcon> {};

TEST_P(IconTest, DrawsAShapeThatFillsItsSquareAndStaysInsideItsRect) {
  const UiIcon icon = GetParam();
  // A wide rect: the icon takes the square in its middle (x 110..170).
  const UiBox rect{90, 200, 100, 60};
  UiDrawList list;
  ASSERT_TRUE(drawIcon(list, icon, rect.x, rect.y, rect.width, rect.height, Color::white()));
  ASSERT_FALSE(list.commands().empty());
  Extent all;
  for (const UiDrawCmd& c : list.commands()) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Each command is checked on its own, so a failure names the kind of shape that left the rect.
    // The union in all is for the size and centre checks below.
    EXPECT_TRUE(inside(extentOf(c), rect));
    EXPECT_EQ(c.color, Color::white());
    all.merge(extentOf(c));
  }
  // Not a speck: half the square's side or more both ways, and centred in the rect.
  EXPECT_GT(all.x1 - all.x0, 0.5f * 60);
  EXPECT_GT(all.y1 - all.y0, 0.5f * 60);
  // The rect's centre is x 90 + 100 / 2 = 140 and y 200 + 60 / 2 = 230. Icons need not be
  // symmetrical, so 0.12 * 60 = 7.2 pixels of drift are allowed.
  EXPECT_NEAR((all.x0 + all.x1) * 0.5f, 140, 0.12f * 60);
  EXPECT_NEAR((all.y0 + all.y1) * 0.5f, 230, 0.12f * 60);
}

// Runs over kAllIcons, so an icon added to that list is tested without a change here. Its iconName
// becomes part of the test name and therefore has to be unique, made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Every, IconTest, ::testing::ValuesIn(kAllIcons),
                         [](const ::testing::TestParamInfo<UiIcon>& i) {
                           return std::string(iconName(i.param));
                         });

// The toy pictures of the weapon pickups: known by name, drawn in their
// square within the rect, and not a speck.
class ToySpriteTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ToySpriteTest, DrawsInsideItsRectAndFillsMostOfItsSquare) {
  const std::string sprite = GetParam();
  const UiBox rect{90, 200, 100, 60};
  UiDrawList list;
  ASSERT_TRUE(isKnownSprite(sprite));
  ASSERT_TRUE(drawSprite(list, sprite, rect.x, rect.y, rect.width, rect.height, Color::white()));
  ASSERT_FALSE(list.commands().empty());
  Extent all;
  for (const UiDrawCmd& c : list.commands()) {
    // The toys may pass the rect's edge by up to one pixel, where the plain icons get only the
    // rounding slack.
    EXPECT_TRUE(inside(extentOf(c), rect, 1.0f)) << static_cast<int>(c.kind);
    all.merge(extentOf(c));
  }
  EXPECT_GT(all.x1 - all.x0, 0.5f * 60);
  // The height bound is 24 pixels, lower than the 30 asked of the width, so long flat shapes pass
  // too.
  EXPECT_GT(all.y1 - all.y0, 0.4f * 60);
}

INSTANTIATE_TEST_SUITE_P(Every, ToySpriteTest,
                         ::testing::Values("launcher", "water_gun", "shock_gun", "bow", "crossbow"));

TEST(ToySpriteTest, OtherNamesAndEmptyRectsDrawNothing) {
  UiDrawList list;
  EXPECT_FALSE(drawToySprite(list, "slingshot", 0, 0, 50, 50, Color::white()));
  EXPECT_FALSE(isKnownSprite("slingshot"));
  // A known name this time, so the zero width is the only reason to refuse.
  EXPECT_FALSE(drawToySprite(list, "bow", 0, 0, 0, 50, Color::white()));
  // Checked once after all the calls: returning false is not enough, a refused sprite must not
  // leave half its shapes in the list either.
  EXPECT_TRUE(list.commands().empty());
}

// A ".png" sprite is a picture file: one command that stretches it over the
// whole rect with the tint; an empty rect draws nothing of it.
TEST(PictureSpriteTest, IsOnePictureOverTheRect) {
  // The half-transparent alpha shows that the tint is passed on whole, not just its colour.
  const Color tint{1, 1, 1, 0.5f};
  UiDrawList list;
  ASSERT_TRUE(isKnownSprite("pictures/looks/baby0.png"));
  ASSERT_TRUE(drawSprite(list, "pictures/looks/baby0.png", 10, 20, 30, 40, tint));
  ASSERT_EQ(list.commands().size(), 1u);
  const UiDrawCmd& c = list.commands()[0];
  EXPECT_EQ(c.kind, UiDrawCmd::Kind::Picture);
  EXPECT_EQ(c.text, "pictures/looks/baby0.png");
  EXPECT_EQ(c.x, 10);
  EXPECT_EQ(c.y, 20);
  EXPECT_EQ(c.w, 30);
  EXPECT_EQ(c.h, 40);
  EXPECT_EQ(c.color, tint);
  // Emptied first, so the next check sees only what the zero-width call adds.
  list.clear();
  drawSprite(list, "pictures/looks/baby0.png", 10, 20, 0, 40, tint);
  EXPECT_TRUE(list.commands().empty());
  // The extension alone is no file name, and a name without the extension belongs to the sprites
  // drawn from shapes.
  EXPECT_FALSE(isPictureSprite(".png"));
  EXPECT_FALSE(isPictureSprite("rounded"));
}

TEST(IconNoneTest, NoIconAndAnEmptyRectDrawNothing) {
  UiDrawList list;
  EXPECT_FALSE(drawIcon(list, UiIcon::None, 0, 0, 50, 50, Color::white()));
  EXPECT_FALSE(drawIcon(list, UiIcon::Home, 0, 0, 0, 50, Color::white()));
  // Comparisons with NaN are false, so a size test written as "height <= 0" would let this one
  // through; it has to be refused like an empty rect.
  EXPECT_FALSE(drawIcon(list, UiIcon::Pause, 0, 0, 50, NAN, Color::white()));
  EXPECT_TRUE(list.commands().empty());
}

// The chest rewards' pictures: each fills the square in the middle of its
// rect in the image's colour, and a name the UI does not know draws nothing.
class PictureSpriteTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PictureSpriteTest, FillsItsSquareAndStaysInsideItsRect) {
  const UiBox rect{90, 200, 100, 60};
  // Not white, so a picture that ignores the tint and draws in a fixed colour fails the colour
  // check.
  const Color tint{0.2f, 0.6f, 1.0f, 1};
  UiDrawList list;
  ASSERT_TRUE(isKnownSprite(GetParam()));
  ASSERT_TRUE(drawSprite(list, GetParam(), rect.x, rect.y, rect.width, rect.height, tint));
  ASSERT_FALSE(list.commands().empty());
  Extent all;
  for (const UiDrawCmd& c : list.commands()) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    // Tighter than the icon test: the box is the 60 pixel square in the middle of the rect, x 90 +
    // (100 - 60) / 2 = 110 to 170, not the whole rect.
    EXPECT_TRUE(inside(extentOf(c), {110, 200, 60, 60}));
    EXPECT_EQ(c.color, tint);
    all.merge(extentOf(c));
  }
  EXPECT_GT(all.x1 - all.x0, 0.5f * 60);
  EXPECT_GT(all.y1 - all.y0, 0.5f * 60);
  EXPECT_NEAR((all.x0 + all.x1) * 0.5f, 140, 0.12f * 60);
  EXPECT_NEAR((all.y0 + all.y1) * 0.5f, 230, 0.12f * 60);
}

INSTANTIATE_TEST_SUITE_P(Rewards, PictureSpriteTest,
                         ::testing::Values("rocket", "watergun", "bolt", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

// Known names are short ids such as "rocket"; a display name must not be matched by its beginning
// or with its case ignored.
TEST(PictureSpriteNames, AnUnknownNameDrawsNothing) {
  UiDrawList list;
  EXPECT_FALSE(isKnownSprite("Rocket Launcher"));
  EXPECT_FALSE(drawSprite(list, "Rocket Launcher", 0, 0, 50, 50, Color::white()));
  EXPECT_TRUE(list.commands().empty());
}

class HudLookTest : public HudTest {
 protected:
  // Builds the whole HUD's list anew on each call, so changes made just before are seen, and keeps
  // the commands whose source is this object. Children have ids of their own and are left out. The
  // commands are copied because the list dies with the call.
  std::vector<UiDrawCmd> drawnBy(const GameObject* go) {
    UiDrawList list;
    ui().buildDrawList(list, ui().screenSize());
    std::vector<UiDrawCmd> out;
    for (const UiDrawCmd& c : list.commands())
      if (c.source == go->instanceId()) out.push_back(c);
    return out;
  }
  // Exact colour match: it separates an icon's ink from the button's body, provided the body is
  // not white as well.
  static std::vector<UiDrawCmd> white(const std::vector<UiDrawCmd>& cmds) {
    std::vector<UiDrawCmd> out;
    std::copy_if(cmds.begin(), cmds.end(), std::back_inserter(out),
                 [](const UiDrawCmd& c) { return c.color == Color::white(); });
    return out;
  }
};

TEST_F(HudLookTest, AnIconButtonDrawsItsIconInWhiteOnItsBody) {
  Button* b = button("PauseButton", {1800, 80}, {110, 110});  // x 1745..1855, y 25..135
  auto* img = b->GetComponent<Image>();
  // A body colour that is not white, so that white() below can only find the icon.
  img->color = {0.24f, 0.29f, 0.4f, 1};
  EXPECT_TRUE(white(drawnBy(b->gameObject())).empty()) << "no icon, no white shape";
  img->icon = UiIcon::Pause;
  auto ink = white(drawnBy(b->gameObject()));
  ASSERT_EQ(ink.size(), 2u) << "two bars";
  // The icon keeps 20 pixels away from each edge of the 110 pixel button, which leaves a square of
  // 70.
  for (const UiDrawCmd& c : ink) EXPECT_TRUE(inside(extentOf(c), {1745 + 20, 25 + 20, 70, 70}));
  // Greyed with the button when it cannot be pressed.
  b->interactable = false;
  // Without interactable the icon is still there but no longer pure white, so the filter finds
  // nothing.
  EXPECT_TRUE(white(drawnBy(b->gameObject())).empty());
}

// ---- labels ---------------------------------------------------------------------

TEST(TextAnchorTest, TheAnchorPointNamesThatPointOfTheBox) {
  struct Case {
    TextAnchor anchor;
    Vec2 topLeft;
  };
  const Vec2 at{500, 300}, size{120, 40};
  // Center takes half the width off x (500 - 60 = 440) and Right all of it (380); Middle takes
  // half the height off y (300 - 20 = 280) and Lower all of it (260).
  const Case cases[] = {{TextAnchor::UpperLeft, {500, 300}},   {TextAnchor::UpperCenter, {440, 300}},
                        {TextAnchor::MiddleLeft, {500, 280}},  {TextAnchor::MiddleCenter, {440, 280}},
                        {TextAnchor::MiddleRight, {380, 280}}, {TextAnchor::LowerCenter, {440, 260}},
                        {TextAnchor::LowerRight, {380, 260}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.anchor));
    Vec2 tl = anchoredTopLeft(c.anchor, at, size);
    EXPECT_FLOAT_EQ(tl.x, c.topLeft.x);
    EXPECT_FLOAT_EQ(tl.y, c.topLeft.y);
  }
}

TEST_F(HudLookTest, AButtonsLabelIsCentredInTheButtonAtEveryScale) {
  // The design size, the same shape at two thirds of the scale, and a wider screen, where width
  // and height no longer scale alike.
  for (Vec2 screen : {Vec2{1920, 1080}, Vec2{1280, 720}, Vec2{2340, 1080}}) {
    SCOPED_TRACE(screen.x);
    // The reset also removes the canvas SetUp made, so a new one is stored before button() uses it
    // as the parent.
    World::get().reset();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    ui().setScreenSize(screen);
    Button* b = button("Resume", {960, 540}, {420, 110});
    // Stretched over the whole button, so the label's centre has to follow the button at each
    // scale.
    GameObject* label = region("Label", b->gameObject(), {0, 0}, {1, 1});
    auto* t = label->AddComponent<Text>();
    t->alignment = TextAlign::MiddleCenter;
    t->color = {0.1f, 0.1f, 0.1f, 1};
    t->setText("Resume");
    // Taken from the layout instead of worked out here, so the label is compared with where the
    // button really lands.
    UiBox body = screenRect(b->gameObject(), screen);
    auto cmds = drawnBy(label);
    ASSERT_EQ(cmds.size(), 1u);
    EXPECT_EQ(cmds[0].align, TextAlign::MiddleCenter);
    // A box of any size hung from that point is centred on the button.
    Vec2 size{180, 40};
    Vec2 tl = anchoredTopLeft(cmds[0].align, {cmds[0].x, cmds[0].y}, size);
    EXPECT_NEAR(tl.x + size.x * 0.5f, body.center().x, 0.01f);
    EXPECT_NEAR(tl.y + size.y * 0.5f, body.center().y, 0.01f);
  }
}

// ---- slider knob ------------------------------------------------------------------

struct KnobCase {
  const char* what;
  float value;
  Vec2 screen;
};

class KnobTest : public HudLookTest, public ::testing::WithParamInterface<KnobCase> {};

TEST_P(KnobTest, StaysInsideItsTrack) {
  const KnobCase& c = GetParam();
  ui().setScreenSize(c.screen);
  // The pause panel's sound slider: 560 x 40 reference pixels.
  GameObject* track = widget("SoundSlider", canvas, {0.5f, 0.5f}, {80, 170}, {560, 40});
  track->AddComponent<Image>()->color = {1, 1, 1, 0.2f};
  auto* s = track->AddComponent<Slider>();
  GameObject* fill = region("Fill", track, {0, 0}, {1, 1});
  fill->AddComponent<Image>()->color = {1, 0.7f, 0.28f, 1};
  s->fillRect = fill;
  s->setValue(c.value);
  UiBox box = screenRect(track, c.screen);
  auto cmds = drawnBy(track);
  int circles = 0;
  for (const UiDrawCmd& d : cmds) {
    // The track's own body is not a circle, so the circles found are the knob's parts.
    if (d.kind != UiDrawCmd::Kind::Circle) continue;
    ++circles;
    Extent e = extentOf(d);
    EXPECT_GE(e.x0, box.x - 0.01f) << "knob past the track's left end";
    EXPECT_LE(e.x1, box.x + box.width + 0.01f) << "knob past the track's right end";
  }
  // The exact count also guards the loop above, which would pass without checking anything if no
  // knob were drawn.
  EXPECT_EQ(circles, 3) << "shadow, knob and its dot";
  // The fill stops under the knob, never past the track.
  auto fillCmds = drawnBy(fill);
  // The fill is cut to its length by a clip, so the clip's right edge, not the shape drawn under
  // it, tells how far the fill can be seen.
  auto clip = std::find_if(fillCmds.begin(), fillCmds.end(),
                           [](const UiDrawCmd& d) { return d.kind == UiDrawCmd::Kind::PushClip; });
  ASSERT_NE(clip, fillCmds.end());
  EXPECT_LE(clip->x + clip->w, box.x + box.width);
}

// A knob centred exactly on the value would stick out by its radius at 0 and 1, so the ends are
// tried at several scales; the middle is the ordinary case.
INSTANTIATE_TEST_SUITE_P(
    Ends, KnobTest,
    ::testing::Values(KnobCase{"AtZero", 0, {1920, 1080}}, KnobCase{"AtOne", 1, {1920, 1080}},
                      KnobCase{"AtZeroOnASmallWindow", 0, {1280, 720}},
                      KnobCase{"AtOneOnAPhone", 1, {2340, 1080}}, KnobCase{"HalfWay", 0.5f, {1920, 1080}}),
    [](const ::testing::TestParamInfo<KnobCase>& i) { return std::string(i.param.what); });

TEST(SliderKnobTest, DraggingPutsTheKnobUnderTheFinger) {
  const UiBox track{660, 520, 560, 40};
  // A round trip: the knob placed for t and the value read back at its centre must agree,
  // otherwise the slider would jump when a finger takes hold of the knob.
  for (float t : {0.0f, 0.2f, 0.5f, 1.0f}) {
    SliderKnob k = sliderKnob(track, 1, t);
    EXPECT_NEAR(sliderValueAt(track, 1, k.centre.x), t, 1e-5f);
  }
  // Positions off the track are clamped: it spans x 660 to 1220, so 0 lies left of it and 5000
  // right of it.
  EXPECT_EQ(sliderValueAt(track, 1, 0), 0);
  EXPECT_EQ(sliderValueAt(track, 1, 5000), 1);
  // A track shorter than the knob: no travel, and no division by it.
  EXPECT_EQ(sliderValueAt({0, 0, 20, 40}, 1, 10), 0);
}

// ---- touch controls ------------------------------------------------------------------

// One input of each kind, as its device delivers it (the window layer's events,
// or the source the window layer feeds).
UiSystem& uiSys() { return UiSystem::instance(); }
// Finger positions are fractions of the screen: 0.1, 0.6 is pixel 192, 648 on 1920x1080, inside
// the stick's area. Down and up are both sent, so no finger stays held.
void tapFinger() {
  uiSys().handleEvent(WindowEvent::finger(WindowEvent::Type::FingerDown, 2, 0.1f, 0.6f));
  uiSys().handleEvent(WindowEvent::finger(WindowEvent::Type::FingerUp, 2, 0.1f, 0.6f));
}
// Mouse positions are pixels, unlike the fingers' fractions. The click hits the middle of the
// Pause button, so the UI itself takes it, and it must still count as mouse input.
void clickPause() {
  uiSys().handleEvent(WindowEvent::mouseDown(MouseButton::Left, 1800, 80));
  uiSys().handleEvent(WindowEvent::mouseUp(MouseButton::Left, 1800, 80));
}
// Fills in both button and axis; the type decides which of them counts, so callers pass any value
// for the other.
void padEvent(WindowEvent::Type type, GamepadButton b, GamepadAxis a = GamepadAxis::LeftX, float v = 0) {
  WindowEvent e;
  e.type = type;
  e.gamepadButton = b;
  e.gamepadAxis = a;
  e.axisValue = v;
  uiSys().handleEvent(e);
}

// use is a plain function pointer, so only named functions and lambdas without captures fit, which
// is why the helpers above reach the UI through uiSys().
struct KindCase {
  const char* what;
  void (*use)();  // one input of that kind, the way its device delivers it
  InputKind kind;
  bool shown;
};

class TouchControlsTest : public HudLookTest, public ::testing::WithParamInterface<KindCase> {
 protected:
  void SetUp() override {
    // Goes first because it creates the canvas that the controls below are parented to.
    HudLookTest::SetUp();
    // Anchors count y upwards, so on 1920x1080 this covers x 0 to 864 and, from the top, y 270 to
    // 1080.
    stickArea = region("Stick", canvas, {0, 0}, {0.45f, 0.75f});
    stickArea->AddComponent<OnScreenStick>();
    jump = button("JumpButton", {1770, 940})->gameObject();
    jump->AddComponent<OnScreenButton>()->button = "Jump";
    // A plain button without OnScreenButton: the control case, which has to stay visible whatever
    // device is used.
    pause = button("PauseButton", {1800, 80}, {110, 110})->gameObject();
  }
  // "Hidden" here means that the object adds no command at all to the draw list, so a control
  // drawn fully transparent would still count as drawn.
  bool drawn(const GameObject* go) { return !drawnBy(go).empty(); }
  GameObject* stickArea = nullptr;
  GameObject* jump = nullptr;
  GameObject* pause = nullptr;
};

TEST_P(TouchControlsTest, ShownAfterATouchHiddenAfterAnyOtherDevice) {
  const KindCase& c = GetParam();
  // Hidden at the start, until a finger lands.
  EXPECT_EQ(InputSystem::instance().lastInputKind(), InputKind::None);
  EXPECT_FALSE(drawn(stickArea));
  EXPECT_FALSE(drawn(jump));
  EXPECT_TRUE(drawn(pause)) << "the HUD's own buttons are for every device";

  // After a touch, then after the case's device.
  down(1, {1200, 300});
  // This finger touched no control: the stick ends at x 864 and the Jump button begins at 1695.
  // Touching anywhere is enough to bring them back.
  up(1, {1200, 300});
  // An assertion, because "hidden after another device" proves something only if the controls were
  // visible just before.
  ASSERT_TRUE(drawn(jump));
  c.use();
  EXPECT_EQ(InputSystem::instance().lastInputKind(), c.kind);
  EXPECT_EQ(drawn(stickArea), c.shown);
  EXPECT_EQ(drawn(jump), c.shown);
  EXPECT_TRUE(drawn(pause));
  // What is not shown cannot be hit: a mouse click where the Jump button was is nothing's.
  if (!c.shown) {
    ui().handleEvent(WindowEvent::mouseDown(MouseButton::Left, 1770, 940));
    // The mouse is pointer 0. If the hidden button still took the press, the click would be
    // captured here instead of being left for the game.
    EXPECT_FALSE(ui().pointerCaptured(0));
    ui().handleEvent(WindowEvent::mouseUp(MouseButton::Left, 1770, 940));
  }
}

INSTANTIATE_TEST_SUITE_P(
    LastInput, TouchControlsTest,
    ::testing::Values(
        KindCase{"Touch", tapFinger, InputKind::Touch, true},
        KindCase{"Key", [] { InputSystem::instance().keyboardMouse().keyDown(KeyCode::W); },
                 InputKind::Keyboard, false},
        KindCase{"MouseMove",
                 [] {
                   // The second pair is the motion, and it is what counts: NoiseIsNoDevice sends
                   // the same position with no motion and expects no change.
                   InputSystem::instance().keyboardMouse().mouseMoved({400, 300}, {3, 0});
                 },
                 InputKind::Mouse, false},
        KindCase{"MouseClickOnTheHud", clickPause, InputKind::Mouse, false},
        KindCase{"GamepadButton", [] { padEvent(WindowEvent::Type::GamepadButtonDown, GamepadButton::West); },
                 InputKind::Gamepad, false},
        KindCase{"GamepadStick",
                 [] {
                   // South is only a filler for an axis event. The value 0.8 is far outside the
                   // dead zone, unlike the 0.05 that NoiseIsNoDevice sends.
                   padEvent(WindowEvent::Type::GamepadAxisMoved, GamepadButton::South, GamepadAxis::LeftX,
                            0.8f);
                 },
                 InputKind::Gamepad, false},
        KindCase{"GamepadDpad",
                 [] { padEvent(WindowEvent::Type::GamepadButtonDown, GamepadButton::DpadDown); },
                 InputKind::Gamepad, false}),
    [](const ::testing::TestParamInfo<KindCase>& i) { return std::string(i.param.what); });

TEST_F(TouchControlsTest, NoiseIsNoDevice) {
  // A resting pad inside its dead zone, a mouse event without motion, a key up.
  padAxis(GamepadAxis::LeftX, 0.05f);
  InputSystem::instance().keyboardMouse().mouseMoved({400, 300}, {0, 0});
  InputSystem::instance().keyboardMouse().keyUp(KeyCode::W);
  InputSystem::instance().keyboardMouse().mouseButton(MouseButton::Left, false);
  // One check after all four inputs is enough, since any of them taken for a device would have
  // replaced None and nothing here sets it back.
  EXPECT_EQ(InputSystem::instance().lastInputKind(), InputKind::None);
}

TEST_F(TouchControlsTest, TheFirstTouchLandsOnTheControlItBringsBack) {
  ASSERT_FALSE(drawn(jump));
  // The Jump button is still hidden when this finger lands. The switch to touch has to come before
  // the search for what was hit, or the player's first press would be lost.
  down(4, {1770, 940});
  // Input answers from the last sampled frame, so without this the press would not be visible yet.
  sample();
  EXPECT_TRUE(Input::GetButton("Jump"));
  up(4, {1770, 940});
}

TEST_F(TouchControlsTest, SwitchingAwayFromTouchLetsGoOfHeldControlsAndToggles) {
  // Centred 190 pixels above Jump with both 150 high, so the two do not overlap and each finger
  // reaches just one of them.
  auto* run = button("RunButton", {1770, 750})->gameObject()->AddComponent<OnScreenButton>();
  run->key = "LeftShift";
  run->toggle = true;
  down(1, {1770, 750});  // Run toggled on
  up(1, {1770, 750});
  down(2, {1770, 940});  // Jump held
  down(3, {300, 700});   // the stick pushed right
  // 110 pixels to the right is enough for full deflection, which the check for exactly 1 below
  // depends on.
  move(3, {410, 700});
  ui().beginFrame();
  sample();
  // Asserted first: all three kinds of hold, a pressed button, a toggle and the stick, must be
  // active, or their release below would prove nothing.
  ASSERT_TRUE(Input::GetButton("Jump"));
  ASSERT_TRUE(Input::GetKey(KeyCode::LeftShift));
  ASSERT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), 1);

  // One key press changes the input kind while fingers 2 and 3 are still down; no finger-up event
  // is sent for them.
  InputSystem::instance().keyboardMouse().keyDown(KeyCode::A);
  ui().beginFrame();
  sample();
  EXPECT_FALSE(Input::GetButton("Jump"));
  EXPECT_FALSE(Input::GetKey(KeyCode::LeftShift)) << "a toggled Run does not stay held, unseen";
  // A stick still held at 1 would act against the key's -1, so the exact value shows that its push
  // is gone.
  EXPECT_FLOAT_EQ(Input::GetAxisRaw("Horizontal"), -1) << "only the A key's push is left";
  // The fingers are released from their controls as well, so moving them later cannot steer a
  // stick that is no longer shown.
  EXPECT_FALSE(ui().pointerCaptured(2));
  EXPECT_FALSE(ui().pointerCaptured(3));
}

TEST_F(TouchControlsTest, TheKindChangeGoesToTheTrace) {
  // The HUD fixture does not turn capture on, so the test does it itself; TearDown turns it off
  // again.
  Trace::setCapture(true);
  Trace::clearCaptured();
  down(1, {1200, 300});
  down(2, {1300, 300});  // still touch: no new event
  InputSystem::instance().keyboardMouse().keyDown(KeyCode::Space);
  std::vector<std::string> kinds;
  for (const TraceEvent& e : Trace::captured())
    if (e.type == "input_kind") kinds.push_back(e.str("kind"));
  // Three inputs give two events, as only a change of kind is written. The first touch counts as
  // one, because the kind starts as None.
  EXPECT_THAT(kinds, ::testing::ElementsAre("touch", "keyboard"));
}

}  // namespace
}  // namespace engine::test
