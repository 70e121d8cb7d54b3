// Renders small frames in a real window and checks pixels. Skips itself
// without a display; scripts/xvfb-run.sh provides one.

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

#include <cmath>
#include <filesystem>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/geometry/primitives.h"
#include "engine/platform/window.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Draws small scenes into a 320x240 window, reads the frame back and judges it by pixel colours,
// draw counts and sizes. One window, one renderer and three meshes are static and shared by the
// tests, so a renderer setting outlives the test that made it: SetUp() resets shadows and shadow
// bounds, while tests that change fog or multisampling put them back themselves. A typical test
// calls begin(), queues draws, then calls finish() for the image. begin() also stores the camera
// matrices that toPixel() uses to find where a world point landed.
constexpr int kW = 320, kH = 240;
const Color kClear{0.1f, 0.2f, 0.3f, 1};

// Compares each channel on its own and ignores alpha. A tolerance of 2.0f / 255 allows two steps
// of an 8-bit channel.
bool near(Color a, Color b, float tol) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

// Plain mean without perceptual weights; kClear comes out at 0.2.
float brightness(Color c) { return (c.r + c.g + c.b) / 3.0f; }

class RenderWindowTest : public ::testing::Test {
 protected:
  // Runs once before the first test. Without a display both pointers stay null and SetUp() skips
  // each test; with a display, a missing renderer is recorded as a failure instead of passing as a
  // quiet skip.
  static void SetUpTestSuite() {
    if (!displayAvailable()) return;
    std::string error;
    WindowDesc d;
    d.width = kW;
    d.height = kH;
    d.vsync = false;
    d.resizable = false;
    d.highDpi = false;
    d.msaaSamples = 0;  // exact colours at edges
    // release() gives up the smart pointer, so the fixture owns the raw pointer until
    // TearDownTestSuite() deletes it.
    window_ = Window::create(d, &error).release();
    if (window_) renderer_ = Renderer::create(*window_, &error).release();
    // Catches both failures: when the window could not be created, renderer_ was never assigned
    // and is still null.
    if (!renderer_) ADD_FAILURE() << "display present but no renderer: " << error;
  }
  static void TearDownTestSuite() {
    // The renderer was created on the window, so it has to go first.
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
    if (!renderer_) GTEST_SKIP() << "renderer unavailable";
    // The first test to get this far uploads the meshes; later ones find valid ids in the statics
    // and reuse them.
    if (!cube_) {
      cube_ = r().createMesh(primitives::cube());
      sphere_ = r().createMesh(primitives::sphere());
      plane_ = r().createMesh(primitives::plane());
    }
    // Back to defaults before each test, which also covers a predecessor that left early through a
    // failed ASSERT.
    r().setShadows({});
    r().clearShadowBounds();
  }

  static Renderer& r() { return *renderer_; }

  // Camera at `eye` with `rot`; a light shining along +Z unless told.
  void begin(Vec3 eye = {}, Quat rot = Quat::identity(), Vec3 light = {0, 0, 1}) {
    r().beginFrame(kClear);
    // Kept for toPixel(), which is only right for an image taken with the camera of the latest
    // begin().
    view_ = Mat4::view(eye, rot);
    proj_ = Mat4::perspective(60, static_cast<float>(kW) / kH, 0.1f, 100);
    r().setCamera(view_, proj_, eye);
    r().setDirectionalLight(light, Color::white(), 1.0f, {0.2f, 0.2f, 0.2f});
  }
  PixelImage finish() {
    // The frame must be ended before the read-back, since queued draws can still change until
    // then.
    r().endFrame();
    return r().readPixels();
  }
  // Pixel (top-left origin) where a world point lands.
  Vec2 toPixel(Vec3 p) const {
    // Maps -1..1 to pixels and flips Y, because NDC grows upward and rows grow downward. NDC (0,
    // 0) gives (160, 120), and (0.5, 0.5) gives (240, 60).
    Vec3 ndc = (proj_ * view_).transformPoint(p);
    return {(ndc.x * 0.5f + 0.5f) * kW, (0.5f - ndc.y * 0.5f) * kH};
  }
  Color at(const PixelImage& img, Vec2 px) const {
    // The casts truncate to the pixel containing the point. There is no range check here, so
    // callers pick points that land on screen.
    return img.pixel(static_cast<int>(px.x), static_cast<int>(px.y));
  }

  static Window* window_;
  static Renderer* renderer_;
  static MeshId cube_, sphere_, plane_;
  Mat4 view_, proj_;
};

Window* RenderWindowTest::window_ = nullptr;
Renderer* RenderWindowTest::renderer_ = nullptr;
MeshId RenderWindowTest::cube_, RenderWindowTest::sphere_, RenderWindowTest::plane_;

TEST_F(RenderWindowTest, RedBoxInFrontOfTheCameraFillsTheCentreOnly) {
  begin();
  Material red;
  red.color = {1, 0, 0, 1};
  red.specular = 0;  // the sun is behind the camera: the highlight would sit dead centre
  r().draw(cube_, red, Mat4::trs({0, 0, 3}, Quat::identity(), Vec3::one()));
  PixelImage img = finish();
  ASSERT_EQ(img.width, kW);
  ASSERT_EQ(img.height, kH);
  Color c = img.pixel(kW / 2, kH / 2);
  EXPECT_GT(c.r, 0.6f);
  EXPECT_LT(c.g, 0.25f);
  EXPECT_LT(c.b, 0.25f);
  // The corner shows that the box covers the middle without filling the frame.
  EXPECT_TRUE(near(img.pixel(2, 2), kClear, 2.0f / 255)) << "corner should be the clear colour";
}

// Left-handed, Y up: +X is on the right of the screen, +Y at the top.
TEST_F(RenderWindowTest, AxesLandWhereTheConventionSays) {
  struct Case {
    Vec3 pos;
    bool right, top;  // which half of the screen
    // A box centred on an axis has its centroid close to the dividing line, where the half it
    // falls in means nothing, so only the displaced axis is checked.
    bool checkX, checkY;
  };
  const Case cases[] = {
      {{1.5f, 0, 5}, true, false, true, false},
      {{-1.5f, 0, 5}, false, false, true, false},
      {{0, 1.2f, 5}, false, true, false, true},
      {{0, -1.2f, 5}, false, false, false, true},
  };
  Material m;
  m.color = {1, 0, 0, 1};
  // Unlit keeps the box at full red, so r > 0.9 separates it from the clear colour's 0.1.
  m.unlit = true;
  for (const Case& c : cases) {
    begin();
    r().draw(cube_, m, Mat4::trs(c.pos, Quat::identity(), {0.5f, 0.5f, 0.5f}));
    PixelImage img = finish();
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x)
        if (img.pixel(x, y).r > 0.9f) {
          // Sums for the centroid of the red pixels; dividing by n gives the average column and
          // row.
          sx += x;
          sy += y;
          ++n;
        }
    // Also protects the divisions by n below when nothing was drawn.
    ASSERT_GT(n, 50) << "box not visible";
    if (c.checkX) {
      EXPECT_EQ(sx / n > kW / 2.0, c.right) << "x " << c.pos.x;
    }
    if (c.checkY) {
      // Row 0 is at the top, so the upper half means an average row below 120.
      EXPECT_EQ(sy / n < kH / 2.0, c.top) << "y " << c.pos.y;
    }
  }
}

TEST_F(RenderWindowTest, OutlineIsASolidBandAroundTheSilhouette) {
  const Color band{0, 1, 0, 1};
  Material m;
  m.color = {0.8f, 0.1f, 0.1f, 1};
  Mat4 model = Mat4::trs({0, 0, 4}, Quat::identity(), Vec3::one());
  begin();
  r().draw(sphere_, m, model, {.outline = true, .outlineColor = band, .outlineWidth = 4});
  PixelImage img = finish();
  // Walk in from the right edge along the centre row: clear, band, sphere.
  int x = kW - 1;
  while (x > 0 && near(img.pixel(x, kH / 2), kClear, 0.02f)) --x;
  int bandPixels = 0;
  while (x > 0 && near(img.pixel(x, kH / 2), band, 0.1f)) {
    ++bandPixels;
    --x;
  }
  // The requested width is 4 pixels; 3 to 6 leaves room for how the edges fall on the pixel grid.
  EXPECT_GE(bandPixels, 3);
  EXPECT_LE(bandPixels, 6);
  // x stopped on the first pixel that is not band, so two further in is clear of a mixed edge
  // pixel.
  EXPECT_GT(img.pixel(x - 2, kH / 2).r, 0.5f) << "the sphere itself is not painted over";
  EXPECT_FALSE(near(img.pixel(kW / 2, kH / 2), band, 0.2f));

  // Without the flag there is no band.
  begin();
  r().draw(sphere_, m, model);
  PixelImage plain = finish();
  int green = 0;
  for (int y = 0; y < plain.height; ++y)
    for (int px = 0; px < plain.width; ++px) green += near(plain.pixel(px, y), band, 0.1f);
  // Scans the whole image, so a stray outline anywhere would count, not just one on the centre
  // row.
  EXPECT_EQ(green, 0);
}

TEST_F(RenderWindowTest, BoxCastsAShadowOnTheFloor) {
  // Looking straight down; the sun leans toward +X, so the shadow falls there.
  const Vec3 eye{0, 8, 0};
  const Quat down = Quat::euler(90, 0, 0);
  // Equal parts across and down: a shadow moves 1 along +X for each unit it falls.
  const Vec3 sun{1, -1, 0};
  Material floor, box;
  floor.color = {0.9f, 0.9f, 0.9f, 1};
  floor.specular = 0;
  box.color = {0.9f, 0.2f, 0.2f, 1};
  // The box spans -0.5 to 0.5 and the floor is at y = -2. Its lower left edge falls 1.5 and lands
  // at x = 1, its upper right edge falls 2.5 and lands at x = 3, so x = 2 is the middle of the
  // shadow and x = -2.5 is well outside it.
  const Vec3 shadowSpot{2.0f, -2, 0}, litSpot{-2.5f, -2, 0};
  auto frame = [&](bool shadows) {
    ShadowSettings s;
    s.enabled = shadows;
    r().setShadows(s);
    begin(eye, down, sun);
    r().draw(plane_, floor, Mat4::trs({0, -2, 0}, Quat::identity(), Vec3::one()));
    r().draw(cube_, box, Mat4::identity());
    return finish();
  };
  PixelImage with = frame(true);
  PixelImage without = frame(false);
  const float shadowed = brightness(at(with, toPixel(shadowSpot)));
  const float lit = brightness(at(with, toPixel(litSpot)));
  EXPECT_LT(shadowed, lit * 0.75f) << "no visible shadow";
  // The control: with shadows off the same spot must match the lit floor, which rules out shading
  // or the box itself as the cause of the darkness.
  EXPECT_NEAR(brightness(at(without, toPixel(shadowSpot))), lit, 0.03f)
      << "dark without shadows: not a shadow";
  // The box's own sunlit top must not shadow itself (acne).
  EXPECT_NEAR(brightness(at(with, toPixel({0, 0.5f, 0}))), brightness(at(without, toPixel({0, 0.5f, 0}))),
              0.03f);

  // Shadow bounds given by hand work as well.
  r().setShadowBounds({0, -1, 0}, {6, 2, 6});
  PixelImage bounded = frame(true);
  EXPECT_LT(brightness(at(bounded, toPixel(shadowSpot))), lit * 0.75f);
}

// A caster the camera cannot see still shadows what it does see, and a
// caster that cannot reach the view's shadow is not drawn.
TEST_F(RenderWindowTest, OffScreenCasterShadowsTheView) {
  const Vec3 eye{0, 6, 0};
  const Quat down = Quat::euler(90, 0, 0);
  const Vec3 sun{1, -1, 0};  // the caster stands toward -X, off screen, and high
  Material floor, box;
  floor.color = {0.9f, 0.9f, 0.9f, 1};
  floor.specular = 0;
  // Both ways of choosing the shadow region, derived from the view and set by hand, must give the
  // same results.
  for (bool bounded : {false, true}) {
    if (bounded)
      r().setShadowBounds({0, 0, 0}, {20, 6, 20});
    else
      r().clearShadowBounds();
    auto frame = [&](bool withCaster, bool farCaster) {
      begin(eye, down, sun);
      // The floor is scaled up by 4 in X and Z, the caster's shadow needing floor to land on.
      r().draw(plane_, floor, Mat4::trs({0, -2, 0}, Quat::identity(), {4, 1, 4}));
      if (withCaster) r().draw(cube_, box, Mat4::trs({-6, 3, 0}, Quat::identity(), {1, 1, 1}));
      // The sun has no Z component, so this box's shadow stays near z = 30, far outside the view,
      // and neither a lit nor a shadow draw is needed.
      if (farCaster) r().draw(cube_, box, Mat4::trs({0, 0, 30}, Quat::identity(), {1, 1, 1}));
      PixelImage img = finish();
      // The counter describes the frame just ended, so it is read after finish() and before the
      // next frame.
      return std::pair{img, r().drawCallsLastFrame()};
    };
    const auto [lit, litCalls] = frame(false, false);
    const auto [shaded, shadedCalls] = frame(true, false);
    // The caster at x = -6, y = 3 throws its shadow 5 m along +X onto the floor at y = -2.
    const Vec2 spot = toPixel({-1, -2, 0});
    EXPECT_LT(brightness(at(shaded, spot)), brightness(at(lit, spot)) * 0.75f) << "bounded " << bounded;
    // Not in view: no lit draw of its own, only its shadow draw.
    EXPECT_EQ(shadedCalls, litCalls + 1) << "bounded " << bounded;
    const auto [far, farCalls] = frame(true, true);
    EXPECT_EQ(farCalls, shadedCalls) << "a caster 30 m away was drawn; bounded " << bounded;
  }
  r().clearShadowBounds();
}

// Opaque draws of one mesh in different colours: one call, each its colour.
TEST_F(RenderWindowTest, InstancesKeepTheirOwnColours) {
  // A shadow pass would add draws of its own and spoil the exact counts below.
  r().setShadows({false});
  begin();
  const Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const Vec3 at3[] = {{-1.5f, 0, 5}, {0, 0, 5}, {1.5f, 0, 5}};
  for (int i = 0; i < 3; ++i) {
    Material m;
    m.color = colours[i];
    m.specular = 0;
    r().draw(cube_, m, Mat4::trs(at3[i], Quat::identity(), Vec3::one()));
  }
  PixelImage img = finish();
  EXPECT_EQ(r().drawCallsLastFrame(), 1);
  // Three boxes of 12 triangles each; batching lowers the number of calls, not of triangles.
  EXPECT_EQ(r().trianglesLastFrame(), 36);
  for (int i = 0; i < 3; ++i) {
    // Half a unit toward the camera is the centre of the near face: a box at z = 5 is sampled at z
    // = 4.5.
    const Color c = at(img, toPixel(at3[i] - Vec3{0, 0, 0.5f}));
    // Box i must be strong in its own channel and weak in the other two together, so swapped or
    // shared instance colours fail.
    EXPECT_GT(i == 0 ? c.r : i == 1 ? c.g : c.b, 0.5f) << i;
    EXPECT_LT(i == 0 ? c.g + c.b : i == 1 ? c.r + c.b : c.r + c.g, 0.3f) << i;
  }
  r().setShadows({});
}

TEST_F(RenderWindowTest, MultisamplingSmoothsEdgesAndRefusesOddCounts) {
  r().setShadows({false});
  auto frame = [&] {
    begin({}, Quat::euler(0, 0, 20));  // tilted, so the box's edges are slanted
    Material white;
    white.color = {1, 1, 1, 1};
    white.unlit = true;
    r().draw(cube_, white, Mat4::trs({0, 0, 3}, Quat::identity(), Vec3::one()));
    return finish();
  };
  // Counts pixels that are a mix of box and background. An even blend of white and kClear is
  // (0.55, 0.6, 0.65): it differs from the background by 1.2 in total and its red is under 0.9, so
  // it counts.
  auto partial = [](const PixelImage& img) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const Color c = img.pixel(x, y);
        const float d = std::fabs(c.r - kClear.r) + std::fabs(c.g - kClear.g) + std::fabs(c.b - kClear.b);
        if (d > 0.1f && c.r < 0.9f) ++n;  // neither background nor box
      }
    return n;
  };
  // The baseline without multisampling, against which the smoothed edges are measured.
  const int hard = partial(frame());
  EXPECT_EQ(r().multisampling(), 0);
  r().setMultisampling(4);
  const int smooth = partial(frame());
  // The platform may not provide multisampling; a count of 0 after the request means there is
  // nothing to compare.
  if (r().multisampling() > 0) {
    EXPECT_GT(smooth, hard + 20) << "no blended edge pixels";
  }
  // Remembers what the request for 4 really gave, so the refusal of 3 is checked correctly even
  // where that was 0.
  const int samples = r().multisampling();
  r().setMultisampling(3);
  frame();
  EXPECT_EQ(r().multisampling(), samples) << "3 samples should be refused";
  // Later tests share this renderer and expect unblended edges.
  r().setMultisampling(0);
  frame();
  EXPECT_EQ(r().multisampling(), 0);
  r().setShadows({});
}

TEST_F(RenderWindowTest, PixelWidthPolylineHasThatWidthOnScreen) {
  begin();
  const Vec3 pts[] = {{-1, 0, 5}, {1, 0, 5}};
  r().drawPolyline(pts, 6, {1, 1, 0, 1}, LineWidthUnit::Pixels);
  PixelImage img = finish();
  int covered = 0;
  // Yellow has high red and low blue, which the clear colour does not. Each matching row of the
  // centre column adds 1, so the sum is the line's thickness, allowed to be one off from 6.
  for (int y = 0; y < kH; ++y) covered += img.pixel(kW / 2, y).r > 0.5f && img.pixel(kW / 2, y).b < 0.3f;
  EXPECT_GE(covered, 5);
  EXPECT_LE(covered, 7);
}

TEST_F(RenderWindowTest, ParticlesAreRoundAndBlended) {
  begin();
  const Vec3 pos[] = {{0, 0, 3}};
  // Size is the full width, so the disc's radius is 0.5. The point (0.45, 0.45) tested below is
  // about 0.64 from the centre: outside the disc, yet inside the square that carries it.
  const float size[] = {1.0f};
  const Color col[] = {{1, 1, 1, 1}};
  r().drawParticles(pos, size, col);
  PixelImage img = finish();
  EXPECT_GT(brightness(img.pixel(kW / 2, kH / 2)), 0.9f) << "opaque core";
  // The sprite's square corner is outside the disc and stays clear.
  Vec2 corner = toPixel({0.45f, 0.45f, 3});
  EXPECT_TRUE(near(at(img, corner), kClear, 0.05f));
  // Mismatched spans draw the common part and do not crash.
  Log::setQuiet(true);
  begin();
  // One size and one colour for two positions: only the first particle, at the centre, has all its
  // data.
  const float noSizes[] = {1.0f};
  const Vec3 two[] = {{0, 0, 3}, {1, 0, 3}};
  r().drawParticles(two, noSizes, col);
  Log::setQuiet(false);
  EXPECT_GT(brightness(finish().pixel(kW / 2, kH / 2)), 0.9f);
}

TEST_F(RenderWindowTest, UiDrawsOverTheSceneInPixels) {
  begin();
  Material red;
  red.color = {1, 0, 0, 1};
  r().draw(cube_, red, Mat4::trs({0, 0, 2}, Quat::identity(), Vec3::one()));
  UiPainter& ui = r().ui();
  // Covers columns 10 to 50 and rows 20 to 50, so (30, 35) is inside and (30, 52) lies just under
  // it.
  ui.rect(10, 20, 40, 30, {0, 0, 1, 1});
  ui.text(160, 200, 28, Color::white(), "Hello", TextAnchor::MiddleCenter);
  TextureId tex = r().createTexture(makeSolidImage(4, 4, {0, 1, 0, 1}));
  ui.image(tex, 280, 10, 20, 20);
  // The probes sit 10 pixels across and 10 down or up from the centre (40, 200), about 14 away and
  // so within the radius of 20; only their quadrant decides whether they are filled.
  ui.arcFill(40, 200, 20, 0, 0.25f, {1, 1, 0, 1});
  PixelImage img = finish();
  // Only after finish(), because the queued image needs its texture until the frame has been
  // drawn.
  r().destroyTexture(tex);
  EXPECT_TRUE(near(img.pixel(30, 35), {0, 0, 1, 1}, 0.01f)) << "inside the rect";
  EXPECT_TRUE(near(img.pixel(30, 52), kClear, 0.01f)) << "just below the rect";
  EXPECT_TRUE(near(img.pixel(290, 20), {0, 1, 0, 1}, 0.01f)) << "image";
  // A quarter pie from 12 o'clock clockwise covers the upper right only.
  EXPECT_TRUE(near(img.pixel(50, 190), {1, 1, 0, 1}, 0.01f));
  EXPECT_TRUE(near(img.pixel(30, 190), kClear, 0.01f));
  EXPECT_TRUE(near(img.pixel(50, 210), kClear, 0.01f));
  int white = 0;
  // A 28-row band centred on the text's anchor (160, 200), away from the other UI shapes.
  for (int y = 186; y < 214; ++y)
    for (int x = 100; x < 220; ++x) white += brightness(img.pixel(x, y)) > 0.9f;
  EXPECT_GT(white, 40) << "text drew nothing";
  EXPECT_GT(img.pixel(kW / 2, kH / 2).r, 0.6f) << "scene still under the UI";
}

TEST_F(RenderWindowTest, TextSizeGrowsWithSizeAndLength) {
  UiPainter& ui = r().ui();
  Vec2 small = ui.textSize(20, "Hello");
  Vec2 big = ui.textSize(40, "Hello");
  Vec2 longer = ui.textSize(20, "Hello there");
  EXPECT_NEAR(small.y, 20, 1);
  // Doubling the size should about double the width; 15% slack is allowed because glyph widths
  // need not scale exactly.
  EXPECT_NEAR(big.x, small.x * 2, small.x * 0.15f);
  EXPECT_GT(longer.x, small.x);
  // A newline adds a full line: two lines of 20 make 40.
  EXPECT_NEAR(ui.textSize(20, "a\nb").y, 40, 1);
  EXPECT_EQ(ui.textSize(20, "").x, 0);
}

TEST_F(RenderWindowTest, BadResourcesAreRefusedAndSkipped) {
  Log::setQuiet(true);
  MeshData broken = primitives::quad();
  // Far beyond the quad's few vertices, so the mesh must be refused and the returned id must test
  // false.
  broken.indices[0] = 1000;
  EXPECT_FALSE(r().createMesh(broken));
  EXPECT_FALSE(r().createTexture(0, 4, nullptr));
  EXPECT_FALSE(r().createTexture(PixelImage{}));
  begin();
  // An id that was never handed out, followed by a valid mesh with a NaN position; both draws must
  // leave the centre clear.
  r().draw(MeshId{9999}, Material{}, Mat4::identity());
  r().draw(cube_, Material{}, Mat4::trs({0, 0, std::nanf("")}, Quat::identity(), Vec3::one()));
  PixelImage img = finish();
  Log::setQuiet(false);
  EXPECT_TRUE(near(img.pixel(kW / 2, kH / 2), kClear, 2.0f / 255));

  // A destroyed mesh stops drawing even if a draw was already queued.
  MeshId temp = r().createMesh(primitives::cube());
  begin();
  Material red;
  red.color = {1, 0, 0, 1};
  r().draw(temp, red, Mat4::trs({0, 0, 3}, Quat::identity(), Vec3::one()));
  // Falls between draw() and finish() on purpose: the queued entry must be dropped when the frame
  // is drawn.
  r().destroyMesh(temp);
  EXPECT_TRUE(near(finish().pixel(kW / 2, kH / 2), kClear, 2.0f / 255));
}

TEST_F(RenderWindowTest, SharedMaterialChangesEveryUser) {
  MaterialRef shared = makeSharedMaterial({1, 0, 0, 1});
  shared->unlit = true;
  auto frame = [&] {
    begin();
    r().draw(cube_, *shared, Mat4::trs({-1, 0, 4}, Quat::identity(), Vec3::one()));
    r().draw(cube_, *shared, Mat4::trs({1, 0, 4}, Quat::identity(), Vec3::one()));
    return finish();
  };
  // Draws once in red first, so the blue result shows that a change reaches users that have
  // already been drawn.
  frame();
  shared->color = {0, 0, 1, 1};
  PixelImage img = frame();
  // z = 3.5 is the near face of a box at z = 4; being unlit, it must show the material colour
  // almost exactly.
  EXPECT_TRUE(near(at(img, toPixel({-1, 0, 3.5f})), {0, 0, 1, 1}, 0.01f));
  EXPECT_TRUE(near(at(img, toPixel({1, 0, 3.5f})), {0, 0, 1, 1}, 0.01f));
}

TEST_F(RenderWindowTest, FogFadesDistantSurfacesToTheFogColour) {
  Material red;
  red.color = {1, 0, 0, 1};
  FogSettings fog;
  fog.enabled = true;
  fog.color = {0, 1, 0, 1};
  fog.start = 1;
  fog.end = 2;  // the box at 5 m is fully fogged
  r().setFog(fog);
  begin();
  r().draw(cube_, red, Mat4::trs({0, 0, 5}, Quat::identity(), Vec3::one()));
  PixelImage img = finish();
  // Fog would tint the later tests. The image is already read back, so resetting before the check
  // changes nothing here.
  r().setFog({});
  EXPECT_TRUE(near(img.pixel(kW / 2, kH / 2), {0, 1, 0, 1}, 0.02f));
}

TEST_F(RenderWindowTest, ScreenshotWritesAPng) {
  begin();
  finish();
  // The process id keeps test runs going on at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("nh_render_window_test_" + std::to_string(::getpid()) + ".png");
  ASSERT_TRUE(r().saveScreenshot(path.string()));
  // Catches a file that was created but left empty or cut off; the picture itself is not decoded.
  EXPECT_GT(std::filesystem::file_size(path), 100u);
  std::filesystem::remove(path);
}

TEST_F(RenderWindowTest, EventsAreTranslatedAndTouchMouseIsFiltered) {
  std::vector<WindowEvent> events;
  window_->pollEvents(&events);  // drain the window's own start-up events
  events.clear();

  // Injected events skip the SDL queue; the checks below expect this one ahead of those pushed
  // through SDL.
  window_->injectEvent(WindowEvent::mouseDown(MouseButton::Left, 12, 34));
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_W;
  SDL_PushEvent(&key);
  SDL_Event fake{};
  fake.type = SDL_MOUSEBUTTONDOWN;
  // SDL gives this id to mouse events it makes up from touches. The finger event reports the same
  // touch, so letting both through would count it twice.
  fake.button.which = SDL_TOUCH_MOUSEID;
  fake.button.button = SDL_BUTTON_LEFT;
  SDL_PushEvent(&fake);
  SDL_Event finger{};
  finger.type = SDL_FINGERDOWN;
  finger.tfinger.fingerId = 7;
  // SDL reports finger positions as fractions of the window, and they must come through unscaled,
  // unlike mouse positions in pixels.
  finger.tfinger.x = 0.25f;
  finger.tfinger.y = 0.75f;
  SDL_PushEvent(&finger);
  SDL_Event grave{};
  grave.type = SDL_KEYUP;
  grave.key.keysym.scancode = SDL_SCANCODE_GRAVE;
  SDL_PushEvent(&grave);

  window_->pollEvents(&events);
  // The window system may add focus, resize or pointer motion events at any moment, so they are
  // left out before counting.
  std::vector<WindowEvent> relevant;
  for (const WindowEvent& e : events)
    if (e.type != WindowEvent::Type::MouseMove && e.type != WindowEvent::Type::FocusGained &&
        e.type != WindowEvent::Type::FocusLost && e.type != WindowEvent::Type::Resized)
      relevant.push_back(e);
  // Five events went in and one is dropped. ASSERT is needed because the lines below index the
  // vector.
  ASSERT_EQ(relevant.size(), 4u) << "the emulated mouse press must be dropped";
  EXPECT_EQ(relevant[0].type, WindowEvent::Type::MouseDown);
  EXPECT_EQ(relevant[0].x, 12);
  EXPECT_EQ(relevant[1].type, WindowEvent::Type::KeyDown);
  EXPECT_EQ(relevant[1].key, KeyCode::W);
  EXPECT_EQ(relevant[2].type, WindowEvent::Type::FingerDown);
  EXPECT_EQ(relevant[2].fingerId, 7);
  EXPECT_FLOAT_EQ(relevant[2].x, 0.25f);
  EXPECT_FLOAT_EQ(relevant[2].y, 0.75f);
  EXPECT_EQ(relevant[3].type, WindowEvent::Type::KeyUp);
  // The grave scancode must arrive under the engine's own name for that key.
  EXPECT_EQ(relevant[3].key, KeyCode::BackQuote);
}

}  // namespace
}  // namespace engine
