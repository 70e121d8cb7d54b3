#include "engine/nav/navigation_system.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/data/scene_loader.h"
#include "engine/nav/nav_agent.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A transform further than this (metres) from where the agent put it was
// moved by game code. Well above float noise of a parent's matrix.
constexpr float kMovedEpsilon = 1e-3f;
// Turning waits until the agent moves at least this fast (m/s), so it does not
// spin on the spot while braking or starting.
constexpr float kTurnMinSpeed = 0.1f;
// An agent holding inside stoppingDistance walks on again only once it is
// this much further out (metres), so it does not start and stop by turns.
constexpr float kHoldSlack = 0.05f;

std::string nameOf(const NavMeshAgent* agent) {
  const GameObject* go = agent->gameObject();
  return go ? go->path() : std::string("(no object)");
}

std::string sceneLabel(const Scene& scene) {
  return scene.name.empty() ? std::string("the current scene") : "scene '" + scene.name + "'";
}

float wrapDegrees(float d) {
  d = std::fmod(d + 180.0f, 360.0f);
  if (d < 0) d += 360.0f;
  return d - 180.0f;
}

}  // namespace

std::string navCachePathFor(const std::string& scenePath) {
  if (scenePath.empty()) return {};
  fs::path p(scenePath);
  std::error_code ec;
  // Same rule as the scene loader: absolute or found from here, else under the asset root.
  if (!p.is_absolute() && !fs::exists(p, ec)) p = fs::path(data::assetRoot()) / p;
  p.replace_extension(".navcache");
  // An installed game's scenes sit in a folder the player cannot write: its
  // caches go to the player's cache folder instead, under the same path.
  // A folder that is not there is not an install: that save fails and says so.
  const fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
  if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) == 0) return p.string();
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  fs::path cacheRoot;
  if (xdg && *xdg == '/')  // XDG says a relative one is invalid
    cacheRoot = xdg;
  else if (home && *home)
    cacheRoot = fs::path(home) / ".cache";
  else
    return p.string();  // nowhere better: the save says why it cannot write
  const fs::path moved = cacheRoot / "nappy-havoc" / fs::absolute(p, ec).relative_path();
  fs::create_directories(moved.parent_path(), ec);
  return moved.string();
}

NavigationSystem& NavigationSystem::instance() {
  static NavigationSystem* system = new NavigationSystem();
  return *system;
}

float NavigationSystem::meshLift() const { return mesh_ ? mesh_->settings().cellHeight : 0.0f; }

NavCrowd* NavigationSystem::crowdOf(const NavMeshAgent* agent) const {
  if (!crowd_ || !agent || agent->nativeIndex < 0 || !crowd_->isValidAgent(agent->nativeIndex))
    return nullptr;
  return crowd_.get();
}

// ---- scene ------------------------------------------------------------------

void NavigationSystem::sceneLoaded() { rebuild(true); }

void NavigationSystem::sceneUnloaded() {
  // Agents that survive the change (DontDestroyOnLoad) wait for the next mesh.
  for (NavMeshAgent* a : agents_) detach(a);
  crowd_.reset();
  mesh_.reset();
}

bool NavigationSystem::rebuild(bool useCache) {
  for (NavMeshAgent* a : agents_) detach(a);
  crowd_.reset();
  mesh_.reset();

  const Scene scene = SceneManager::GetActiveScene();
  const StaticGeometry geometry = World::get().staticGeometry();
  if (geometry.empty()) {
    // Menus and splash screens have neither: only a scene with agents is news.
    if (!agents_.empty())
      Log::info("nav: " + sceneLabel(scene) +
                " has no static geometry (no static colliders), so no navigation mesh; "
                "its agents stay put");
    return false;
  }

  const NavBuildSettings settings;
  const std::string cache = useCache ? navCachePathFor(scene.path) : std::string();
  const uint64_t hash = NavMesh::hashGeometry(geometry.vertices, geometry.indices, settings);
  std::unique_ptr<NavMesh> mesh;
  std::error_code ec;
  if (!cache.empty() && fs::exists(cache, ec)) {
    mesh = NavMesh::loadFromFile(cache, hash);
    if (mesh) ++counters_.cacheLoads;
  }
  if (!mesh) {
    std::string error;
    mesh = NavMesh::build(geometry.vertices, geometry.indices, settings, &error);
    if (!mesh) {
      Log::warning("nav: could not build the navigation mesh of " + sceneLabel(scene) + " from " +
                   std::to_string(geometry.shapeCount) + " static shapes: " + error +
                   "; its agents stay put");
      return false;
    }
    ++counters_.builds;
    if (!cache.empty()) {
      if (mesh->saveToFile(cache, hash))
        ++counters_.cacheSaves;
      else
        Log::warning("nav: going on without a navigation cache for " + sceneLabel(scene) +
                     "; the mesh is built again on every load");
    }
  }

  mesh_ = std::move(mesh);
  crowd_ = NavCrowd::create(mesh_);
  if (!crowd_) {
    mesh_.reset();
    return false;  // create() said why
  }
  for (NavMeshAgent* a : agents_) attach(a);
  return true;
}

// ---- agents -----------------------------------------------------------------

void NavigationSystem::addAgent(NavMeshAgent* agent) {
  if (!agent) return;
  if (std::find(agents_.begin(), agents_.end(), agent) == agents_.end()) agents_.push_back(agent);
  attach(agent);
}

void NavigationSystem::removeAgent(NavMeshAgent* agent) {
  auto it = std::find(agents_.begin(), agents_.end(), agent);
  if (it == agents_.end()) return;
  detach(agent);
  agents_.erase(it);
}

void NavigationSystem::attach(NavMeshAgent* agent) {
  if (!crowd_ || crowdOf(agent) || !agent->transform()) return;
  NavAgentParams params;
  params.radius = agent->radius;
  params.height = agent->height;
  params.speed = agent->speed;
  params.acceleration = agent->acceleration;
  const int handle = crowd_->addAgent(agent->transform()->position(), params);
  agent->nativeIndex = handle;
  agent->placed_ = false;
  agent->arrivalHold_ = false;
  if (handle < 0) {
    Log::warning(
        "nav: " + nameOf(agent) +
        " could not join the navigation mesh (see the line above); it stays put until warped onto a floor");
    return;
  }
  agent->pushedSpeed_ = agent->speed;
  agent->warnedNoMesh_ = false;
  if (agent->hasDestination_ && !crowd_->setDestination(handle, agent->destination_))
    agent->hasDestination_ = false;
  syncStop(agent);
}

void NavigationSystem::detach(NavMeshAgent* agent) {
  if (NavCrowd* c = crowdOf(agent)) c->removeAgent(agent->nativeIndex);
  agent->nativeIndex = -1;
  agent->placed_ = false;
  agent->arrivalHold_ = false;
}

void NavigationSystem::syncStop(NavMeshAgent* agent) {
  NavCrowd* c = crowdOf(agent);
  if (!c) return;
  const int h = agent->nativeIndex;
  const bool want = agent->stopped_ || agent->arrivalHold_;
  if (want && !c->isStopped(h))
    c->stop(h);
  else if (!want && c->isStopped(h))
    c->resume(h);
}

void NavigationSystem::resetPath(NavMeshAgent* agent) {
  agent->hasDestination_ = false;
  NavCrowd* c = crowdOf(agent);
  if (!c) return;
  // The crowd cannot forget a target, so the agent leaves and joins again where it stands.
  const Vec3 at = c->position(agent->nativeIndex);
  const bool placed = agent->placed_;
  const Vec3 lastPlaced = agent->lastPlaced_;
  detach(agent);
  NavAgentParams params;
  params.radius = agent->radius;
  params.height = agent->height;
  params.speed = agent->speed;
  params.acceleration = agent->acceleration;
  agent->nativeIndex = crowd_->addAgent(at, params);
  if (agent->nativeIndex < 0) {
    Log::warning("nav: ResetPath on " + nameOf(agent) + ": could not put the agent back; it stays put");
    return;
  }
  agent->pushedSpeed_ = agent->speed;
  agent->placed_ = placed;  // the transform still shows where the agent stands
  agent->lastPlaced_ = lastPlaced;
  syncStop(agent);
}

void NavigationSystem::warp(NavMeshAgent* agent, Vec3 position) {
  NavCrowd* c = crowdOf(agent);
  if (!c) {
    // Off the mesh the agent is wherever its object is.
    if (Transform* tr = agent->transform()) tr->setPosition(position);
    attach(agent);
    return;
  }
  if (c->teleport(agent->nativeIndex, position) && agent->updatePosition) place(agent);
}

void NavigationSystem::warnNoMesh(NavMeshAgent* agent, const char* call) {
  if (agent->warnedNoMesh_) return;
  agent->warnedNoMesh_ = true;
  Log::warning(std::string("nav: ") + call + " on " + nameOf(agent) +
               ": the agent is not on a navigation mesh (the scene has no static colliders, or the agent "
               "stands away from every floor); it stays put");
}

// ---- frame ------------------------------------------------------------------

void NavigationSystem::advance(float dt) {
  if (!crowd_) return;
  for (NavMeshAgent* a : agents_) {
    NavCrowd* c = crowdOf(a);
    if (!c) continue;
    // Moved by game code since we placed it: walk on from there.
    if (a->updatePosition && a->placed_ &&
        distance(a->transform()->position(), a->lastPlaced_) > kMovedEpsilon) {
      if (c->teleport(a->nativeIndex, a->transform()->position())) a->placed_ = false;
      if (!crowdOf(a)) continue;
    }
    if (a->speed != a->pushedSpeed_) {
      c->setSpeed(a->nativeIndex, a->speed);  // logs and keeps the old one when out of range
      a->pushedSpeed_ = a->speed;
    }
  }

  crowd_->update(dt);

  for (NavMeshAgent* a : agents_) {
    if (!crowdOf(a)) continue;
    updateArrival(a);
    if (a->updatePosition) place(a);
    if (a->updateRotation) turn(a, dt);
  }
}

void NavigationSystem::updateArrival(NavMeshAgent* agent) {
  NavCrowd* c = crowdOf(agent);
  const int h = agent->nativeIndex;
  const float within = agent->stoppingDistance;
  if (!(within > 0) || !agent->hasDestination_) {
    if (agent->arrivalHold_) {
      agent->arrivalHold_ = false;
      syncStop(agent);
    }
    return;
  }
  if (!c->hasPath(h) || c->pathPending(h)) return;
  const float left = c->remainingDistance(h);
  const bool hold = agent->arrivalHold_ ? left <= within + kHoldSlack : left <= within;
  if (hold != agent->arrivalHold_) {
    agent->arrivalHold_ = hold;
    syncStop(agent);
  }
}

void NavigationSystem::place(NavMeshAgent* agent) {
  NavCrowd* c = crowdOf(agent);
  Transform* tr = agent->transform();
  if (!c || !tr) return;
  Vec3 p = c->position(agent->nativeIndex);
  p.y -= meshLift();
  tr->setPosition(p);
  agent->lastPlaced_ = tr->position();
  agent->placed_ = true;
}

void NavigationSystem::turn(NavMeshAgent* agent, float dt) {
  NavCrowd* c = crowdOf(agent);
  Transform* tr = agent->transform();
  if (!c || !tr || !(dt > 0)) return;
  const Vec3 v = c->velocity(agent->nativeIndex);
  if (std::hypot(v.x, v.z) < kTurnMinSpeed) return;
  const Quat r = tr->rotation();
  const Vec3 f = r * Vec3::forward();
  // Yaw measured like Euler Y: 0 along +Z, 90 along +X (clockwise seen from above).
  const float targetYaw = std::atan2(v.x, v.z) * 57.2957795f;
  const float currentYaw = std::hypot(f.x, f.z) > 1e-4f ? std::atan2(f.x, f.z) * 57.2957795f : targetYaw;
  const float maxStep = std::max(0.0f, agent->angularSpeed) * dt;
  const float step = std::clamp(wrapDegrees(targetYaw - currentYaw), -maxStep, maxStep);
  if (step != 0.0f) tr->setRotation((Quat::angleAxis(step, Vec3::up()) * r).normalized());
}

}  // namespace engine
