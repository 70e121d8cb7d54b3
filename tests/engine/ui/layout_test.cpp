// Anchored layout: where widgets land on desktop and phone screens.

#include <gmock/gmock.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_rect.h"

namespace engine {
namespace {

// Compares the four fields one by one with EXPECT, so a wrong box reports each side that is off,
// not just the first. The default tolerance of a hundredth of a pixel absorbs float rounding in
// scaled layouts.
void expectBox(UiBox got, UiBox want, float eps = 0.01f) {
  EXPECT_NEAR(got.x, want.x, eps) << "x";
  EXPECT_NEAR(got.y, want.y, eps) << "y";
  EXPECT_NEAR(got.width, want.width, eps) << "width";
  EXPECT_NEAR(got.height, want.height, eps) << "height";
}

// Every test starts from the same four widgets. Anchors and offsets are authored with y up from
// the bottom-left, while screenRect() answers in pixels with y down from the top-left, so expected
// y values are flipped.
class LayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    // A 400x200 button in the middle.
    centre = widget("Centre", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
    // 100x50 pinned 20 px in from the top-right corner.
    corner = widget("Corner", canvas, {1, 1}, {1, 1}, {1, 1}, {-20, -20}, {100, 50});
    // A full-screen panel with a 20 px margin.
    panel = widget("Panel", canvas, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    // The left half of the panel, lifted by 10 px.
    half = widget("Half", panel, {0, 0}, {0.5f, 1}, {0, 0}, {0, 10}, {0, 0});
  }
  // The user scale is static on Canvas, so a value left by one test would resize the widgets of
  // the next.
  void TearDown() override {
    Canvas::setUserScale(1);
    World::get().reset();
    Log::setQuiet(false);
  }
  // The size is the anchor span times the parent's size, plus sizeDelta. With equal anchors
  // sizeDelta is the whole size; with stretched anchors it is a difference, so -40 leaves a 20 px
  // margin on each side. The parent must not be null.
  static GameObject* widget(const char* name, GameObject* parent, Vec2 aMin, Vec2 aMax, Vec2 pivot, Vec2 pos,
                            Vec2 size) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* r = go->AddComponent<UIRect>();
    r->anchorMin = aMin;
    r->anchorMax = aMax;
    r->pivot = pivot;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return go;
  }
  GameObject *canvas, *centre, *corner, *panel, *half;
};

TEST_F(LayoutTest, ReferenceScreenMapsOneToOneWithYDown) {
  Vec2 screen{1920, 1080};
  expectBox(screenRect(centre, screen), {760, 440, 400, 200});
  // Right edge 1920 - 20 = 1900, less the width of 100, gives x 1800. The top edge is 20 px down.
  expectBox(screenRect(corner, screen), {1800, 20, 100, 50});
  expectBox(screenRect(panel, screen), {20, 20, 1880, 1040});
  // The panel spans y 20..1060 with y up. Lifted by 10 the half spans 30..1070, so its top is 1080
  // - 1070 = 10 from above.
  expectBox(screenRect(half, screen), {20, 10, 940, 1040});
  UiLayout l = layoutOf(corner, screen);
  EXPECT_FLOAT_EQ(l.scale, 1);
  EXPECT_EQ(l.canvas, canvas->GetComponent<Canvas>());
  expectBox(l.canvasBox, {1800, 1010, 100, 50});  // canvas space keeps y up
}

TEST_F(LayoutTest, HalfSizeScreenScalesEverything) {
  Vec2 screen{960, 540};
  expectBox(screenRect(centre, screen), {380, 220, 200, 100});
  expectBox(screenRect(corner, screen), {900, 10, 50, 25});
}

TEST_F(LayoutTest, WidePhoneKeepsSizesAndPinsCornersToTheEdges) {
  // 19.5:9 at the reference height: same scale, 420 px more room across.
  Vec2 phone{2340, 1080};
  expectBox(screenRect(centre, phone), {970, 440, 400, 200});
  expectBox(screenRect(corner, phone), {2220, 20, 100, 50});
  expectBox(screenRect(panel, phone), {20, 20, 2300, 1040});

  // 19.5:9 at a higher resolution: the height decides the scale.
  Vec2 big{2532, 1170};
  // The height ratio 1.083 is below the width ratio 2532 / 1920 = 1.319, and the smaller one wins.
  float s = 1170.0f / 1080.0f;
  expectBox(screenRect(corner, big), {2532 - 120 * s, 20 * s, 100 * s, 50 * s});
  expectBox(screenRect(centre, big), {1266 - 200 * s, 585 - 100 * s, 400 * s, 200 * s});
  UiBox c = screenRect(centre, big);
  EXPECT_TRUE(c.contains({1266, 585}));
  // The button reaches 100 * s below its centre, so 101 * s is just outside.
  EXPECT_FALSE(c.contains({1266, 585 + 101 * s}));
}

TEST_F(LayoutTest, ThePlayersUiScaleGrowsWidgetsAboutTheirAnchorsUnlessCapped) {
  Vec2 screen{1920, 1080};
  Canvas::setUserScale(1.5f);
  expectBox(screenRect(centre, screen), {660, 390, 600, 300});  // about the centre
  expectBox(screenRect(corner, screen), {1740, 30, 150, 75});   // still pinned to its corner
  expectBox(screenRect(panel, screen), {30, 30, 1860, 1020});   // the margin grows, the panel still fills
  // Capped at 1: the panel and all below it as authored, wherever the scale is.
  panel->GetComponent<UIRect>()->maxUserScale = 1;
  // Inner sets no cap of its own, so the expected scales of 1 and then 1.2 come from the panel
  // above it.
  GameObject* inner = widget("Inner", panel, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {200, 100});
  expectBox(screenRect(inner, screen), {960, 490, 200, 100});
  EXPECT_FLOAT_EQ(layoutOf(inner, screen).scale, 1);
  panel->GetComponent<UIRect>()->maxUserScale = 1.2f;
  EXPECT_FLOAT_EQ(layoutOf(inner, screen).scale, 1.2f);
  Canvas::setUserScale(9);
  EXPECT_FLOAT_EQ(Canvas::userScale(), Canvas::kMaxUserScale) << "clamped";
  Canvas::setUserScale(0.1f);
  EXPECT_FLOAT_EQ(Canvas::userScale(), Canvas::kMinUserScale);
  // NaN compares false with both limits, so clamping by comparison cannot catch it; it has to come
  // back as 1.
  Canvas::setUserScale(std::nanf(""));
  EXPECT_FLOAT_EQ(Canvas::userScale(), 1);
}

TEST_F(LayoutTest, MatchWidthOrHeightBlendsTheTwoRatios) {
  auto* cv = canvas->GetComponent<Canvas>();
  cv->scaleMode = CanvasScaleMode::MatchWidthOrHeight;
  cv->matchWidthOrHeight = 0;
  EXPECT_NEAR(cv->scaleFactor({2340, 1080}), 2340.0f / 1920.0f, 1e-5);
  cv->matchWidthOrHeight = 1;
  EXPECT_NEAR(cv->scaleFactor({2340, 1080}), 1.0f, 1e-5);
  cv->matchWidthOrHeight = 0.5f;
  // Halfway is the geometric mean of the ratios: sqrt(1.21875 * 1) = 1.104, not the average 1.109.
  EXPECT_NEAR(cv->scaleFactor({2340, 1080}), std::sqrt(2340.0f / 1920.0f), 1e-5);
  cv->referenceResolution = {0, -5};  // broken data: the default reference
  cv->scaleMode = CanvasScaleMode::Fit;
  EXPECT_NEAR(cv->scaleFactor({960, 540}), 0.5f, 1e-5);
  // An empty screen gives 1, not a scale of zero.
  EXPECT_FLOAT_EQ(cv->scaleFactor({0, 0}), 1);
}

TEST_F(LayoutTest, PlainObjectsInTheChainPassTheirParentsRectThrough) {
  // Group has no UIRect, so Inner stretches over Corner's box.
  GameObject* group = GameObject::Create("Group", corner->transform());
  GameObject* inner = widget("Inner", group, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  expectBox(screenRect(inner, {1920, 1080}), {1800, 20, 100, 50});
}

TEST_F(LayoutTest, WidgetWithoutACanvasUsesTheDefaultOneAndSaysSo) {
  int warnings = 0;
  int sink = Log::addSink([&](LogLevel level, std::string_view) { warnings += level == LogLevel::Warning; });
  GameObject* root = GameObject::Create("Loose");
  GameObject* w = widget("W", root, {0, 0}, {0, 0}, {0, 0}, {10, 10}, {50, 50});
  // The scale is 960 / 1920 = 0.5. The bottom edge is 5 px up and the height 25, so the top lies
  // at 540 - 30 = 510.
  expectBox(screenRect(w, {960, 540}), {5, 510, 25, 25});
  // Asks a second time to show that the warning comes once, not on each layout.
  screenRect(w, {960, 540});
  EXPECT_EQ(warnings, 1);
  // The sink holds a reference to the local counter, so it must go before the test returns.
  Log::removeSink(sink);
  expectBox(screenRect(nullptr, {960, 540}), {0, 0, 0, 0});
}

}  // namespace
}  // namespace engine
