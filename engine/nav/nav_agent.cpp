/*
 * Forwards each agent component's calls to the shared navigation system, which looks up the crowd
 * the agent currently walks in. Movement queries go straight to that crowd by nativeIndex and fall
 * back to neutral values when there is none. The component keeps its own destination, stop flag
 * and arrival hold beside the crowd's state, and changes to them are passed on through syncStop.
 * The mesh queries at the end need no agent, only a mesh, and registration ties the component type
 * and the system into the engine.
 */
#include "engine/nav/nav_agent.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/nav/navigation_system.h"

namespace engine {
namespace {
NavigationSystem& sys() { return NavigationSystem::instance(); }
}  // namespace

// Settings only: the copy joins the crowd on its own OnEnable.
NavMeshAgent::NavMeshAgent(const NavMeshAgent& other)
    : Component(other),
      speed(other.speed),
      acceleration(other.acceleration),
      angularSpeed(other.angularSpeed),
      stoppingDistance(other.stoppingDistance),
      radius(other.radius),
      height(other.height),
      updateRotation(other.updateRotation),
      updatePosition(other.updatePosition) {}

// Destroyed without OnDisable (a template, a world reset): never leave a dangling agent behind.
NavMeshAgent::~NavMeshAgent() { sys().removeAgent(this); }

void NavMeshAgent::OnEnable() { sys().addAgent(this); }
void NavMeshAgent::OnDisable() { sys().removeAgent(this); }

bool NavMeshAgent::SetDestination(Vec3 target) {
  NavCrowd* c = sys().crowdOf(this);
  if (!c) {
    sys().warnNoMesh(this, "SetDestination");
    return false;
  }
  if (!c->setDestination(nativeIndex, target)) return false;  // logged; the old destination stays
  hasDestination_ = true;
  destination_ = target;
  // Cleared before syncStop runs, so a hold earned at the previous destination is already gone
  // when the stop state is synced.
  arrivalHold_ = false;
  sys().syncStop(this);
  return true;
}

// On the mesh this is the crowd's snapped target, or the agent's own position without one. Off the
// mesh it is the stored point as asked for, so the two can differ by the snap distance.
Vec3 NavMeshAgent::destination() const {
  if (NavCrowd* c = sys().crowdOf(this)) return c->destination(nativeIndex);
  if (hasDestination_) return destination_;
  return transform() ? transform()->position() : Vec3{};
}

bool NavMeshAgent::isStopped() const { return stopped_; }

void NavMeshAgent::setStopped(bool stopped) {
  stopped_ = stopped;
  sys().syncStop(this);
}

bool NavMeshAgent::pathPending() const {
  // The crowd is looked up before nativeIndex is used: off the mesh the index is -1, and the crowd
  // would log it as a bad handle.
  NavCrowd* c = sys().crowdOf(this);
  return c && c->pathPending(nativeIndex);
}

bool NavMeshAgent::hasPath() const {
  NavCrowd* c = sys().crowdOf(this);
  return c && c->hasPath(nativeIndex);
}

// Off the mesh this is 0 as well, so code that reads 0 as arrival needs isOnNavMesh() or hasPath()
// too.
float NavMeshAgent::remainingDistance() const {
  NavCrowd* c = sys().crowdOf(this);
  return c ? c->remainingDistance(nativeIndex) : 0.0f;
}

Vec3 NavMeshAgent::velocity() const {
  NavCrowd* c = sys().crowdOf(this);
  return c ? c->velocity(nativeIndex) : Vec3{};
}

Vec3 NavMeshAgent::desiredVelocity() const {
  NavCrowd* c = sys().crowdOf(this);
  return c ? c->desiredVelocity(nativeIndex) : Vec3{};
}

void NavMeshAgent::Warp(Vec3 position) {
  if (!position.isFinite()) {
    Log::warning("nav: Warp on " + (gameObject() ? gameObject()->path() : std::string("an agent")) +
                 " to a position that is not finite; the agent stays where it is");
    return;
  }
  sys().warp(this, position);
}

void NavMeshAgent::ResetPath() {
  arrivalHold_ = false;
  sys().resetPath(this);
}

bool NavMeshAgent::isOnNavMesh() const { return sys().crowdOf(this) != nullptr; }

// ---- Navigation ---------------------------------------------------------------

bool Navigation::SamplePosition(Vec3 p, Vec3* onMesh, float maxDistance) {
  const auto& mesh = sys().mesh();
  // The negated comparison also refuses a NaN maxDistance, which a plain <= 0 test would let
  // through.
  if (!mesh || !p.isFinite() || !(maxDistance > 0)) return false;
  Vec3 found;
  if (!mesh->findNearest(p, Vec3{maxDistance, maxDistance, maxDistance}, &found)) return false;
  // The search box is a cube; keep the promise of a sphere.
  if (distance(found, p) > maxDistance) return false;
  // Written on success only. With maxDistance 1, a hit offset by (0.9, 0, 0.9) fits the box but
  // lies about 1.27 away, so it never gets here.
  if (onMesh) *onMesh = found;
  return true;
}

bool Navigation::CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, bool* partial) {
  const auto& mesh = sys().mesh();
  // Cleared ahead of the early return, so a failed call does not leave the caller's old value
  // behind.
  if (partial) *partial = false;
  if (!mesh || !corners || !from.isFinite() || !to.isFinite()) return false;
  return mesh->findPath(from, to, corners, partial) && !corners->empty();
}

bool Navigation::ready() { return sys().mesh() != nullptr; }

bool Navigation::Rebuild() { return sys().rebuild(false); }

// ---- registration -----------------------------------------------------------------

void registerNavComponents() {
  if (!registry().find("NavMeshAgent")) {
    registry()
        .add<NavMeshAgent>("NavMeshAgent")
        .field("speed", &NavMeshAgent::speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("angularSpeed", &NavMeshAgent::angularSpeed)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("updateRotation", &NavMeshAgent::updateRotation)
        .field("updatePosition", &NavMeshAgent::updatePosition);
  }
  // Outside the check above, so it runs on repeat calls too.
  World::get().addSystem(&NavigationSystem::instance());
}

}  // namespace engine
