#pragma once
// The frame side of navigation (frame step 5, before animation).
//
// Scene load: the scene's static geometry (World::staticGeometry: physics
// publishes its static colliders there, see physics_system.h) becomes the
// navigation mesh, built with NavBuildSettings' defaults (an adult agent:
// radius 0.35 m, height 1.8 m). A scene file "scenes/game.json" keeps its mesh
// in "scenes/game.navcache" beside it, keyed by NavMesh::hashGeometry: an
// unchanged scene loads the cache, a changed one is rebuilt and the cache
// rewritten. Writing the cache never fails the load (a read-only assets
// folder logs a line and goes on); scenes made in code have no cache. A
// scene with no static geometry has no mesh, and its agents stay put.
// Then the crowd is made and every enabled agent joins it.
//
// Each frame: agents whose transform was moved by game code since the agent
// last placed it jump there; speed changes reach the crowd; the crowd
// advances by the scaled frame time (nothing moves at time scale 0); then
// each agent places its object (feet on the floor) and turns it.
//
// Game code talks to NavMeshAgent and Navigation (nav_agent.h); this header
// is for the engine and for tests.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_crowd.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

class NavMeshAgent;

// The cache file of a scene file: its path with ".navcache" in place of the
// extension, resolved against the asset root like the scene itself; when that
// folder cannot be written (an installed game), the same path under
// $XDG_CACHE_HOME/nappy-havoc (~/.cache/nappy-havoc). Empty for a scene with
// no file.
std::string navCachePathFor(const std::string& scenePath);

class NavigationSystem : public System {
 public:
  // The one system (never destroyed, so agents may leave it at exit).
  static NavigationSystem& instance();

  int order() const override { return 10; }  // before animation
  void advance(float dt) override;
  void sceneLoaded() override;
  void sceneUnloaded() override;

  // Test hook: the scene-loaded path (cache included) for the current scene.
  bool rebuildNow() { return rebuild(true); }
  // Builds the mesh again from the static geometry the World has now and
  // puts every agent back on it, destinations kept. useCache reads and writes
  // the scene's cache; false builds and leaves the file alone.
  bool rebuild(bool useCache);

  const std::shared_ptr<NavMesh>& mesh() const { return mesh_; }
  NavCrowd* crowd() const { return crowd_.get(); }
  // The crowd holding this agent, or null when it is not on the mesh.
  NavCrowd* crowdOf(const NavMeshAgent* agent) const;

  // How the mesh was obtained since the counters were reset (tests).
  struct Counters {
    int builds = 0;      // meshes built from the static geometry
    int cacheLoads = 0;  // meshes read from a cache file
    int cacheSaves = 0;  // cache files written
  };
  const Counters& counters() const { return counters_; }
  void resetCounters() { counters_ = {}; }

  // How far the mesh floats above the floor it was built from (metres): the
  // agent's object is placed this much below the agent. One cellHeight: the
  // builder's surface sits that far up (on the test house the feet land within
  // 3 cm of both floors).
  float meshLift() const;

  // NavMeshAgent's side.
  void addAgent(NavMeshAgent* agent);
  void removeAgent(NavMeshAgent* agent);
  // Puts the crowd's stop state in line with the agent's (stopped or holding at arrival).
  void syncStop(NavMeshAgent* agent);
  // Re-adds the agent where it stands, with no destination.
  void resetPath(NavMeshAgent* agent);
  void warp(NavMeshAgent* agent, Vec3 position);
  // Logs once per agent that there is no mesh to walk on.
  void warnNoMesh(NavMeshAgent* agent, const char* call);
  int agentCount() const { return static_cast<int>(agents_.size()); }

 private:
  NavigationSystem() = default;
  void attach(NavMeshAgent* agent);
  void detach(NavMeshAgent* agent);
  void place(NavMeshAgent* agent);
  void turn(NavMeshAgent* agent, float dt);
  void updateArrival(NavMeshAgent* agent);

  std::shared_ptr<NavMesh> mesh_;
  std::unique_ptr<NavCrowd> crowd_;
  std::vector<NavMeshAgent*> agents_;  // enabled agents, on the mesh or not
  Counters counters_;
};

}  // namespace engine
