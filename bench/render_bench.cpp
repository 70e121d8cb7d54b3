// The cost of one rendered frame at 1280x720 on whatever GL the display
// gives (Mesa llvmpipe under scripts/xvfb-run.sh), and how many draw calls
// it takes:
//
//   BM_DemoFrame:      the Demo scene (build index 20) loaded through a
//                      Session with the app's window, renderer, RenderSystem
//                      and UI wiring;
//   BM_ManyObjects200: 200 MeshRenderers made in code from four primitive
//                      meshes and four materials, under one camera and sun.
//
// A frame on the clock is one World tick (every system, the RenderSystem
// last) plus glFinish, so the GPU's share counts too; the swap is off the
// clock. Without a display the program says so and exits 0: machines without
// a virtual display must not fail on it.

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/session.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input_system.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_system.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;  // seconds of game time a tick
constexpr int kWarmupFrames = 30;       // shader compiles, texture uploads, first shadow fit
constexpr int kObjects = 200;

// One window and renderer for both benchmarks: a second GL context would
// only measure context creation again.
struct Stage {
  std::unique_ptr<Window> window;
  std::unique_ptr<Renderer> renderer;
  std::unique_ptr<RenderSystem> renderSystem;
  // Ended in main: its destructor reaches the World, which must still exist.
  std::unique_ptr<app::Session> session = std::make_unique<app::Session>();
  std::string error;
  bool ok = false;
};

Stage& stage() {
  static Stage s;
  static bool made = false;
  if (made) return s;
  made = true;
  Log::setQuiet(true);
  WindowDesc desc;  // the app's: 1280x720, 4x MSAA
  desc.vsync = false;
  s.window = Window::create(desc, &s.error);
  if (!s.window) return s;
  s.renderer = Renderer::create(*s.window, &s.error);
  if (!s.renderer) return s;
  s.renderSystem = std::make_unique<RenderSystem>(*s.window, *s.renderer);
  UiSystem& ui = UiSystem::instance();
  s.renderSystem->drawUi = [&ui](UiPainter& p, Vec2 screen) { ui.draw(p, screen); };

  app::Options options;
  options.scene = "Demo";
  options.frameTime = kFrame;
  options.frameTimeGiven = true;
  options.seed = 1;
  // A settings store of its own: a benchmark must not touch the player's.
  const std::filesystem::path data = std::filesystem::temp_directory_path() / "nh_render_bench";
  std::error_code ec;
  std::filesystem::create_directories(data, ec);
  options.dataDir = data.string();
  if (s.session->start(options, &s.error) != app::kExitOk) return s;

  World::get().addSystem(s.renderSystem.get());
  const WindowSize size = s.window->size();
  InputSystem::instance().setScreenSize(size.width, size.height);
  ui.setScreenSize({static_cast<float>(size.width), static_cast<float>(size.height)});
  s.ok = true;
  return s;
}

double frameSeconds(Stage& s) {
  auto t0 = std::chrono::steady_clock::now();
  s.session->frame(kFrame);
  glFinish();
  auto t1 = std::chrono::steady_clock::now();
  s.window->swap();
  return std::chrono::duration<double>(t1 - t0).count();
}

void runFrames(benchmark::State& state, Stage& s, const char* what) {
  std::vector<WindowEvent> events;
  for (int i = 0; i < kWarmupFrames; ++i) {
    events.clear();
    s.window->pollEvents(&events);
    frameSeconds(s);
  }
  std::vector<double> ms;
  for (auto _ : state) {
    events.clear();
    s.window->pollEvents(&events);
    const double seconds = frameSeconds(s);
    state.SetIterationTime(seconds);
    ms.push_back(seconds * 1e3);
  }
  if (ms.empty()) return;
  std::vector<double> sorted = ms;
  std::sort(sorted.begin(), sorted.end());
  const double median = sorted[sorted.size() / 2];
  const double p99 = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  const int draws = s.renderer->drawCallsLastFrame();
  const int meshes = s.renderSystem->lastFrame().meshes;
  state.counters["median_ms"] = median;
  state.counters["p99_ms"] = p99;
  state.counters["draw_calls"] = draws;
  state.counters["mesh_renderers"] = meshes;
  const WindowSize size = s.window->size();
  std::printf(
      "%s at %dx%d (%s): %zu frames, median %.2f ms, p99 %.2f ms, %d draw calls a frame for %d mesh "
      "renderers\n",
      what, size.width, size.height, s.window->glVersion().c_str(), ms.size(), median, p99, draws, meshes);
}

void BM_DemoFrame(benchmark::State& state) {
  Stage& s = stage();
  if (!s.ok) {
    state.SkipWithError(("no demo scene: " + s.error).c_str());
    return;
  }
  runFrames(state, s, "demo scene");
}
BENCHMARK(BM_DemoFrame)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

// A 20 x 10 grid on a 1.5 m pitch, seen from above and behind like the game's camera.
void buildManyObjects() {
  World::get().reset();
  GameObject* cam = GameObject::Create("Camera");
  cam->tag = "MainCamera";
  cam->transform()->setPosition({0, 12, -16});
  cam->transform()->setEulerAngles({38, 0, 0});
  cam->AddComponent<Camera>()->fieldOfView = 60;
  GameObject* sun = GameObject::Create("Sun");
  sun->transform()->setEulerAngles({50, -30, 0});
  sun->AddComponent<Light>();

  const std::array<const char*, 4> meshes = {"cube", "sphere", "cylinder", "capsule"};
  const std::array<MaterialRef, 4> materials = {
      makeMaterial({0.85f, 0.25f, 0.2f, 1}), makeMaterial({0.25f, 0.45f, 0.85f, 1}),
      makeMaterial({0.9f, 0.8f, 0.3f, 1}), makeMaterial({0.9f, 0.9f, 0.9f, 1}, "tiles")};
  for (int i = 0; i < kObjects; ++i) {
    GameObject* go = GameObject::Create("Thing" + std::to_string(i));
    const int col = i % 20, row = i / 20;
    go->transform()->setPosition({(col - 9.5f) * 1.5f, 0.5f, row * 1.5f});
    go->transform()->localScale = {0.8f, 0.8f, 0.8f};
    MeshRenderer* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = meshes[static_cast<size_t>(i) % meshes.size()];
    mr->setMaterial(materials[static_cast<size_t>(i / 4) % materials.size()]);
  }
}

void BM_ManyObjects200(benchmark::State& state) {
  Stage& s = stage();
  if (!s.ok) {
    state.SkipWithError(("no window: " + s.error).c_str());
    return;
  }
  buildManyObjects();
  runFrames(state, s, "200 objects");
}
BENCHMARK(BM_ManyObjects200)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!displayAvailable()) {
    std::printf("render_bench: no display, skipped (run it under scripts/xvfb-run.sh)\n");
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // GL objects go before their context, and the World must not keep a
  // system that is gone.
  Stage& s = stage();
  s.session->finish();
  s.session.reset();
  if (s.renderSystem) World::get().removeSystem(s.renderSystem.get());
  World::get().reset();
  s.renderSystem.reset();
  s.renderer.reset();
  s.window.reset();
  return 0;
}
