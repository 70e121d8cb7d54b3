// The cost of one game frame, headless: every behaviour, the physics steps,
// GrandPa's agent and every state machine, in one World tick of 1/60 s.
// The scene is the game scene (assets/scenes/game.json) when it holds the
// house, else the whole-game stand-in the GrandPa tests use.
//
// Reports the mean and the 99th percentile of a frame in microseconds (the
// spikes matter as much as the mean: a frame over 16.7 ms is a dropped frame).
// While it runs, the baby is put down now at chasing distance and now far
// away, so that GrandPa alternates between chasing and wandering.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tests/game/grandpa/game_scene.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Game {
  grandpa_test::SceneParts parts;
  std::string which;
  bool ok = false;
};

Game& game() {
  static Game g = [] {
    Game out;
    Log::setQuiet(true);
    grandpa_test::registerEverything();
    World::get().reset();
    Random::initState(1);
    std::string error, missing;
    out.ok = grandpa_test::loadGameScene(&out.which, &error) && out.parts.find(&missing);
    if (!out.ok) out.which = "no scene: " + error + missing;
    for (int i = 0; i < 120 && out.ok; ++i) World::get().tick(kFrame);  // settle bodies, build paths
    return out;
  }();
  return g;
}

// Between frames, off the clock: keeps GrandPa busy and the game going.
void drive(Game& g, int frame) {
  if (g.parts.failPanel && g.parts.failPanel->activeSelf()) {
    g.parts.gameManager->onclickRestart();
    World::get().tick(kFrame);
    std::string missing;
    g.parts.find(&missing);
    return;
  }
  if (frame % 600 != 0) return;
  Vec3 gp = g.parts.grandpaObject->transform()->position();
  bool far = (frame / 600) % 2 == 1;
  Vec3 at = gp + (far ? Vec3(0, 0.6f, 0) + (gp.x > 0 ? Vec3(-24, 0, 0) : Vec3(24, 0, 0))
                      : Vec3(0, 0.6f, 0) + (gp.x > 0 ? Vec3(-11, 0, 0) : Vec3(11, 0, 0)));
  g.parts.baby->setPosition(at);
  if (!far) g.parts.grandpa->GetAngry();
}

void BM_GameFrame(benchmark::State& state) {
  Game& g = game();
  if (!g.ok) {
    state.SkipWithError(g.which.c_str());
    return;
  }
  std::vector<double> us;
  us.reserve(static_cast<size_t>(state.max_iterations));
  int frame = 0;
  for (auto _ : state) {
    drive(g, frame++);
    auto t0 = std::chrono::steady_clock::now();
    World::get().tick(kFrame);
    auto t1 = std::chrono::steady_clock::now();
    double seconds = std::chrono::duration<double>(t1 - t0).count();
    state.SetIterationTime(seconds);
    us.push_back(seconds * 1e6);
  }
  if (us.empty()) return;
  double mean = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
  std::vector<double> sorted = us;
  size_t k = std::min(sorted.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(sorted.size())));
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(k), sorted.end());
  double p99 = sorted[k];
  double worst = *std::max_element(us.begin(), us.end());
  state.counters["mean_us"] = mean;
  state.counters["p99_us"] = p99;
  state.counters["max_us"] = worst;
  state.counters["objects"] = static_cast<double>(World::get().liveObjectCount());
  state.SetLabel(g.which);
  std::printf("game frame (%s): %zu frames, mean %.1f us, p99 %.1f us, max %.1f us\n", g.which.c_str(),
              us.size(), mean, p99, worst);
}
BENCHMARK(BM_GameFrame)->Iterations(6000)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
