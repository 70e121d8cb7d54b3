// The reference scene twice in one process, to show what the engine's
// physics layer adds on top of Bullet: the scene of the shared layout file
// (60 static boxes, 40 dynamic bodies of 1 kg, a kinematic capsule circling
// on the ground floor) built
//   engine - from GameObjects with colliders and Rigidbodies, the capsule
//            moved by a behaviour's Rigidbody::MovePosition, stepped by
//            World::get().tick(1/60) (one fixed step of 1/60 s a frame);
//   bare   - with direct Bullet calls and exactly what the engine hands
//            Bullet: the same shapes (sizes clamped the same way), masses,
//            inertia, damping (the engine's own 1/s form, applied before the
//            step), gravity (half before and half after the step in free
//            flight, so a throw follows the exact parabola), friction and
//            restitution (Bullet's defaults, which the engine keeps), sleep
//            thresholds (read from PhysicsWorld::tuning()), CCD from each
//            body's size, the default solver and its iterations, the dbvt
//            broadphase without forced bounds updates, the pair filter
//            that drops static-static pairs, and deep sleep with the
//            manifold points a sleeper's new pairs get back when it wakes.
// What the bare twin leaves out is the engine's own work: components,
// transforms, the push before and the write-back after each step, the
// pre-step velocity record and the contact events.
//
// Each run steps one freshly built scene for 600 frames (--frames N); the
// runs alternate between the two, engine first in odd rounds and bare first
// in even ones, for --rounds R rounds (default 6). Every frame both sides
// record broadphase pairs, contact manifolds and awake bodies; the bench
// fails (exit 1) unless those are equal in every frame of every round: the
// two do the same work or the ratio means nothing. It prints the counts every
// 60 frames (--per-frame: every frame), the frame times of both (mean,
// median, p99, the mean of the first 120 frames, in microseconds) and
// "engine/bare ratio (mean): X" against the aim of 1.10.
//
//   build/release/bench/physics_twin_bench [layout.txt] [--frames N] [--rounds R] [--per-frame]
//   taskset -c 3 build/release/bench/physics_twin_bench    # pinned: both sides on one CPU
//   valgrind --tool=callgrind build/release/bench/physics_twin_bench --only engine --rounds 1
//
// The layout defaults to /work/shared/peers/layout.txt (NH_PEER_LAYOUT or
// the first argument override it).

#include <btBulletDynamicsCommon.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/twin_bare.h"
#include "bench/twin_scene.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

using namespace engine;
namespace {
using namespace twin;

class Circler : public Behaviour {
 public:
  const Layout* layout = nullptr;
  Rigidbody* body = nullptr;
  int step = 0;
  void FixedUpdate() override { body->MovePosition(capsuleAt(*layout, ++step)); }
};

struct EngineScene {
  std::vector<Rigidbody*> drops;

  explicit EngineScene(const Layout& l) {
    World::get().reset();
    PhysicsSystem::reset();
    Time::fixedDeltaTime = kDt;
    int i = 0;
    for (const Layout::Box& b : l.boxes) {
      GameObject* go = GameObject::Create("Static" + std::to_string(i++));
      go->SetActive(false);
      go->transform()->setPosition(b.position);
      go->transform()->setRotation(Quat::euler(b.tiltDeg, 0, 0));
      go->AddComponent<BoxCollider>()->size = b.size;
      go->SetActive(true);
    }
    i = 0;
    for (const Layout::Drop& d : l.drops) {
      GameObject* go = GameObject::Create("Drop" + std::to_string(i++));
      go->SetActive(false);
      go->transform()->setPosition(d.position);
      drops.push_back(go->AddComponent<Rigidbody>());
      if (d.sphere) {
        go->AddComponent<SphereCollider>()->radius = kBallRadius;
      } else {
        go->AddComponent<BoxCollider>()->size = {kBoxSize, kBoxSize, kBoxSize};
      }
      go->SetActive(true);
    }
    GameObject* go = GameObject::Create("Capsule");
    go->SetActive(false);
    go->transform()->setPosition(capsuleAt(l, 0));
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->radius = kCapsuleRadius;
    capsule->height = kCapsuleHeight;
    auto* circler = go->AddComponent<Circler>();
    circler->layout = &l;
    circler->body = body;
    go->SetActive(true);
  }
  ~EngineScene() {
    World::get().reset();
    PhysicsSystem::reset();
  }
  static void frame() { World::get().tick(kDt); }
  static Counts counts() {
    const physics::PhysicsWorld::Counters c = PhysicsSystem::instance().world().counters();
    return {c.broadphasePairs, c.manifolds, c.awakeBodies};
  }
  int onUpperFloor() const {
    return static_cast<int>(std::count_if(
        drops.begin(), drops.end(), [](Rigidbody* rb) { return rb->transform()->position().y > 3.0f; }));
  }
};

// --- timing -------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

struct Run {
  std::vector<double> us;  // per frame
  std::vector<Counts> counts;
  int upper = 0;  // dropped bodies on the upper floor at the end
};

template <class Scene>
Run runFrames(Scene& scene, int frames) {
  Run r;
  r.us.reserve(static_cast<size_t>(frames));
  r.counts.reserve(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    const auto t0 = Clock::now();
    scene.frame();
    const auto t1 = Clock::now();
    r.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    r.counts.push_back(scene.counts());
  }
  r.upper = scene.onUpperFloor();
  return r;
}

Run runEngine(const Layout& l, int frames) {
  EngineScene scene(l);
  return runFrames(scene, frames);
}

Run runBare(const Layout& l, int frames, Vec3 gravity, float angularDrag) {
  twin::BareTwin bare(l, gravity, angularDrag);
  return runFrames(bare, frames);
}

struct Stats {
  double mean = 0, median = 0, p99 = 0, first120 = 0;
};

Stats statsOf(const std::vector<Run>& runs) {
  std::vector<double> all;
  double first = 0;
  size_t firstCount = 0;
  for (const Run& r : runs) {
    all.insert(all.end(), r.us.begin(), r.us.end());
    for (size_t i = 0; i < std::min<size_t>(120, r.us.size()); ++i, ++firstCount) first += r.us[i];
  }
  Stats s;
  if (all.empty()) return s;
  s.mean = std::accumulate(all.begin(), all.end(), 0.0) / static_cast<double>(all.size());
  std::sort(all.begin(), all.end());
  s.median = all[all.size() / 2];
  s.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  s.first120 = firstCount ? first / static_cast<double>(firstCount) : 0;
  return s;
}

double meanOf(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

std::string loadNote() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : -1;
  return "load average " + (one.empty() ? std::string("?") : one) + ", " + std::to_string(cpus) +
         " CPU(s) allowed" + (cpus == 1 ? " (pinned)" : " (not pinned: run under taskset -c N)");
}

}  // namespace

int main(int argc, char** argv) {
  std::string path =
      std::getenv("NH_PEER_LAYOUT") ? std::getenv("NH_PEER_LAYOUT") : "/work/shared/peers/layout.txt";
  int frames = 600, rounds = 6;
  bool perFrame = false;
  std::string only;  // "engine" or "bare": one side alone, for a profiler (no ratio)
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int* out) {
      if (i + 1 >= argc || (*out = std::atoi(argv[++i])) <= 0) {
        std::fprintf(stderr, "%s needs a positive number\n", a.c_str());
        std::exit(2);
      }
    };
    if (a == "--frames") {
      number(&frames);
    } else if (a == "--rounds") {
      number(&rounds);
    } else if (a == "--per-frame") {
      perFrame = true;
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (!a.empty() && a[0] != '-') {
      path = a;
    } else {
      std::fprintf(stderr,
                   "usage: %s [layout.txt] [--frames N] [--rounds R] [--per-frame] [--only engine|bare]\n",
                   argv[0]);
      return 2;
    }
  }
  Layout layout;
  std::string error;
  if (!readLayout(path, &layout, &error)) {
    std::fprintf(stderr, "physics_twin_bench: %s\n", error.c_str());
    return 2;
  }
  Log::setQuiet(true);
  registerPhysicsComponents();
  Rigidbody defaults;  // the engine's default body settings, which the scene keeps
  const Vec3 gravity = PhysicsSystem::instance().world().gravity();
  const float angularDrag = defaults.angularDrag;
  if (defaults.drag != 0) {
    std::fprintf(stderr, "physics_twin_bench: the twin has no linear damping but Rigidbody's default is %g\n",
                 defaults.drag.get());
    return 1;
  }

  std::printf(
      "physics twin: %s, %zu static boxes, %zu dynamic bodies, 1 kinematic capsule, %d frames of 1/60 s, "
      "%d rounds; %s\n",
      path.c_str(), layout.boxes.size(), layout.drops.size(), frames, rounds, loadNote().c_str());
  if (only == "engine" || only == "bare") {
    // One side alone under a profiler: no alternation, no comparison.
    Stats s = statsOf(std::vector<Run>{only == "engine" ? runEngine(layout, frames)
                                                        : runBare(layout, frames, gravity, angularDrag)});
    for (int round = 1; round < rounds; ++round)
      s = statsOf(std::vector<Run>{only == "engine" ? runEngine(layout, frames)
                                                    : runBare(layout, frames, gravity, angularDrag)});
    std::printf("%s alone: mean %.2f us, median %.2f us (last round)\n", only.c_str(), s.mean, s.median);
    return 0;
  }
  if (!only.empty()) {
    std::fprintf(stderr, "--only takes engine or bare\n");
    return 2;
  }
  std::vector<Run> engineRuns, bareRuns;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      engineRuns.push_back(runEngine(layout, frames));
      bareRuns.push_back(runBare(layout, frames, gravity, angularDrag));
    } else {
      bareRuns.push_back(runBare(layout, frames, gravity, angularDrag));
      engineRuns.push_back(runEngine(layout, frames));
    }
    const Run& e = engineRuns.back();
    const Run& b = bareRuns.back();
    for (int f = 0; f < frames; ++f) {
      const Counts& ce = e.counts[static_cast<size_t>(f)];
      const Counts& cb = b.counts[static_cast<size_t>(f)];
      if (ce != cb) {
        std::printf(
            "MISMATCH round %d frame %d: engine pairs %d manifolds %d awake %d, bare pairs %d manifolds %d "
            "awake %d; the twin no longer does the engine's work\n",
            round + 1, f, ce.pairs, ce.manifolds, ce.awake, cb.pairs, cb.manifolds, cb.awake);
        return 1;
      }
      if (round == 0 && (perFrame || f % 60 == 0 || f == frames - 1))
        std::printf("frame %3d  pairs %3d  manifolds %3d  awake %2d  (both)\n", f, ce.pairs, ce.manifolds,
                    ce.awake);
    }
    std::printf(
        "round %d: engine %.2f us/frame, bare %.2f us/frame, ratio %.3f; on the upper floor: engine %d, bare "
        "%d\n",
        round + 1, meanOf(e.us), meanOf(b.us), meanOf(e.us) / meanOf(b.us), e.upper, b.upper);
  }
  const Stats se = statsOf(engineRuns), sb = statsOf(bareRuns);
  std::printf("%-7s %10s %10s %10s %14s\n", "us", "mean", "median", "p99", "first 120");
  std::printf("%-7s %10.2f %10.2f %10.2f %14.2f\n", "engine", se.mean, se.median, se.p99, se.first120);
  std::printf("%-7s %10.2f %10.2f %10.2f %14.2f\n", "bare", sb.mean, sb.median, sb.p99, sb.first120);
  const double ratio = se.mean / sb.mean;
  std::printf("engine/bare ratio (mean): %.3f (median %.3f, first 120 %.3f); aim <= %.2f: %s\n", ratio,
              se.median / sb.median, se.first120 / sb.first120, kAim, ratio <= kAim ? "met" : "NOT met");
  return 0;
}
