// How the game frame grows with what is in the house: the game scene
// headless (as game_frame_bench loads it) with 1, 5 and 20 GrandPas
// wandering, and with 0, 50, 200 and 800 props thrown about the ground floor
// and the garden. Each case is a fresh scene, timed in two phases:
//
//   throwing  while the props are thrown, kThrowsPerSecond of them, from a
//             few spots in the hall and the garden in a fixed spread of
//             directions, so they land in heaps against walls and furniture;
//   at rest   from kRestFrom to kRestFrom + kRestFor seconds after the last
//             throw, when every heap should have settled and fallen asleep.
//
// Every case runs once a round, the rounds one after another, so a busy
// spell of the machine spreads over all cases alike; the figures are the
// median of the rounds. It prints µs per frame (mean and p99), the props
// still awake 3 s and kRestFrom s after the last throw, and the growth: the
// cost a prop (an agent) adds at the largest count over the cost one adds at
// the smallest. At most 1 means the frame grows at most linearly.
//
//   scaling_bench [--rounds N] [--quick] [--only AGENTS PROPS]
// --quick: one round, and only the 0, 50 and 200 prop cases with 1 and 5 agents.
// --only: that one case (for a profiler), no growth figures.
//   valgrind --tool=callgrind --toggle-collect='*restingTick*' scaling_bench --only 1 200

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "game/player/ThrowableObject.h"
#include "tests/game/grandpa/game_scene.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSettleFrames = 120;      // after the load: bodies settle, paths are built
constexpr float kThrowsPerSecond = 20;  // a busy player and then some
constexpr float kRestFrom = 5;          // seconds after the last throw
constexpr float kRestFor = 5;           // seconds timed at rest
constexpr float kAwakeCheck = 3;        // seconds after the last throw: the heaps should sleep by now

// Props that stay whole when thrown: a breaking one leaves pieces that go in
// 2 s, and a plunger sticks and goes, so neither would pile up.
const char* const kTemplates[] = {"Book_01", "Pillow_01", "Can_01",   "Shoe_01",   "ToyBlock_01",
                                  "Duck_01", "Teddy_01",  "Apple_01", "Remote_01", "Book_02"};

// Where the thrower stands (1 m up) and which way the throws fan out.
struct Spot {
  Vec3 at;
  float yaw;  // degrees about Y of the middle of the fan
};
const Spot kSpots[] = {
    {{-10.0f, 1.0f, 0.0f}, 90.0f},    // the hall's west end, throwing along it
    {{10.0f, 1.0f, 0.0f}, -90.0f},    // its east end
    {{0.0f, 1.0f, -19.0f}, 0.0f},     // the garden south of the house, toward its wall
    {{-22.0f, 1.0f, 16.0f}, 135.0f},  // the garden's north-west, toward the house's corner
};

struct Case {
  int agents;
  int props;
};

struct Figures {
  double throwMean = 0, throwP99 = 0, restMean = 0, restP99 = 0;
  int awakeAtCheck = 0, awakeAtRest = 0;
};

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
double p99(std::vector<double> v) {
  if (v.empty()) return 0;
  size_t k = std::min(v.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(v.size())));
  std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
  return v[k];
}
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double timedTick() {
  auto t0 = std::chrono::steady_clock::now();
  World::get().tick(kFrame);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
}
// The two timed phases apart, so a profiler can collect each alone
// (callgrind --toggle-collect='*throwingTick*' or '*restingTick*').
[[gnu::noinline, gnu::noipa]] double throwingTick() { return timedTick(); }
[[gnu::noinline, gnu::noipa]] double restingTick() { return timedTick(); }

int awake(const std::vector<Ref<Rigidbody>>& bodies) {
  int n = 0;
  for (const Ref<Rigidbody>& rb : bodies)
    if (rb && !rb->IsSleeping()) ++n;
  return n;
}

// One case on a fresh scene. False with a message when the scene lacks a part.
bool runCase(const Case& c, Figures* out, std::string* error) {
  World::get().reset();
  Random::initState(1);
  std::string which;
  grandpa_test::SceneParts parts;
  std::string missing;
  if (!grandpa_test::loadGameScene(&which, error)) return false;
  if (!parts.find(&missing)) {
    *error = "the scene has no " + missing;
    return false;
  }
  // The baby out of everyone's way, so nobody gets angry and ends the game.
  parts.baby->setPosition({26.0f, 0.6f, -20.0f});
  std::vector<GameObject*> templates;
  for (const char* name : kTemplates)
    if (GameObject* t = GameObject::Find(name)) templates.push_back(t);
  if (templates.empty()) {
    *error = "the scene has none of the props thrown here (" + which + ")";
    return false;
  }
  // More GrandPas: copies of the one there is, each starting at a waypoint of
  // its own so they spread through the house.
  const auto& rooms = parts.grandpa->allLocations;
  for (int i = 1; i < c.agents; ++i) {
    Vec3 at = parts.grandpaObject->transform()->position();
    if (!rooms.empty()) {
      const auto& room = rooms[static_cast<size_t>(i) % rooms.size()];
      if (!room.empty() && room[static_cast<size_t>(i / 4) % room.size()])
        at = room[static_cast<size_t>(i / 4) % room.size()]->position();
    }
    Instantiate(parts.grandpaObject, at, Quat::identity());
  }
  for (int i = 0; i < kSettleFrames; ++i) World::get().tick(kFrame);

  std::vector<Ref<Rigidbody>> thrown;
  std::vector<double> throwing, rest;
  const int throwEvery = std::max(1, static_cast<int>(std::lround(1.0f / (kThrowsPerSecond * kFrame))));
  for (int frame = 0; static_cast<int>(thrown.size()) < c.props; ++frame) {
    if (frame % throwEvery == 0) {
      const int i = static_cast<int>(thrown.size());
      const Spot& s = kSpots[i % std::size(kSpots)];
      // A fixed fan: -40..40 degrees about the spot's yaw, 5..9 m/s, 2..4 m/s up.
      const float f = std::fmod(static_cast<float>(i) * 0.6180339887f, 1.0f);
      const float yaw = (s.yaw + (f - 0.5f) * 80.0f) * kDeg2Rad;
      const float speed = 5.0f + 4.0f * std::fmod(f * 7.0f, 1.0f);
      const float up = 2.0f + 2.0f * std::fmod(f * 13.0f, 1.0f);
      GameObject* go = Instantiate(templates[static_cast<size_t>(i) % templates.size()], s.at,
                                   Quat::euler(0, static_cast<float>(i * 37 % 360), 0));
      auto* rb = go->GetComponent<Rigidbody>();
      if (!rb) {
        *error = "a thrown prop has no Rigidbody";
        return false;
      }
      rb->setVelocity({std::sin(yaw) * speed, up, std::cos(yaw) * speed});
      if (auto* t = go->GetComponent<game::ThrowableObject>()) t->thrownByPlayer = false;
      thrown.push_back(rb);
    }
    throwing.push_back(throwingTick());
  }
  const int checkFrames = static_cast<int>(std::lround(kAwakeCheck / kFrame));
  const int restFrom = static_cast<int>(std::lround(kRestFrom / kFrame));
  const int restFor = static_cast<int>(std::lround(kRestFor / kFrame));
  for (int frame = 0; frame < restFrom + restFor; ++frame) {
    if (frame == checkFrames) out->awakeAtCheck = awake(thrown);
    if (frame == restFrom) out->awakeAtRest = awake(thrown);
    if (frame >= restFrom) {
      rest.push_back(restingTick());
    } else {
      timedTick();
    }
  }
  out->throwMean = mean(throwing);
  out->throwP99 = p99(throwing);
  out->restMean = mean(rest);
  out->restP99 = p99(rest);
  return true;
}

// Median of each figure over the rounds.
Figures medianOf(const std::vector<Figures>& runs) {
  auto pick = [&](auto field) {
    std::vector<double> v;
    for (const Figures& f : runs) v.push_back(static_cast<double>(f.*field));
    return median(v);
  };
  Figures m;
  m.throwMean = pick(&Figures::throwMean);
  m.throwP99 = pick(&Figures::throwP99);
  m.restMean = pick(&Figures::restMean);
  m.restP99 = pick(&Figures::restP99);
  m.awakeAtCheck = static_cast<int>(pick(&Figures::awakeAtCheck));
  m.awakeAtRest = static_cast<int>(pick(&Figures::awakeAtRest));
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 3;
  bool quick = false;
  std::vector<Case> only;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (!std::strcmp(argv[i], "--only") && i + 2 < argc) {
      only.push_back({std::max(1, std::atoi(argv[i + 1])), std::max(0, std::atoi(argv[i + 2]))});
      i += 2;
    } else if (!std::strcmp(argv[i], "--quick")) {
      quick = true;
      rounds = 1;
    } else {
      std::fprintf(stderr, "usage: %s [--rounds N] [--quick] [--only AGENTS PROPS]\n", argv[0]);
      return 2;
    }
  }
  Log::setQuiet(true);
  grandpa_test::registerEverything();

  std::vector<Case> cases = {{1, 0}, {1, 50}, {1, 200}, {1, 800}, {5, 50}, {20, 50}};
  if (quick) cases = {{1, 0}, {1, 50}, {1, 200}, {5, 50}};
  if (!only.empty()) cases = only;
  std::vector<std::vector<Figures>> runs(cases.size());
  for (int r = 0; r < rounds; ++r) {
    for (size_t k = 0; k < cases.size(); ++k) {
      Figures f;
      std::string error;
      if (!runCase(cases[k], &f, &error)) {
        std::fprintf(stderr, "scaling_bench: %s\n", error.c_str());
        return 1;
      }
      runs[k].push_back(f);
      std::fprintf(stderr, "round %d: %d agents, %d props: throwing %.1f us, at rest %.1f us, awake %d/%d\n",
                   r + 1, cases[k].agents, cases[k].props, f.throwMean, f.restMean, f.awakeAtCheck,
                   f.awakeAtRest);
    }
  }

  std::vector<Figures> med;
  for (const auto& r : runs) med.push_back(medianOf(r));
  std::printf("scaling_bench: game scene headless, 1/60 s frames, %.0f throws/s, median of %d round(s)\n",
              static_cast<double>(kThrowsPerSecond), rounds);
  std::printf("%7s %6s | %12s %11s | %12s %11s | %9s %9s\n", "agents", "props", "throwing us", "p99 us",
              "at rest us", "p99 us", "awake@3s", "awake@5s");
  for (size_t k = 0; k < cases.size(); ++k) {
    const Figures& f = med[k];
    std::printf("%7d %6d | %12.1f %11.1f | %12.1f %11.1f | %9d %9d\n", cases[k].agents, cases[k].props,
                f.throwMean, f.throwP99, f.restMean, f.restP99, f.awakeAtCheck, f.awakeAtRest);
  }

  if (!only.empty()) return 0;
  // Growth: what one more prop (agent) costs at the largest count over what
  // it costs at the smallest, from the 1-agent, 0-prop case (the 1-agent,
  // 50-prop case for agents). At most 1: linear or better.
  auto find = [&](int agents, int props) -> const Figures* {
    for (size_t k = 0; k < cases.size(); ++k)
      if (cases[k].agents == agents && cases[k].props == props) return &med[k];
    return nullptr;
  };
  auto growth = [](const char* what, double base, double small, double large, double nSmall, double nLarge) {
    const double perSmall = (small - base) / nSmall, perLarge = (large - base) / nLarge;
    std::printf("  %-26s %8.2f us each at the smallest, %8.2f at the largest: growth %.2f (aim <= 1)\n", what,
                perSmall, perLarge, perSmall > 0 ? perLarge / perSmall : 0.0);
  };
  const Figures* base = find(1, 0);
  const Figures* p50 = find(1, 50);
  const Figures* pLarge = find(1, quick ? 200 : 800);
  const Figures* aLarge = find(quick ? 5 : 20, 50);
  const double nLarge = quick ? 200 : 800, agentsLarge = quick ? 5 : 20;
  std::printf("growth:\n");
  if (base && p50 && pLarge) {
    // No props, no throwing: the scene's own frame is the base of both.
    growth("prop while throwing", base->restMean, p50->throwMean, pLarge->throwMean, 50, nLarge);
    growth("prop at rest", base->restMean, p50->restMean, pLarge->restMean, 50, nLarge);
  }
  if (p50 && aLarge) {
    const Figures* a5 = find(5, 50);
    if (a5 && !quick) {
      growth("agent while throwing", p50->throwMean, a5->throwMean, aLarge->throwMean, 4, agentsLarge - 1);
      growth("agent at rest", p50->restMean, a5->restMean, aLarge->restMean, 4, agentsLarge - 1);
    } else {
      std::printf("  agent at rest: %.1f us with 1, %.1f us with %d\n", p50->restMean, aLarge->restMean,
                  static_cast<int>(agentsLarge));
    }
  }
  return 0;
}
