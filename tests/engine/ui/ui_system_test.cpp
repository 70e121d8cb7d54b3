// The UiSystem beyond pointers: scene-file names of the UI enums, widget
// rects in the trace, the console's touch and rects commands, what the draw
// list holds, and the burst and off-screen indicator effects.

#include <gmock/gmock.h>

#include <algorithm>

#include "engine/core/registry.h"
#include "engine/data/scene_loader.h"
#include "engine/ui/ui_effects.h"
#include "engine/ui/ui_layout.h"
#include "hud_fixture.h"

namespace engine::test {
namespace {

// ---- scene files -----------------------------------------------------------

struct EnumCase {
  const char* component;  // a component object of the scene file
  const char* fault;      // "" when it loads, else the start of the first fault
};

// Each case wraps one component in a tiny scene and either loads it or compares the start of the
// first error.
class UiEnumCodecTest : public HudTest, public ::testing::WithParamInterface<EnumCase> {};

TEST_P(UiEnumCodecTest, SceneFilesNameAlignmentsFillsAndScaleModes) {
  // The loader and the UI component types have to be in place before the text is parsed, because
  // the scene refers to them by name.
  data::installSceneLoader();
  registerUiComponents();
  std::vector<data::LoadError> errors;
  // The component is the first in the first object, which is why the expected faults point at
  // /objects/0/components/0.
  std::string text =
      std::string(R"({"objects": [{"name": "W", "components": [)") + GetParam().component + "]}]}";
  auto prepared = data::prepareSceneText(text, "s.json", &errors);
  std::string fault = GetParam().fault;
  if (fault.empty()) {
    // A failed load prints its first error; the check for an empty list keeps the message itself
    // from reading errors[0] when there is none.
    ASSERT_TRUE(prepared) << (errors.empty() ? "" : errors[0].text());
    return;
  }
  ASSERT_FALSE(prepared);
  // An ASSERT, because the next line reads the first error.
  ASSERT_FALSE(errors.empty());
  // rfind() from position 0 can match only at the very start, so this is a prefix test. A case may
  // therefore stop in the middle of a long message, as the 'Middle' one does after "(UpperLeft,".
  EXPECT_EQ(errors[0].text().rfind(fault, 0), 0u) << errors[0].text();
}

// Besides good names, the cases cover an unknown name, a number where a name belongs, and "fit"
// for Fit, which shows that case matters. The error texts list the accepted names, so adding an
// icon or a fill method changes the strings expected here.
INSTANTIATE_TEST_SUITE_P(
    Codecs, UiEnumCodecTest,
    ::testing::Values(
        EnumCase{R"({"type": "Text", "alignment": "LowerRight"})", ""},
        EnumCase{R"({"type": "Image", "fillMethod": "Radial360"})", ""},
        EnumCase{R"({"type": "Canvas", "scaleMode": "MatchWidthOrHeight"})", ""},
        EnumCase{R"({"type": "Text", "alignment": "Middle"})",
                 "s.json: /objects/0/components/0/alignment: unknown a text alignment 'Middle' (UpperLeft,"},
        EnumCase{R"({"type": "Image", "fillMethod": 1})",
                 "s.json: /objects/0/components/0/fillMethod: expected a fill method name (None, Horizontal, "
                 "Radial360), found an integer"},
        EnumCase{R"({"type": "Canvas", "scaleMode": "fit"})",
                 "s.json: /objects/0/components/0/scaleMode: unknown a canvas scale mode 'fit'"},
        EnumCase{R"({"type": "Image", "icon": "restart"})", ""},
        EnumCase{
            R"({"type": "Image", "color": "#3d4a66", "icon": "castle"})",
            "s.json: /objects/0/components/0/icon: unknown an icon 'castle' (none, home, restart, pause, "
            "headphones)"},
        EnumCase{R"({"type": "Image", "icon": 2})",
                 "s.json: /objects/0/components/0/icon: expected an icon name (none, home, restart, pause, "
                 "headphones), found an integer"}));

TEST_F(HudTest, LoadedEnumsAndTouchFieldsLandInTheComponents) {
  data::installSceneLoader();
  registerUiComponents();
  std::vector<data::LoadError> errors;
  auto prepared = data::prepareSceneText(R"({"objects": [{"name": "Hud", "components": [
      {"type": "Text", "alignment": "MiddleCenter"},
      {"type": "Image", "fillMethod": "Horizontal", "icon": "pause", "iconColor": "#ffd23f"},
      {"type": "OnScreenStick", "radius": 90, "deadZone": 0.2},
      {"type": "OnScreenButton", "key": "LeftShift", "toggle": true}]}]})",
                                         "hud.json", &errors);
  ASSERT_TRUE(prepared) << (errors.empty() ? "" : errors[0].text());
  // Preparing parses and checks the scene; the objects can be found after build().
  prepared.build();
  GameObject* hud = GameObject::Find("Hud");
  ASSERT_NE(hud, nullptr);
  EXPECT_EQ(hud->GetComponent<Text>()->alignment, TextAlign::MiddleCenter);
  EXPECT_EQ(hud->GetComponent<Image>()->fillMethod, FillMethod::Horizontal);
  EXPECT_EQ(hud->GetComponent<Image>()->icon, UiIcon::Pause);
  // Green is 0xd2 = 210, and 210 / 255 = 0.82, so the bound of 0.8 tells the loaded colour from a
  // darker one without testing exact rounding.
  EXPECT_GT(hud->GetComponent<Image>()->iconColor.g, 0.8f);
  EXPECT_FLOAT_EQ(hud->GetComponent<OnScreenStick>()->radius, 90);
  EXPECT_TRUE(hud->GetComponent<OnScreenButton>()->toggle);
}

// The handlers are called by name, as bindings do. "toggle" is called while the object is hidden,
// so a handler must work on an inactive object, or a popup could not be shown again. "show" on a
// visible object changes nothing.
TEST_F(HudTest, SetActiveSwitchShowsAndHidesItsObjectFromBindings) {
  GameObject* popup = region("Popup", canvas, {0, 0}, {1, 1});
  auto* sw = popup->AddComponent<SetActiveSwitch>();
  EXPECT_TRUE(callHandler(sw, "hide", {}));
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_TRUE(callHandler(sw, "toggle", {}));
  EXPECT_TRUE(popup->activeSelf());
  EXPECT_TRUE(callHandler(sw, "show", {}));
  EXPECT_TRUE(popup->activeSelf());
}

// ---- trace and console -------------------------------------------------------

class RectTraceTest : public HudTest {
 protected:
  // Capture is switched on and then emptied, so the counts in these tests start from zero whatever
  // was traced before.
  void SetUp() override {
    HudTest::SetUp();
    Trace::setCapture(true);
    Trace::clearCaptured();
    play = button("Play", {960, 540}, {300, 120});
  }
  // Picks the widget rects out of the captured trace, oldest first. The pointers refer to the
  // trace's own events, so the tests ask for a new list after each step that may record more.
  std::vector<const TraceEvent*> rects() const {
    std::vector<const TraceEvent*> out;
    for (const TraceEvent& e : Trace::captured())
      if (e.type == "ui_rect") out.push_back(&e);
    return out;
  }
  Button* play = nullptr;
};

// Rects are recorded in endFrame(), and the count of ui_rect events after each step tells whether
// that frame wrote one.
TEST_F(RectTraceTest, RectsGoToTheTraceWhenOnAndWhenTheyChange) {
  ui().endFrame();
  EXPECT_TRUE(rects().empty()) << "off by default: normal traces stay small";

  ASSERT_TRUE(console().execute("rects on").ok);
  ui().endFrame();
  auto r = rects();
  ASSERT_EQ(r.size(), 1u);
  EXPECT_EQ(r[0]->str("path"), "Canvas/Play");
  // The button is 300x120 around (960, 540), so it starts at 960 - 150 = 810 and 540 - 60 = 480.
  // std::get<double> throws if the value was stored as another type.
  EXPECT_EQ(std::get<double>(*r[0]->get("x")), 810.0);
  EXPECT_EQ(std::get<double>(*r[0]->get("y")), 480.0);
  EXPECT_EQ(std::get<double>(*r[0]->get("w")), 300.0);
  EXPECT_EQ(std::get<double>(*r[0]->get("h")), 120.0);

  ui().endFrame();
  EXPECT_EQ(rects().size(), 1u) << "unchanged: not recorded again";
  // A new width gives one more event; the earlier one stays in the trace, so the new rect is at
  // index 1.
  play->GetComponent<UIRect>()->sizeDelta = {400, 120};
  ui().endFrame();
  ASSERT_EQ(rects().size(), 2u);
  EXPECT_EQ(std::get<double>(*rects()[1]->get("w")), 400.0);

  // The frame while hidden records nothing but forgets the last rect. Shown again at the same
  // place, the widget counts as changed, which takes the total from 2 to 3.
  play->gameObject()->SetActive(false);
  ui().endFrame();
  play->gameObject()->SetActive(true);
  ui().endFrame();
  EXPECT_EQ(rects().size(), 3u) << "shown again: recorded again";

  // A dump writes the current rects even when nothing has changed, so the total goes to 4 without
  // a new frame.
  CommandResult dump = console().execute("rects dump");
  EXPECT_TRUE(dump.ok);
  EXPECT_EQ(dump.text, "1 widget rects");
  EXPECT_EQ(rects().size(), 4u);
  ASSERT_TRUE(console().execute("rects off").ok);
  // The size is changed on purpose: a frame without a change would record nothing anyway and would
  // not show that recording is off.
  play->GetComponent<UIRect>()->sizeDelta = {100, 100};
  ui().endFrame();
  EXPECT_EQ(rects().size(), 4u);
}

// The console takes positions as fractions of the screen and runs them through the same press and
// release that make a button click.
TEST_F(RectTraceTest, TouchCommandDrivesFingersHeadless) {
  int clicks = 0;
  play->addListener(ListenerKey::named("test"), [&clicks] { ++clicks; });
  CommandResult r = console().execute("touch down 4 0.5 0.5");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.text, "finger 4 down on Canvas/Play");
  // 0.51 of 1920 is 979 px, still inside the button's 810..1110, so the small slide does not
  // cancel the click.
  EXPECT_TRUE(console().execute("touch move 4 0.51 0.5").ok);
  EXPECT_TRUE(console().execute("touch up 4 0.51 0.5").ok);
  EXPECT_EQ(clicks, 1);

  // In order: a finger that is no longer down, a position beyond 1, an unknown action, a finger id
  // that is not a number, and a missing coordinate. The first one relies on finger 4 having been
  // lifted just above.
  const char* bad[] = {"touch up 4 0.5 0.5", "touch down 1 1.5 0.5", "touch tap 1 0.5 0.5",
                       "touch down x 0 0", "touch down 1 0.5"};
  for (const char* line : bad) EXPECT_FALSE(console().execute(line).ok) << line;
  EXPECT_FALSE(console().execute("rects sideways").ok);
}

// Hiding and showing go by the path of names from the root, the same form the trace uses.
TEST_F(RectTraceTest, WidgetCommandHidesAndShowsByPath) {
  EXPECT_TRUE(console().execute("widget hide Canvas/Play").ok);
  EXPECT_FALSE(play->gameObject()->activeSelf());
  // A hidden widget is still found by its path.
  EXPECT_TRUE(console().execute("widget show Canvas/Play").ok);
  EXPECT_TRUE(play->gameObject()->activeSelf());
  // An unknown path, an unknown action and a missing path must each be refused, not ignored.
  const char* bad[] = {"widget hide Canvas/Nothing", "widget flip Canvas/Play", "widget hide"};
  for (const char* line : bad) EXPECT_FALSE(console().execute(line).ok) << line;
}

// ---- draw list -----------------------------------------------------------------

class DrawListTest : public HudTest {
 protected:
  // Builds the whole draw list for a 1920x1080 screen and keeps the commands whose source is this
  // object. It returns copies because the list is local, and it rebuilds on each call, so the
  // result shows the state at that moment. Commands of child objects carry their own ids and are
  // not included.
  std::vector<UiDrawCmd> drawnBy(const GameObject* go) {
    UiDrawList list;
    ui().buildDrawList(list, {1920, 1080});
    std::vector<UiDrawCmd> out;
    for (const UiDrawCmd& c : list.commands())
      if (c.source == go->instanceId()) out.push_back(c);
    return out;
  }
  // Returns the first command of a kind, or null when there is none. The pointer refers into the
  // caller's vector, so that vector must be kept in a variable and not replaced while the pointer
  // is in use.
  static const UiDrawCmd* first(const std::vector<UiDrawCmd>& cmds, UiDrawCmd::Kind k) {
    auto it = std::find_if(cmds.begin(), cmds.end(), [k](const UiDrawCmd& c) { return c.kind == k; });
    return it == cmds.end() ? nullptr : &*it;
  }
};

// The slider does not resize its fill: it clips it, so the width of the clip rect is what shows
// the value.
TEST_F(DrawListTest, SliderFillFollowsTheValueAndHiddenWidgetsDrawNothing) {
  GameObject* bar = widget("Volume", canvas, {0.5f, 0.5f}, {0, 0}, {600, 40});  // x 660..1260
  bar->AddComponent<Image>();
  auto* s = bar->AddComponent<Slider>();
  GameObject* fill = region("Fill", bar, {0, 0}, {1, 1});
  fill->AddComponent<Image>()->color = {1, 0.7f, 0.3f, 1};
  s->fillRect = fill;
  s->setValue(0.25f);
  auto fillCmds = drawnBy(fill), barCmds = drawnBy(bar);
  const UiDrawCmd* clip = first(fillCmds, UiDrawCmd::Kind::PushClip);
  ASSERT_NE(clip, nullptr);
  EXPECT_FLOAT_EQ(clip->x, 660);
  // Takes the expected position from sliderKnob(), the same function the drag test uses, so
  // drawing and dragging are held to one idea of where the knob is.
  const float knobX = sliderKnob({660, 520, 600, 40}, 1, 0.25f).centre.x;
  EXPECT_NEAR(clip->x + clip->w, knobX, 0.01f) << "the fill runs to the knob";
  const UiDrawCmd* handle = first(barCmds, UiDrawCmd::Kind::Circle);
  ASSERT_NE(handle, nullptr);
  EXPECT_NEAR(handle->x, knobX, 0.01f);

  // A read-only bar has no knob: its fill is the value's share of the bar.
  s->interactable = false;
  // Both lists are replaced here, which leaves the old clip pointer stale; it is looked up again
  // on the next line.
  fillCmds = drawnBy(fill), barCmds = drawnBy(bar);
  clip = first(fillCmds, UiDrawCmd::Kind::PushClip);
  ASSERT_NE(clip, nullptr);
  // 0.25 of the full 600 px is 150. With a knob the travel stops short of the ends, so the two
  // modes differ slightly for the same value.
  EXPECT_FLOAT_EQ(clip->w, 150);
  EXPECT_EQ(first(barCmds, UiDrawCmd::Kind::Circle), nullptr);

  // Hiding the bar must silence the fill as well, since it is a child.
  bar->SetActive(false);
  EXPECT_TRUE(drawnBy(bar).empty());
  EXPECT_TRUE(drawnBy(fill).empty());
}

TEST_F(DrawListTest, TextScalesWithTheCanvasAndHangsFromItsAlignment) {
  GameObject* go = widget("Title", canvas, {0.5f, 0.5f}, {0, 0}, {800, 100});
  auto* t = go->AddComponent<Text>();
  t->fontSize = 60;
  t->color = {0.1f, 0.1f, 0.1f, 1};
  t->alignment = TextAlign::LowerRight;
  t->setText("Paused");
  UiDrawList list;
  ui().buildDrawList(list, {960, 540});  // half scale
  ASSERT_EQ(list.commands().size(), 1u);
  const UiDrawCmd& c = list.commands()[0];
  EXPECT_EQ(c.kind, UiDrawCmd::Kind::Text);
  // The font size is in reference pixels, so 60 becomes 30 at half scale.
  EXPECT_FLOAT_EQ(c.size, 30);
  // The 800x100 box is 400x50 on this screen, centred at (480, 270). LowerRight anchors the text
  // at the box's lower right corner, (680, 295).
  EXPECT_FLOAT_EQ(c.x, 480 + 200);  // right edge
  EXPECT_FLOAT_EQ(c.y, 270 + 25);   // bottom edge
  EXPECT_EQ(c.align, TextAlign::LowerRight);
}

TEST_F(DrawListTest, PressedButtonDrawsDarkerAndItsLabelSinks) {
  Button* b = button("Jump", {960, 540}, {200, 200});
  b->GetComponent<Image>()->color = {0.3f, 0.6f, 0.9f, 1};
  GameObject* label = region("Label", b->gameObject(), {0, 0}, {1, 1});
  label->AddComponent<Text>()->setText("Jump");
  // Reads the colour from a fresh draw list on each call. Filtering on full alpha skips
  // translucent rects, and a button without an opaque rect gives clear instead of a stale colour.
  auto bodyColour = [&] {
    // The body is the first full-opacity rect of the button.
    for (const UiDrawCmd& c : drawnBy(b->gameObject()))
      if (c.kind == UiDrawCmd::Kind::Rect && c.color.a == 1) return c.color;
    return Color::clear();
  };
  // The commands are held in a local because first() returns a pointer into them.
  auto labelY = [&] {
    auto cmds = drawnBy(label);
    return first(cmds, UiDrawCmd::Kind::Text)->y;
  };
  Color idle = bodyColour();
  float idleY = labelY();
  down(1, {960, 540});
  EXPECT_LT(bodyColour().b, idle.b);
  // Screen y grows down, so a larger y is a label that has sunk.
  EXPECT_GT(labelY(), idleY);
  up(1, {960, 540});
  // Exact equality: the pressed shade is worked out for drawing and must not be written back to
  // the image's colour.
  EXPECT_EQ(bodyColour(), idle);
}

// ---- effects ---------------------------------------------------------------------

TEST_F(HudTest, BurstFliesItsSpritesToTheTargetAndEnds) {
  GameObject* counter = widget("KeyCounter", canvas, {1, 1}, {-100, -60}, {120, 80});
  GameObject* chest = widget("ChestReward", canvas, {0.5f, 0.5f}, {0, 0}, {100, 100});
  auto* burst = chest->AddComponent<UIParticleBurst>();
  burst->target = counter;
  burst->duration = 1;
  ASSERT_TRUE(callHandler(burst, "PlayCount", 6));
  EXPECT_EQ(burst->particles().size(), 6u);
  // Asks for twice the limit while six sprites are still there; the total must stop at the limit.
  burst->PlayCount(UIParticleBurst::kMaxCount * 2);
  EXPECT_EQ(burst->particles().size(), static_cast<size_t>(UIParticleBurst::kMaxCount)) << "capped";
  // Starts again from nothing, so that the six arrivals counted below belong to this one burst.
  burst->clear();
  burst->PlayCount(6);

  Vec2 from = screenRect(chest, ui().screenSize()).center(),
       to = screenRect(counter, ui().screenSize()).center();
  const auto& first = burst->particles().front();
  Vec2 pos;
  float size = 0, alpha = 0;
  // No time has passed, so the first sprite sits exactly on the start point.
  ASSERT_TRUE(burst->place(first, from, to, 1, &pos, &size, &alpha));
  EXPECT_EQ(pos, from) << "leaves from the widget";
  // place() returns false for a sprite that is not in flight yet. The sprites leave one after
  // another, so at time zero the last one has no place to draw.
  EXPECT_FALSE(burst->place(burst->particles().back(), from, to, 1, &pos, &size, &alpha))
      << "the last one waits";

  // One step more than the 60 that make up the one-second duration, so rounding in 1/60 cannot
  // leave the last sprite just short of its target.
  for (int i = 0; i < 61; ++i) burst->advance(1.0f / 60);
  EXPECT_FALSE(burst->playing());
  EXPECT_EQ(burst->arrived(), 6);
  burst->Play();
  chest->SetActive(false);
  chest->SetActive(true);
  EXPECT_FALSE(burst->playing()) << "hiding the widget drops its sprites";
}

// The z of screenPoint is the depth, negative behind the camera. Angles run clockwise from
// straight up, so 90 points right. Position and angle are not compared when show is false.
struct IndicatorCase {
  Vec3 screenPoint;
  bool show;
  Vec2 position;
  float angle;
  const char* what;
};

TEST(IndicatorPlacementTest, PinsToTheEdgeTowardsAnOffScreenTarget) {
  const Vec2 screen{1000, 500};
  // The target's direction is taken from the screen centre and cut at a box 50 px inside the
  // edges. For (-400, 650) the offset is (-900, 400). The box reaches 450 and 200 from the centre,
  // half of each, so both sides are met at once in the corner (50, 450). Behind the camera the
  // projection is mirrored, so an offset of +200 points left.
  const IndicatorCase cases[] = {
      {{500, 250, 5}, false, {}, 0, "on screen"},
      {{2000, 250, 5}, true, {950, 250}, 90, "right of the screen"},
      {{500, -400, 5}, true, {500, 50}, 0, "above"},
      {{-400, 650, 5}, true, {50, 450}, 246.04f, "below left, towards the corner: the corner"},
      {{700, 250, -5}, true, {50, 250}, 270, "behind, right of centre: mirrored to the left"},
  };
  for (const IndicatorCase& c : cases) {
    SCOPED_TRACE(c.what);
    IndicatorPlacement p = placeIndicator(c.screenPoint, screen, 50);
    EXPECT_EQ(p.show, c.show);
    if (!c.show) continue;
    EXPECT_NEAR(p.position.x, c.position.x, 0.01f);
    EXPECT_NEAR(p.position.y, c.position.y, 0.01f);
    // Brings the angle into 0..360, so that -113.96 and 246.04, the same direction, compare equal.
    EXPECT_NEAR(std::fmod(p.angleDeg + 360, 360.0f), c.angle, 0.01f);
  }
}

TEST(IndicatorPlacementTest, FollowingStaysOverAnOnScreenTargetAndPinsAnOffScreenOne) {
  const Vec2 screen{1000, 500};
  // On screen the arrow sits 70 px above the target and is then held inside the 50 px margin: y
  // 250 becomes 180, while y 60 would be -10 and stops at 50. A target straight behind has no
  // offset from the centre and so no direction; it gets the bottom edge.
  const IndicatorCase cases[] = {
      {{500, 250, 5}, true, {500, 180}, 180, "on screen: lifted over it, pointing down"},
      {{500, 60, 5}, true, {500, 50}, 180, "near the top: held inside the margin"},
      {{990, 300, 5}, true, {950, 230}, 180, "at the right edge: held inside the margin"},
      {{2000, 250, 5}, true, {950, 250}, 90, "off to the right: pinned to the edge as before"},
      {{500, 250, -5}, true, {500, 450}, 180, "straight behind: at the bottom edge"},
      {{NAN, 250, 5}, false, {}, 0, "no projection: hidden"},
  };
  for (const IndicatorCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The margin is 50 and the lift 70, both in the pixels of this 1000x500 screen.
    IndicatorPlacement p = placeIndicatorFollowing(c.screenPoint, screen, 50, 70);
    EXPECT_EQ(p.show, c.show);
    if (!c.show) continue;
    EXPECT_NEAR(p.position.x, c.position.x, 0.01f);
    EXPECT_NEAR(p.position.y, c.position.y, 0.01f);
    EXPECT_NEAR(std::fmod(p.angleDeg + 360, 360.0f), c.angle, 0.01f);
  }
}

TEST_F(HudTest, IndicatorFollowsItsTargetAndShowsTheDistance) {
  GameObject* rat = GameObject::Create("Rat");
  GameObject* arrow = widget("RatArrow", canvas, {0.5f, 0.5f}, {0, 0}, {80, 80});
  auto* ind = arrow->AddComponent<TargetIndicator>();
  GameObject* label = widget("Distance", arrow, {0.5f, 0}, {0, -30}, {120, 40});
  auto* text = label->AddComponent<Text>();
  // Centred text is drawn from its middle, so the x of its draw command can be compared with the
  // arrow's position below.
  text->alignment = TextAlign::MiddleCenter;
  ind->target = rat->transform();
  ind->distanceText = text;
  ind->margin = 60;
  // A stand-in camera: the world x axis maps to screen x, 10 m away.
  ui().setProjector([](Vec3 w, Vec2, Vec3* sp, float* d) {
    *sp = {w.x, 540, 5};
    *d = 12.4f;
    return true;
  });
  rat->transform()->setPosition({3000, 0, 0});
  // The placement is worked out in endFrame(), so it has to run after the target moves and before
  // the draw list is built.
  ui().endFrame();
  ASSERT_TRUE(ind->placement().show);
  EXPECT_NEAR(ind->placement().position.x, 1920 - 60, 0.01f);
  // The projector reports 12.4, and the label shows whole metres.
  EXPECT_EQ(text->text(), "12 m");
  // The indicator carries its children to the edge.
  UiDrawList list;
  ui().buildDrawList(list, {1920, 1080});
  auto it = std::find_if(list.commands().begin(), list.commands().end(),
                         [&](const UiDrawCmd& c) { return c.source == label->instanceId(); });
  // An ASSERT, because the next line dereferences the iterator.
  ASSERT_NE(it, list.commands().end());
  EXPECT_NEAR(it->x, 1920 - 60, 0.01f);

  rat->transform()->setPosition({900, 0, 0});  // on screen
  ui().endFrame();
  EXPECT_FALSE(ind->placement().show);
  // The list is used again without clearing it here. The label's command from the build before
  // must be gone, so a build has to start the list afresh.
  ui().buildDrawList(list, {1920, 1080});
  EXPECT_TRUE(std::none_of(list.commands().begin(), list.commands().end(), [&](const UiDrawCmd& c) {
    return c.source == arrow->instanceId() || c.source == label->instanceId();
  }));

  // Following, it stays over the rat on screen, with its distance, and goes
  // when the rat is hidden.
  ind->followOnScreen = true;
  ind->lift = 70;
  ui().endFrame();
  ASSERT_TRUE(ind->placement().show);
  EXPECT_NEAR(ind->placement().position.x, 900, 0.01f);
  // The projected target is at y 540, so with a lift of 70 the arrow belongs above that line.
  EXPECT_LT(ind->placement().position.y, 540);
  ui().buildDrawList(list, {1920, 1080});
  EXPECT_TRUE(std::any_of(list.commands().begin(), list.commands().end(),
                          [&](const UiDrawCmd& c) { return c.source == label->instanceId(); }));
  // The target still exists and still projects onto the screen, so this is the object's active
  // state being checked, not its position.
  rat->SetActive(false);
  ui().endFrame();
  EXPECT_FALSE(ind->placement().show) << "a hidden target shows no indicator";
}

}  // namespace
}  // namespace engine::test
