// Navigation on the benches' house (bench_house.h: two storeys joined by a
// flight of 15 stairs, walls with doors, furniture):
//   BM_NavMeshBuild   - NavMesh::build on the triangles the house's static
//                       colliders publish (World::staticGeometry), gathered
//                       once, the default settings (0.1 m cells: tens of
//                       milliseconds, done at scene load);
//   BM_NavRebuild     - NavigationSystem::rebuild(false): the gathering from
//                       the World's colliders and the build, as a scene load
//                       without a cache does it;
//   BM_NavAgentUpdate - NavCrowd::update(1/60) with one agent walking the
//                       long way from the south room downstairs to the far
//                       end of the first floor, and back when it gets there.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_house.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/navigation_system.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

using namespace engine;

namespace {

constexpr float kFrame = 1.0f / 60.0f;  // seconds
constexpr float kArrived = 0.3f;        // metres left when the agent turns round

void freshHouse() {
  Log::setQuiet(true);
  registerPhysicsComponents();
  registerNavComponents();
  World::get().reset();
  PhysicsSystem::reset();
  bench::spawnHouseStatics();
}

std::shared_ptr<NavMesh> buildHouseMesh(const StaticGeometry& geo, std::string* error) {
  return NavMesh::build(geo.vertices, geo.indices, NavBuildSettings{}, error);
}

void BM_NavMeshBuild(benchmark::State& state) {
  freshHouse();
  const StaticGeometry geo = World::get().staticGeometry();
  int polygons = 0;
  for (auto _ : state) {
    std::string error;
    std::unique_ptr<NavMesh> mesh = NavMesh::build(geo.vertices, geo.indices, NavBuildSettings{}, &error);
    if (!mesh) {
      state.SkipWithError(("no navigation mesh: " + error).c_str());
      break;
    }
    polygons = mesh->polygonCount();
    benchmark::DoNotOptimize(mesh.get());
  }
  state.counters["colliders"] = geo.shapeCount;
  state.counters["triangles"] = static_cast<double>(geo.indices.size() / 3);
  state.counters["polygons"] = polygons;
  World::get().reset();
}
BENCHMARK(BM_NavMeshBuild)->Unit(benchmark::kMillisecond);

void BM_NavRebuild(benchmark::State& state) {
  freshHouse();
  NavigationSystem& nav = NavigationSystem::instance();
  for (auto _ : state) {
    if (!nav.rebuild(false)) {
      state.SkipWithError("NavigationSystem::rebuild found no walkable mesh");
      break;
    }
  }
  World::get().reset();
}
BENCHMARK(BM_NavRebuild)->Unit(benchmark::kMillisecond);

void BM_NavAgentUpdate(benchmark::State& state) {
  freshHouse();
  std::string error;
  std::shared_ptr<NavMesh> mesh = buildHouseMesh(World::get().staticGeometry(), &error);
  World::get().reset();
  if (!mesh) {
    state.SkipWithError(("no navigation mesh: " + error).c_str());
    return;
  }
  std::vector<Vec3> corners;
  bool partial = true;
  if (!mesh->findPath(bench::kWalkFrom, bench::kWalkTo, &corners, &partial) || partial) {
    state.SkipWithError("the walk upstairs has no complete path; check the stairs in bench_house");
    return;
  }
  float pathLength = 0;
  for (size_t i = 1; i < corners.size(); ++i) pathLength += (corners[i] - corners[i - 1]).magnitude();

  std::unique_ptr<NavCrowd> crowd = NavCrowd::create(mesh, 1);
  const int agent = crowd ? crowd->addAgent(bench::kWalkFrom, NavAgentParams{}) : -1;
  if (agent < 0 || !crowd->setDestination(agent, bench::kWalkTo)) {
    state.SkipWithError("the agent could not be put on the mesh");
    return;
  }
  bool goingUp = true;
  int trips = 0;
  for (auto _ : state) {
    crowd->update(kFrame);
    // Turning round is part of the walk: the next update plans the way back.
    if (!crowd->pathPending(agent) && crowd->remainingDistance(agent) < kArrived) {
      goingUp = !goingUp;
      crowd->setDestination(agent, goingUp ? bench::kWalkTo : bench::kWalkFrom);
      ++trips;
    }
  }
  state.counters["path_m"] = pathLength;
  state.counters["trips"] = trips;
}
BENCHMARK(BM_NavAgentUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
