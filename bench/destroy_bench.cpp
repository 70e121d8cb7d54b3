// What destroying costs as a world grows: it should be linear, so the cost
// per object stays flat from 10k to 300k objects.
//
// For each N (10 000, 100 000, 300 000 by default), in a fresh world:
//   create    - N root objects, each with a behaviour that counts its
//               Updates and a plain component with a field (with
//               --colliders, a static box collider too, so each also sits in
//               the physics world), then one tick so every Start has run;
//   destroy   - Destroy on every one of them, and the one tick that removes
//               them all at its end;
//   load      - a generated scene file of N such roots loaded as the game
//               does (parse, build the templates, copy them in, drop the
//               templates), replacing an empty scene; read with the size
//               limits for generated input, as 300 000 roots are past those
//               of a file from outside;
//   unload    - an empty scene replacing it.
// Prints microseconds per object for each step and N, then the growth ratio
// of each step (per-object cost at the largest N / at the smallest): about 1
// is linear, about largest/smallest (30) is quadratic.
//
//   build/release/bench/destroy_bench [--colliders] [N ...]

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
int64_t gUpdates = 0;

struct Ticker : Behaviour {
  int step = 1;
  void Update() override { gUpdates += step; }
};

struct Label : Component {
  std::string text;
};

bool gColliders = false;

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

void freshWorld() {
  World::get().reset();
  SceneManager::reset();
  PhysicsSystem::reset();
}

void writeScene(const std::filesystem::path& file, int n) {
  std::ofstream out(file, std::ios::binary);
  out << R"({"name": "Many", "objects": [)";
  for (int i = 0; i < n; ++i) {
    out << (i ? "," : "") << R"({"name": "Box)" << i << R"(", "transform": {"position": [)" << (i % 100) * 2
        << ", 0, " << (i / 100) * 2
        << R"(]}, "components": [{"type": "Ticker", "step": 1}, {"type": "Label", "text": "box"})"
        << (gColliders ? R"(, {"type": "BoxCollider"})" : "") << "]}";
  }
  out << "]}\n";
}

struct Row {
  int n = 0;
  double create = 0, destroy = 0, load = 0, unload = 0;  // microseconds per object
};

Row measure(int n, const std::filesystem::path& dir) {
  Row row;
  row.n = n;
  const double perObject = 1e6 / n;

  freshWorld();
  gUpdates = 0;
  auto t = Clock::now();
  std::vector<GameObject*> made;
  made.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    GameObject* g = World::get().createObject("Box" + std::to_string(i));
    g->transform()->localPosition = Vec3(static_cast<float>(i % 100) * 2, 0, static_cast<float>(i / 100) * 2);
    g->AddComponent<Ticker>();
    g->AddComponent<Label>()->text = "box";
    if (gColliders) g->AddComponent<BoxCollider>();
    made.push_back(g);
  }
  World::get().tick(kFrame);
  row.create = secondsSince(t) * perObject;
  if (gUpdates != n) {
    std::fprintf(stderr, "create: %lld updates (wanted %d)\n", static_cast<long long>(gUpdates), n);
    std::exit(1);
  }

  t = Clock::now();
  for (GameObject* g : made) Destroy(g);
  World::get().tick(kFrame);
  row.destroy = secondsSince(t) * perObject;
  if (World::get().liveObjectCount() != 0 || PhysicsSystem::instance().colliderCount() != 0) {
    std::fprintf(stderr, "destroy: %zu objects and %zu colliders left\n", World::get().liveObjectCount(),
                 PhysicsSystem::instance().colliderCount());
    std::exit(1);
  }

  freshWorld();
  writeScene(dir / "scenes/many.json", n);
  std::ofstream(dir / "scenes/empty.json") << R"({"name": "Empty", "objects": []})";
  SceneManager::setBuildTable(
      {BuildEntry{0, "Empty", "scenes/empty.json", {}}, BuildEntry{1, "Many", "scenes/many.json", {}}});
  std::string why;
  if (!SceneManager::loadNow(0, &why)) {
    std::fprintf(stderr, "empty scene refused: %s\n", why.c_str());
    std::exit(1);
  }
  t = Clock::now();
  if (!SceneManager::loadNow(1, &why)) {
    std::fprintf(stderr, "generated scene refused: %s\n", why.c_str());
    std::exit(1);
  }
  row.load = secondsSince(t) * perObject;
  if (World::get().liveObjectCount() != static_cast<size_t>(n)) {
    std::fprintf(stderr, "load: %zu objects (wanted %d)\n", World::get().liveObjectCount(), n);
    std::exit(1);
  }
  t = Clock::now();
  SceneManager::loadNow(0, &why);
  row.unload = secondsSince(t) * perObject;
  freshWorld();
  return row;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--colliders") {
      gColliders = true;
      continue;
    }
    int n = std::atoi(argv[i]);
    if (n <= 0) {
      std::fprintf(stderr, "usage: destroy_bench [--colliders] [N ...] (object counts > 0)\n");
      return 2;
    }
    sizes.push_back(n);
  }
  if (sizes.empty()) sizes = {10'000, 100'000, 300'000};

  Log::setQuiet(true);
  registerPhysicsComponents();
  registry().add<Ticker>("Ticker").field("step", &Ticker::step);
  registry().add<Label>("Label").field("text", &Label::text);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("nh_destroy_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "scenes");
  data::setAssetRoot(dir.string());
  // The scene file is this program's own, and at 300 000 roots it is past
  // what the game lets a file from outside be (16 MiB, 4 million values):
  // the same read, parse and build as the game's loader, with the limits
  // made for generated input.
  data::registerCoreCodecs();
  JsonLimits generated;
  generated.maxBytes = size_t{1} << 30;
  generated.maxEntries = 64'000'000;
  generated.maxValues = 256'000'000;
  SceneManager::setPreparer([generated](const BuildEntry& e, std::string* error) {
    std::vector<data::LoadError> errors;
    auto p = data::prepareGeneratedSceneFile(e.path, generated, &errors);
    if (!p && error)
      for (const data::LoadError& le : errors) *error += (error->empty() ? "" : "\n") + le.text();
    return p;
  });

  std::vector<Row> rows;
  std::printf("each object: a behaviour and a plain component%s\n", gColliders ? " and a box collider" : "");
  std::printf("%10s %12s %12s %12s %12s   (microseconds per object)\n", "objects", "create", "destroy",
              "load", "unload");
  for (int n : sizes) {
    rows.push_back(measure(n, dir));
    const Row& r = rows.back();
    std::printf("%10d %12.3f %12.3f %12.3f %12.3f\n", r.n, r.create, r.destroy, r.load, r.unload);
    std::fflush(stdout);
  }
  if (rows.size() > 1) {
    const Row& a = rows.front();
    const Row& b = rows.back();
    std::printf(
        "growth %d -> %d: create %.2f, destroy %.2f, load %.2f, unload %.2f (1 is linear, %.0f quadratic)\n",
        a.n, b.n, b.create / a.create, b.destroy / a.destroy, b.load / a.load, b.unload / a.unload,
        static_cast<double>(b.n) / a.n);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
