// The engine's own cost of a frame, without physics, navigation or
// animation: walking the behaviours (FixedUpdate, Update, LateUpdate) and
// resuming the routines, in one World tick of 1/60 s per iteration.
//
// Cases, each in a fresh world:
//   Empty                 - nothing alive: the fixed cost of a tick;
//   Behaviours/10000      - that many behaviours whose Update bumps a counter;
//   Routines/1000/0       - that many routines looping on NextFrame (each
//                           resumes every frame, the worst case);
//   Routines/1000/1       - looping on Seconds(0.1), started staggered so
//                           about a sixth of them resume in any one frame;
//   Both/10000/1000       - the behaviours and the NextFrame routines together.
// Besides the time per iteration (one frame), `per_behaviour` and
// `per_routine` are the frame time divided by that many, in seconds.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// The counters live outside the objects so a case can check, off the clock,
// that the work it timed was really done.
int64_t gUpdates = 0;
int64_t gResumes = 0;

class Counter : public Behaviour {
 public:
  void Update() override { ++gUpdates; }
};

// Its Update is the default no-op: in the routine cases only the scheduler
// and the behaviour walk itself are measured.
class Looper : public Behaviour {
 public:
  Routine EveryFrame() {
    for (;;) {
      co_await NextFrame();
      ++gResumes;
    }
  }
  Routine Every(float firstWait, float period) {
    co_await Seconds(firstWait);
    for (;;) {
      ++gResumes;
      co_await Seconds(period);
    }
  }
};

void freshWorld() {
  Log::setQuiet(true);
  World::get().reset();
  gUpdates = 0;
  gResumes = 0;
}

void addCounters(int n) {
  for (int i = 0; i < n; ++i) GameObject::Create("Counter" + std::to_string(i))->AddComponent<Counter>();
}

// waitKind 0: NextFrame; 1: Seconds(0.1), first waits spread over one period.
void addRoutines(int n, int waitKind) {
  constexpr float kPeriod = 0.1f;
  for (int i = 0; i < n; ++i) {
    auto* looper = GameObject::Create("Looper" + std::to_string(i))->AddComponent<Looper>();
    if (waitKind == 0) {
      looper->StartRoutine(looper->EveryFrame());
    } else {
      looper->StartRoutine(looper->Every(kPeriod * static_cast<float>(i) / static_cast<float>(n), kPeriod));
    }
  }
}

// Runs the Starts and the first wait of every routine off the clock.
void settle() {
  for (int i = 0; i < 10; ++i) World::get().tick(kFrame);
  gUpdates = 0;
  gResumes = 0;
}

void perItem(benchmark::State& state, const char* name, int n) {
  if (n <= 0) return;
  state.counters[name] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void timeFrames(benchmark::State& state) {
  for (auto _ : state) World::get().tick(kFrame);
}

void BM_Empty(benchmark::State& state) {
  freshWorld();
  settle();
  timeFrames(state);
}

void BM_Behaviours(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  freshWorld();
  addCounters(n);
  settle();
  timeFrames(state);
  if (gUpdates != static_cast<int64_t>(state.iterations()) * n) {
    state.SkipWithError("not every Update ran once a frame");
  }
  perItem(state, "per_behaviour", n);
  World::get().reset();
}

void BM_Routines(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int waitKind = static_cast<int>(state.range(1));
  freshWorld();
  addRoutines(n, waitKind);
  settle();
  timeFrames(state);
  if (gResumes == 0 || (waitKind == 0 && gResumes != static_cast<int64_t>(state.iterations()) * n)) {
    state.SkipWithError("the routines did not resume as expected");
  }
  state.counters["resumes_per_frame"] =
      static_cast<double>(gResumes) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  perItem(state, "per_routine", n);
  World::get().reset();
}

void BM_Both(benchmark::State& state) {
  const int behaviours = static_cast<int>(state.range(0));
  const int routines = static_cast<int>(state.range(1));
  freshWorld();
  addCounters(behaviours);
  addRoutines(routines, 0);
  settle();
  timeFrames(state);
  const auto frames = static_cast<int64_t>(state.iterations());
  if (gUpdates != frames * behaviours || gResumes != frames * routines) {
    state.SkipWithError("updates or resumes went missing");
  }
  // Per behaviour here counts every behaviour the world walks, the
  // routines' owners included.
  perItem(state, "per_behaviour", behaviours + routines);
  World::get().reset();
}

BENCHMARK(BM_Empty);
BENCHMARK(BM_Behaviours)->Arg(10000);
BENCHMARK(BM_Routines)->Args({1000, 0})->Args({1000, 1});
BENCHMARK(BM_Both)->Args({10000, 1000});

}  // namespace

BENCHMARK_MAIN();
