// The cost of one game frame, headless, against the reference peer.
//
// The game side times one World tick of 1/60 s of the game scene (every
// behaviour, the physics steps, GrandPa's agent and every state machine; no
// drawing). The scene is assets/scenes/game.json when it holds the house,
// else the whole-game stand-in the GrandPa tests use. Between frames, off the
// clock, the baby is put down now at chasing distance and now far away, so
// that GrandPa alternates between chasing and wandering; a fail panel
// restarts the scene.
//
// The peer side is the Godot reference scene run headless
// (/work/shared/peers/run.sh headless), whose RESULT line gives its mean
// frame. Both run pinned to the same CPU, in turns (game, peer, game, ...),
// so that the machine's load falls on both alike.
//
// Every operator new in the process is counted; the count that matters is
// the one inside the ticks of steady-state frames (not the frames just after
// a scene load, which build the scene).
//
// Usage: game_frame_bench [--rounds N] [--frames N] [--cpu N] [--no-peer]
//                         [--peer PATH] [--alloc-trace N]
// Prints one line per round and side, then the figures it is judged by:
//   ratio game/peer of the mean frame (aim <= 0.75),
//   game p99 against 3 x its mean, and the steady-state allocations (aim 0).

#include <execinfo.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "tests/game/grandpa/game_scene.h"

// ---- counting allocator -------------------------------------------------
// Relaxed atomics: the count is read only on the bench's own thread, but a
// library thread may allocate too and must not race.

namespace {
std::atomic<unsigned long long> gAllocations{0};
// --alloc-trace N: the stacks of the first N steady-state allocations go to
// stderr (addresses; feed them to addr2line -Cfe game_frame_bench).
int gTraceLeft = 0;
bool gTracing = false;  // inside a steady-state tick
bool gInTrace = false;  // backtrace() may allocate itself

void traceAllocation() {
  if (!gTracing || gTraceLeft <= 0 || gInTrace) return;
  gInTrace = true;
  --gTraceLeft;
  void* frames[24];
  int n = backtrace(frames, 24);
  static const char kHeader[] = "--- allocation\n";
  if (write(2, kHeader, sizeof kHeader - 1) < 0) n = 0;
  backtrace_symbols_fd(frames, n, 2);
  gInTrace = false;
}

void* countedAlloc(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  traceAllocation();
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* countedAlignedAlloc(std::size_t size, std::align_val_t align) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  traceAllocation();
  std::size_t a = static_cast<std::size_t>(align);
  if (size == 0) size = 1;
  size = (size + a - 1) / a * a;
  if (void* p = std::aligned_alloc(a, size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return countedAlloc(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new(std::size_t size, std::align_val_t align) { return countedAlignedAlloc(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return countedAlignedAlloc(size, align); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Frames after a scene (re)load that build paths, settle bodies and warm
// pools: not steady state, so their allocations are reported apart.
constexpr int kSettleFrames = 120;

struct Options {
  int rounds = 5;
  int frames = 600;  // per round; the peer runs as many
  int cpu = 2;
  bool peer = true;
  std::string peerScript = "/work/shared/peers/run.sh";
};

struct Game {
  grandpa_test::SceneParts parts;
  std::string which;
  bool ok = false;
  int frame = 0;      // frames driven so far (the baby's schedule)
  int sinceLoad = 0;  // timed frames since the last scene (re)load
  int restarts = 0;
};

bool loadGame(Game& g) {
  Log::setQuiet(true);
  grandpa_test::registerEverything();
  World::get().reset();
  Random::initState(1);
  std::string error, missing;
  g.ok = grandpa_test::loadGameScene(&g.which, &error) && g.parts.find(&missing);
  if (!g.ok) {
    g.which = "no scene: " + error + missing;
    return false;
  }
  for (int i = 0; i < kSettleFrames; ++i) World::get().tick(kFrame);  // settle bodies, build paths
  return true;
}

// Between frames, off the clock: keeps GrandPa busy and the game going.
void drive(Game& g) {
  int frame = g.frame++;
  if (g.parts.failPanel && g.parts.failPanel->activeSelf()) {
    g.parts.gameManager->onclickRestart();
    World::get().tick(kFrame);
    std::string missing;
    g.parts.find(&missing);
    g.sinceLoad = 0;
    ++g.restarts;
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

struct Figures {
  double mean = 0, median = 0, p99 = 0, max = 0;
};

Figures figuresOf(std::vector<double> us) {
  Figures f;
  if (us.empty()) return f;
  f.mean = std::accumulate(us.begin(), us.end(), 0.0) / static_cast<double>(us.size());
  std::sort(us.begin(), us.end());
  f.median = us[us.size() / 2];
  f.p99 = us[std::min(us.size() - 1, static_cast<size_t>(0.99 * static_cast<double>(us.size())))];
  f.max = us.back();
  return f;
}

struct Allocations {
  unsigned long long steady = 0, settling = 0;
  int steadyFrames = 0, steadyFramesWithAlloc = 0, settlingFrames = 0;
  int firstFrameWithAlloc = -1;
};

// Which frames the slow ones are: those after a load, or steady ones.
struct Split {
  std::vector<double> steady, afterLoad;
};

void runGame(Game& g, int frames, std::vector<double>* us, Allocations* allocs, Split* split) {
  for (int i = 0; i < frames; ++i) {
    drive(g);
    bool steady = g.sinceLoad >= kSettleFrames;
    gTracing = steady;
    unsigned long long before = gAllocations.load(std::memory_order_relaxed);
    auto t0 = std::chrono::steady_clock::now();
    World::get().tick(kFrame);
    auto t1 = std::chrono::steady_clock::now();
    unsigned long long made = gAllocations.load(std::memory_order_relaxed) - before;
    gTracing = false;
    double took = std::chrono::duration<double, std::micro>(t1 - t0).count();
    us->push_back(took);
    (steady ? split->steady : split->afterLoad).push_back(took);
    if (!steady) {
      ++g.sinceLoad;
      allocs->settling += made;
      ++allocs->settlingFrames;
    } else {
      allocs->steady += made;
      ++allocs->steadyFrames;
      if (made) {
        ++allocs->steadyFramesWithAlloc;
        if (allocs->firstFrameWithAlloc < 0) allocs->firstFrameWithAlloc = g.frame;
      }
    }
  }
}

// One headless peer run; false when it printed no RESULT line.
bool runPeer(const Options& o, Figures* out) {
  std::string cmd = "PIN='taskset -c " + std::to_string(o.cpu) + "' " + o.peerScript + " headless " +
                    std::to_string(o.frames) + " 2>&1";
  FILE* pipe = popen(cmd.c_str(), "r");
  if (!pipe) return false;
  char line[4096];
  bool found = false;
  while (std::fgets(line, sizeof line, pipe)) {
    if (std::strncmp(line, "RESULT ", 7) != 0) continue;
    auto field = [&](const char* name) {
      const char* at = std::strstr(line, name);
      return at ? std::atof(at + std::strlen(name)) : -1.0;
    };
    out->mean = field(" frame_mean_us=");
    out->median = field(" frame_median_us=");
    out->p99 = field(" frame_p99_us=");
    out->max = field(" frame_max_us=");
    found = out->mean > 0;
  }
  pclose(pipe);
  return found;
}

bool parse(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&](int* v) {
      if (i + 1 >= argc) return false;
      *v = std::atoi(argv[++i]);
      return true;
    };
    if (a == "--rounds" && next(&o->rounds) && o->rounds > 0) continue;
    if (a == "--frames" && next(&o->frames) && o->frames > 0) continue;
    if (a == "--cpu" && next(&o->cpu) && o->cpu >= 0) continue;
    if (a == "--alloc-trace" && next(&gTraceLeft) && gTraceLeft >= 0) continue;
    if (a == "--no-peer") {
      o->peer = false;
      continue;
    }
    if (a == "--peer" && i + 1 < argc) {
      o->peerScript = argv[++i];
      continue;
    }
    std::fprintf(stderr,
                 "usage: game_frame_bench [--rounds N>0] [--frames N>0] [--cpu N>=0] [--no-peer] [--peer "
                 "run.sh] [--alloc-trace N]\n"
                 "  (bad or unknown argument: %s)\n",
                 a.c_str());
    return false;
  }
  return true;
}

double loadAverage() {
  double one = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf", &one) != 1) one = -1;
    std::fclose(f);
  }
  return one;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!parse(argc, argv, &o)) return 2;
  cpu_set_t set;
  CPU_ZERO(&set);
  CPU_SET(o.cpu, &set);
  if (sched_setaffinity(0, sizeof set, &set) != 0) {
    std::fprintf(stderr, "cannot pin to CPU %d; pick one with --cpu\n", o.cpu);
    return 2;
  }
  std::printf("pinned to CPU %d; load average %.2f on %ld cores\n", o.cpu, loadAverage(),
              static_cast<long>(std::thread::hardware_concurrency()));

  Game g;
  if (!loadGame(g)) {
    std::fprintf(stderr, "game_frame_bench: %s\n", g.which.c_str());
    return 1;
  }
  std::printf("game scene: %s, %zu live objects\n", g.which.c_str(), World::get().liveObjectCount());

  std::vector<double> gameUs, peerMeans, peerP99s;
  Allocations allocs;
  Split split;
  // The settling frames of the load are done: the first round starts in steady state.
  g.sinceLoad = kSettleFrames;
  for (int r = 0; r < o.rounds; ++r) {
    std::vector<double> round;
    runGame(g, o.frames, &round, &allocs, &split);
    Figures gf = figuresOf(round);
    std::printf("round %d game: mean %7.1f us  median %7.1f  p99 %7.1f  max %7.1f\n", r, gf.mean, gf.median,
                gf.p99, gf.max);
    gameUs.insert(gameUs.end(), round.begin(), round.end());
    if (!o.peer) continue;
    Figures pf;
    if (!runPeer(o, &pf)) {
      std::fprintf(stderr,
                   "the peer printed no RESULT line (%s headless); run it by hand to see why, "
                   "or pass --no-peer\n",
                   o.peerScript.c_str());
      return 1;
    }
    std::printf("round %d peer: mean %7.1f us  median %7.1f  p99 %7.1f  max %7.1f\n", r, pf.mean, pf.median,
                pf.p99, pf.max);
    peerMeans.push_back(pf.mean);
    peerP99s.push_back(pf.p99);
  }

  Figures gf = figuresOf(gameUs);
  std::printf(
      "\ngame frame (%s): %zu frames, mean %.1f us, median %.1f us, p99 %.1f us, max %.1f us, "
      "%d restarts\n",
      g.which.c_str(), gameUs.size(), gf.mean, gf.median, gf.p99, gf.max, g.restarts);
  std::printf("p99 %.1f us vs 3 x mean %.1f us: %s\n", gf.p99, 3 * gf.mean,
              gf.p99 <= 3 * gf.mean ? "met" : "NOT met");
  // Where the slow frames are (all of them count for the aim above).
  auto over = [&](const std::vector<double>& v) {
    return std::count_if(v.begin(), v.end(), [&](double t) { return t > 3 * gf.mean; });
  };
  Figures sf = figuresOf(split.steady), lf = figuresOf(split.afterLoad);
  std::printf(
      "  steady-state frames: %zu, mean %.1f us, p99 %.1f us, %ld over 3 x mean\n"
      "  frames after a load: %zu, mean %.1f us, p99 %.1f us, %ld over 3 x mean\n",
      split.steady.size(), sf.mean, sf.p99, static_cast<long>(over(split.steady)), split.afterLoad.size(),
      lf.mean, lf.p99, static_cast<long>(over(split.afterLoad)));
  std::printf(
      "allocations: %llu in %d steady-state frames (%d frames allocate, first at frame %d); "
      "%llu in %d frames after a load: %s\n",
      allocs.steady, allocs.steadyFrames, allocs.steadyFramesWithAlloc, allocs.firstFrameWithAlloc,
      allocs.settling, allocs.settlingFrames, allocs.steady == 0 ? "met" : "NOT met");
  if (!peerMeans.empty()) {
    double peerMean =
        std::accumulate(peerMeans.begin(), peerMeans.end(), 0.0) / static_cast<double>(peerMeans.size());
    std::vector<double> sorted = peerMeans;
    std::sort(sorted.begin(), sorted.end());
    std::printf("peer frame (godot headless): %zu runs, mean of means %.1f us, median of means %.1f us\n",
                peerMeans.size(), peerMean, sorted[sorted.size() / 2]);
    std::printf("ratio game/peer (mean frame): %.2f (aim <= 0.75: %s)\n", gf.mean / peerMean,
                gf.mean / peerMean <= 0.75 ? "met" : "NOT met");
  }
  std::printf("load average at the end %.2f\n", loadAverage());
  return 0;
}
