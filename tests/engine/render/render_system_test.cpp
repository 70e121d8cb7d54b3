// The render system draws a scene of components in a real window. Skips
// itself without a display; scripts/xvfb-run.sh provides one.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

constexpr int kW = 320, kH = 240;
const Color kSky{0.1f, 0.2f, 0.6f, 1};
const Color kOutline{1.0f, 0.0f, 1.0f, 1};  // magenta: nothing else in the scene has it
const Color kRed{0.8f, 0.1f, 0.1f, 1};      // skies of extra cameras
const Color kGreen{0.1f, 0.7f, 0.2f, 1};

bool near(Color a, Color b, float tol) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol;
}

int countNear(const engine::PixelImage& img, Color c, float tol) {
  int n = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) n += near(img.pixel(x, y), c, tol);
  return n;
}

class RenderSystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!displayAvailable()) return;
    std::string error;
    WindowDesc d;
    d.width = kW;
    d.height = kH;
    d.vsync = false;
    d.resizable = false;
    d.highDpi = false;
    d.msaaSamples = 0;
    window_ = Window::create(d, &error).release();
    if (window_) renderer_ = Renderer::create(*window_, &error).release();
    if (!renderer_) ADD_FAILURE() << "display present but no renderer: " << error;
  }
  static void TearDownTestSuite() {
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
    if (!renderer_) GTEST_SKIP() << "renderer unavailable";
    World::get().reset();
    Log::setQuiet(true);
    system_ = std::make_unique<RenderSystem>(*window_, *renderer_);
  }
  void TearDown() override {
    system_.reset();
    World::get().reset();
    Trace::setCapture(false);
    Trace::clearCaptured();
  }

  // A camera looking along +Z from 5 m back, and a floor.
  void stage() {
    GameObject* cam = GameObject::Create("Cam");
    cam->tag = "MainCamera";
    cam->transform()->setPosition({0, 1, -5});
    cam->AddComponent<Camera>()->background = kSky;
    GameObject* floor = GameObject::Create("Floor");
    floor->AddComponent<MeshRenderer>()->mesh = "plane";
    floor->GetComponent<MeshRenderer>()->setMaterial(materialNamed("#C0C0C0"));
    GameObject* sun = GameObject::Create("Sun");
    sun->transform()->setEulerAngles({50, 20, 0});
    sun->AddComponent<Light>();
  }
  GameObject* box(const char* name, Vec3 at, Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->transform()->setPosition(at);
    go->AddComponent<MeshRenderer>()->setMaterial(materialNamed("#3366CC"));
    return go;
  }
  PixelImage frame() {
    system_->render(0);
    return renderer_->readPixels();
  }
  // The warnings logged while `f` runs.
  static std::vector<std::string> warningsDuring(const std::function<void()>& f) {
    std::vector<std::string> out;
    int sink = Log::addSink([&](LogLevel level, std::string_view msg) {
      if (level == LogLevel::Warning) out.emplace_back(msg);
    });
    f();
    Log::removeSink(sink);
    return out;
  }

  static Window* window_;
  static Renderer* renderer_;
  std::unique_ptr<RenderSystem> system_;
};

Window* RenderSystemTest::window_ = nullptr;
Renderer* RenderSystemTest::renderer_ = nullptr;

TEST_F(RenderSystemTest, DrawsTheSceneUnderTheCameraSky) {
  stage();
  box("Box", {0, 0.5f, 0});
  GameObject* hidden = box("Hidden", {1.5f, 0.5f, 0});
  hidden->SetActive(false);
  GameObject* off = box("Off", {-1.5f, 0.5f, 0});
  off->GetComponent<MeshRenderer>()->setEnabled(false);
  PixelImage img = frame();
  ASSERT_TRUE(img.valid());
  EXPECT_TRUE(near(img.pixel(2, 2), kSky, 0.02f)) << "the camera's background is the sky";
  EXPECT_EQ(system_->lastFrame().meshes, 2) << "floor and box; hidden and disabled ones skipped";
  EXPECT_TRUE(system_->lastFrame().camera);
  Color centre = img.pixel(kW / 2, kH / 2 + 10);
  EXPECT_GT(centre.b, centre.r) << "the blue box is in the middle";
}

TEST_F(RenderSystemTest, AnOutlineOutlinesEveryRendererAtOrBelowIt) {
  stage();
  GameObject* model = GameObject::Create("Model");
  box("Part", {0, 0.5f, 0}, model->transform());
  box("Other", {0, 1.5f, 0}, model->transform());
  box("Plain", {2, 0.5f, 1});
  Outline* o = model->AddComponent<Outline>();
  o->outlineColor = kOutline;
  o->setEnabled(false);
  frame();
  EXPECT_EQ(system_->lastFrame().outlined, 0);
  EXPECT_EQ(countNear(renderer_->readPixels(), kOutline, 0.1f), 0);

  o->setEnabled(true);
  Trace::setCapture(true);
  Trace::clearCaptured();
  bool traceRects = true;
  system_->traceRects = [&] { return traceRects; };
  PixelImage img = frame();
  EXPECT_EQ(system_->lastFrame().outlined, 2);
  EXPECT_GT(countNear(img, kOutline, 0.1f), 40);

  // The trace has the model's bounds once; its centre is outlined stuff.
  int rects = 0;
  for (const TraceEvent& e : Trace::captured()) {
    if (e.type != "object_rect") continue;
    ++rects;
    EXPECT_EQ(e.str("path"), "Model");
    double x = std::get<double>(*e.get("x")), w = std::get<double>(*e.get("w"));
    EXPECT_GT(w, 10);
    EXPECT_LT(x, kW / 2.0);
    EXPECT_GT(x + w, kW / 2.0);
  }
  EXPECT_EQ(rects, 1);
  Trace::clearCaptured();
  frame();
  for (const TraceEvent& e : Trace::captured()) EXPECT_NE(e.type, "object_rect") << "unchanged: not news";
  model->transform()->setPosition({0.5f, 0, 0});
  frame();
  traceRects = false;
  frame();
  EXPECT_EQ(Trace::captured().size(), 1u) << "moved once while on, then switched off";
}

// The band is depth-tested: what stands in front of the outlined object
// hides its band as it hides the object, while the band still runs along
// the floor the object stands on.
TEST_F(RenderSystemTest, AnOutlineIsHiddenWhereSomethingStandsInFrontOfIt) {
  stage();
  GameObject* vase = box("Vase", {0, 0.5f, 0});
  vase->AddComponent<Outline>()->outlineColor = kOutline;
  auto bandIn = [&](const PixelImage& img, int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += near(img.pixel(x, y), kOutline, 0.1f);
    return n;
  };

  PixelImage open = frame();
  const Vec3 foot =
      GameObject::Find("Cam")->GetComponent<Camera>()->WorldToScreenPoint({0, 0, -0.5f}, {kW, kH});
  const int footRow = static_cast<int>(foot.y);
  EXPECT_GT(bandIn(open, 0, kW / 2, 0, kH), 20) << "left of the box";
  EXPECT_GT(bandIn(open, kW / 2, kW, 0, kH), 20) << "right of the box";
  EXPECT_GT(bandIn(open, kW / 2 - 10, kW / 2 + 10, footRow + 1, footRow + 5), 20)
      << "along the floor under the box";

  // A wall between the camera and the left half of the box.
  GameObject* wall = box("Wall", {-1.5f, 1, -2});
  wall->transform()->localScale = {3, 2, 0.2f};
  wall->GetComponent<MeshRenderer>()->setMaterial(materialNamed("#808060"));
  PixelImage half = frame();
  EXPECT_EQ(bandIn(half, 0, kW / 2 - 1, 0, kH), 0) << "behind the wall";
  EXPECT_GT(bandIn(half, kW / 2 + 1, kW, 0, kH), 20) << "the open side keeps its band";

  // Wholly behind it: no band at all, though the outline is on.
  wall->transform()->setPosition({0, 1, -2});
  PixelImage hidden = frame();
  EXPECT_EQ(system_->lastFrame().outlined, 1);
  EXPECT_EQ(countNear(hidden, kOutline, 0.1f), 0);
}

TEST_F(RenderSystemTest, LinesParticlesAndTheUiHook) {
  stage();
  GameObject* arc = GameObject::Create("Arc");
  LineRenderer* lr = arc->AddComponent<LineRenderer>();
  lr->SetPositions({{-1, 1, 0}, {0, 2, 0}, {1, 1, 0}});
  lr->color = {1, 1, 0, 1};
  GameObject::Create("Short")->AddComponent<LineRenderer>()->SetPositions({{0, 0, 0}});

  Vec2 seen;
  int calls = 0;
  system_->drawUi = [&](UiPainter& p, Vec2 screen) {
    seen = screen;
    ++calls;
    p.rect(0, kH - 20, 20, 20, {0, 1, 0, 1});
  };
  PixelImage img = frame();
  EXPECT_EQ(system_->lastFrame().lines, 1) << "a line needs two points";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (Vec2{kW, kH}));
  EXPECT_TRUE(near(img.pixel(5, kH - 5), {0, 1, 0, 1}, 0.02f)) << "the UI is drawn over the scene";
}

TEST_F(RenderSystemTest, WithoutACameraOnlyTheUiIsDrawnWithOneWarning) {
  box("Box", {0, 0.5f, 0});
  GameObject* off = GameObject::Create("OffCamera");
  off->AddComponent<Camera>()->setEnabled(false);
  bool ui = false;
  system_->drawUi = [&](UiPainter&, Vec2) { ui = true; };
  std::vector<std::string> warnings = warningsDuring([&] {
    frame();
    frame();
  });
  EXPECT_FALSE(system_->lastFrame().camera);
  EXPECT_EQ(system_->lastFrame().meshes, 0);
  EXPECT_TRUE(ui);
  ASSERT_EQ(warnings.size(), 1u) << "said once, not every frame";
  EXPECT_NE(warnings[0].find("no enabled camera"), std::string::npos) << warnings[0];
}

// A camera switch (the catch: the play camera off, another on) needs no
// tag: every enabled camera draws, while Camera::main still means the
// tagged one for the game code that aims with it.
TEST_F(RenderSystemTest, AnUntaggedCameraAloneStillDrawsTheScene) {
  stage();
  GameObject* played = GameObject::Find("Cam");
  played->GetComponent<Camera>()->setEnabled(false);
  GameObject* other = GameObject::Create("CatchCamera");
  other->transform()->setPosition({0, 1, -5});
  other->AddComponent<Camera>()->background = kRed;
  box("Box", {0, 0.5f, 0});
  PixelImage img;
  std::vector<std::string> warnings = warningsDuring([&] { img = frame(); });
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_TRUE(warnings.empty()) << warnings.front();
  EXPECT_EQ(system_->lastFrame().cameras, 1);
  EXPECT_EQ(system_->lastFrame().meshes, 2);
  EXPECT_TRUE(near(img.pixel(2, 2), kRed, 0.02f)) << "its own sky";
  Color centre = img.pixel(kW / 2, kH / 2 + 10);
  EXPECT_GT(centre.b, centre.r + 0.1f) << "the blue box, not only the clear colour";
  EXPECT_LT(countNear(img, kRed, 0.02f), kW * kH * 3 / 4) << "the floor and the box cover the lower part";
}

// Two cameras over one scene: Low draws first, High over it. One sits on
// the axis (the box in the middle of the frame), the other 2 m to the
// right (the box left of the middle), each with its own sky.
struct CameraOrderCase {
  const char* label;
  int centreDepth, sideDepth;
  CameraClearFlags later;   // the clear flags of whichever draws second
  bool centreBox, sideBox;  // whose box is in the frame
  bool centreSky;           // true: the corner is the centre camera's sky, else the side one's
};

void PrintTo(const CameraOrderCase& c, std::ostream* os) { *os << c.label; }

class CameraOrder : public RenderSystemTest, public ::testing::WithParamInterface<CameraOrderCase> {};

TEST_P(CameraOrder, LowerDepthFirstLaterOnesOverItAsTheirClearFlagsSay) {
  const CameraOrderCase& c = GetParam();
  stage();
  GameObject::Find("Cam")->GetComponent<Camera>()->setEnabled(false);
  box("Box", {0, 0.5f, 0});
  auto camera = [&](const char* name, Vec3 at, Color sky, int depth) {
    GameObject* go = GameObject::Create(name);
    go->transform()->setPosition(at);
    Camera* cam = go->AddComponent<Camera>();
    cam->background = sky;
    cam->depth = depth;
    return cam;
  };
  Camera* centre = camera("Centre", {0, 1, -5}, kRed, c.centreDepth);
  Camera* side = camera("Side", {2, 1, -5}, kGreen, c.sideDepth);
  (c.centreDepth > c.sideDepth ? centre : side)->clearFlags = c.later;
  PixelImage img = frame();
  EXPECT_EQ(system_->lastFrame().cameras, 2);
  EXPECT_TRUE(near(img.pixel(2, 2), c.centreSky ? kRed : kGreen, 0.02f));
  // The box seen from the axis covers the middle; seen from the right it
  // sits left of the middle. Blue is the box's own colour.
  auto blueAt = [&](int x) {
    Color p = img.pixel(x, kH / 2 + 10);
    return p.b > p.r + 0.1f && p.b > p.g;
  };
  EXPECT_EQ(blueAt(kW / 2), c.centreBox);
  const Vec3 seenFromSide = side->WorldToScreenPoint({0, 0.5f, -0.5f}, {kW, kH});
  EXPECT_EQ(blueAt(static_cast<int>(seenFromSide.x)), c.sideBox);
}

INSTANTIATE_TEST_SUITE_P(
    Render, CameraOrder,
    ::testing::Values(
        // A later SolidColor camera replaces the picture: only the higher depth shows.
        CameraOrderCase{"SideOnTop", 0, 1, CameraClearFlags::SolidColor, false, true, false},
        CameraOrderCase{"CentreOnTop", 1, 0, CameraClearFlags::SolidColor, true, false, true},
        CameraOrderCase{"NegativeDepthFirst", 0, -3, CameraClearFlags::SolidColor, true, false, true},
        // Equal depths keep scene order: the side camera was made later.
        CameraOrderCase{"EqualDepthsInSceneOrder", 2, 2, CameraClearFlags::SolidColor, false, true, false},
        // Depth keeps the picture under it and adds its own view of the scene.
        CameraOrderCase{"DepthOnlyOverlay", 0, 1, CameraClearFlags::Depth, true, true, true},
        CameraOrderCase{"NothingOverlay", 0, 1, CameraClearFlags::Nothing, true, true, true}),
    [](const ::testing::TestParamInfo<CameraOrderCase>& i) { return std::string(i.param.label); });

TEST_F(RenderSystemTest, UnknownMeshesAndTexturesAreSkippedNotFatal) {
  stage();
  box("Odd", {0, 0.5f, 0})->GetComponent<MeshRenderer>()->mesh = "teapot";
  GameObject* tex = box("Textured", {1, 0.5f, 0});
  tex->GetComponent<MeshRenderer>()->setMaterial(makeMaterial(Color::white(), "marble"));
  GameObject* wood = box("Wood", {-1, 0.5f, 0});
  MaterialRef w = makeMaterial(Color::white(), "wood");
  wood->GetComponent<MeshRenderer>()->setMaterial(w);
  frame();
  EXPECT_EQ(system_->lastFrame().meshes, 3) << "floor, textured, wood; the teapot is unknown";
  EXPECT_TRUE(w->mainTexture) << "the named texture was made and kept on the shared material";
  frame();  // a second frame reuses the cache and logs nothing new
  EXPECT_EQ(system_->lastFrame().meshes, 3);

  // The shared material outlives this system; the next one makes its own texture.
  const TextureId first = w->mainTexture;
  system_ = std::make_unique<RenderSystem>(*window_, *renderer_);
  frame();
  EXPECT_TRUE(w->mainTexture);
  EXPECT_NE(w->mainTexture, first);
}

}  // namespace
}  // namespace engine
