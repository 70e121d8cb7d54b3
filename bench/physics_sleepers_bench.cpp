// What sleeping props cost: the game scene (headless, as game_frame_bench
// loads it) with 0, 100, 200 and 400 extra toy blocks (the game's own prop
// prefab, behaviour and all) asleep on a slab beside the house, where
// nothing disturbs them. The slab is there in every case, so the props are
// the only difference. Each case loads the scene afresh, lets the blocks
// settle and fall asleep off the clock (checked: the bench fails if one is
// still awake), then times --frames World ticks of 1/60 s; the cases take
// turns, in a rotated order each round, for --rounds rounds. It prints each
// case's mean and median frame in microseconds and its ratio to the case
// without extra props, against the aim of 1.10.
//
//   build/release/bench/physics_sleepers_bench [--frames N] [--rounds R]
//   taskset -c 3 build/release/bench/physics_sleepers_bench
//   valgrind --tool=callgrind --toggle-collect='*timedTick*'
//       build/release/bench/physics_sleepers_bench --only 400 --frames 300

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/components.h"
#include "tests/game/grandpa/game_scene.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSettleFrames = 300;  // 5 s: dropped a hair, they come to rest and sleep after 2 s still
constexpr double kAim = 1.10;
const int kCases[] = {0, 100, 200, 400};
// The slab beside the house: 24 x 24 m, its top at y = 0, centred 60 m east.
const Vec3 kSlabCentre{60, -0.25f, 0};
constexpr float kSlabSize = 24;
constexpr float kSpacing = 0.5f;  // metres between blocks
constexpr int kPerRow = 40;

struct Case {
  std::string error;
  std::vector<double> us;
  int awake = 0;
};

// Loads the game scene, adds the slab and `extra` blocks, settles them.
bool build(int extra, std::vector<Rigidbody*>* blocks, std::string* error) {
  World::get().reset();
  Random::initState(1);
  std::string which;
  if (!grandpa_test::loadGameScene(&which, error)) return false;
  if (which.rfind("file", 0) != 0) {
    *error = "the game scene did not load: " + which;
    return false;
  }
  GameObject* slab = GameObject::Create("SleepersSlab");
  slab->SetActive(false);
  slab->transform()->setPosition(kSlabCentre);
  slab->AddComponent<BoxCollider>()->size = {kSlabSize, 0.5f, kSlabSize};
  slab->SetActive(true);
  std::vector<data::LoadError> errors;
  GameObject* block = data::loadPrefab("prefabs/props/toyblock.json", &errors);
  if (!block || !errors.empty()) {
    *error = "the toy block prefab did not load";
    return false;
  }
  const float half = 0.5f * block->GetComponent<BoxCollider>()->size->y;
  for (int i = 0; i < extra; ++i) {
    const Vec3 at{kSlabCentre.x - 10 + kSpacing * static_cast<float>(i % kPerRow), half + 0.005f,
                  kSlabCentre.z - 10 + kSpacing * static_cast<float>(i / kPerRow)};
    GameObject* go = Instantiate(block, at, Quat::identity());
    blocks->push_back(go->GetComponent<Rigidbody>());
  }
  for (int f = 0; f < kSettleFrames; ++f) World::get().tick(kFrame);
  return true;
}

// The timed frames alone, so a profiler can collect just them
// (callgrind --toggle-collect='*timedTick*').
[[gnu::noinline, gnu::noipa]] void timedTick() { World::get().tick(kFrame); }

void runCase(int extra, int frames, Case* out) {
  std::vector<Rigidbody*> blocks;
  if (!build(extra, &blocks, &out->error)) return;
  out->awake = static_cast<int>(
      std::count_if(blocks.begin(), blocks.end(), [](Rigidbody* rb) { return !rb->IsSleeping(); }));
  for (int f = 0; f < frames; ++f) {
    const auto t0 = std::chrono::steady_clock::now();
    timedTick();
    const auto t1 = std::chrono::steady_clock::now();
    out->us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
  }
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int frames = 600, rounds = 4, only = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    int* target = a == "--frames" ? &frames : a == "--rounds" ? &rounds : a == "--only" ? &only : nullptr;
    if (!target || i + 1 >= argc || (*target = std::atoi(argv[++i])) < (target == &only ? 0 : 1)) {
      std::fprintf(stderr, "usage: %s [--frames N] [--rounds R] [--only EXTRA]\n", argv[0]);
      return 2;
    }
  }
  Log::setQuiet(true);
  grandpa_test::registerEverything();
  if (only >= 0) {
    // One case alone, for a profiler.
    Case run;
    runCase(only, frames, &run);
    if (!run.error.empty() || run.awake > 0) {
      std::fprintf(stderr, "physics_sleepers_bench: %s (%d awake)\n", run.error.c_str(), run.awake);
      return 1;
    }
    World::get().reset();
    std::printf("%d extra: mean %8.2f us, median %8.2f us\n", only, mean(run.us), median(run.us));
    return 0;
  }
  constexpr size_t kCount = std::size(kCases);
  std::vector<std::vector<double>> all(kCount);
  for (int round = 0; round < rounds; ++round) {
    for (size_t k = 0; k < kCount; ++k) {
      const size_t c = (k + static_cast<size_t>(round)) % kCount;
      Case run;
      runCase(kCases[c], frames, &run);
      if (!run.error.empty()) {
        std::fprintf(stderr, "physics_sleepers_bench: %s\n", run.error.c_str());
        return 1;
      }
      if (run.awake > 0) {
        std::printf("FAIL: %d of %d extra blocks still awake after %d frames of settling\n", run.awake,
                    kCases[c], kSettleFrames);
        return 1;
      }
      all[c].insert(all[c].end(), run.us.begin(), run.us.end());
    }
  }
  World::get().reset();
  std::printf("game scene + extra sleeping toy blocks: %d frames x %d rounds each, all blocks asleep\n",
              frames, rounds);
  const double base = mean(all[0]);
  bool met = true;
  for (size_t c = 0; c < kCount; ++c) {
    const double ratio = mean(all[c]) / base;
    met = met && ratio <= kAim;
    std::printf("%4d extra: mean %8.2f us, median %8.2f us, ratio to none %.3f\n", kCases[c], mean(all[c]),
                median(all[c]), ratio);
  }
  std::printf("sleepers aim (every case within %.0f%% of none): %s\n", (kAim - 1) * 100,
              met ? "met" : "NOT met");
  return 0;
}
