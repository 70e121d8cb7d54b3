// NavCrowd over dtCrowd. Our handles are slots of our own that map to the
// crowd's index: a teleport is remove + add in the crowd (it has no "warp"),
// and that may hand back a different crowd index.

#include "engine/nav/nav_crowd.h"

#include <DetourCrowd.h>

#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/nav/nav_mesh_impl.h"

namespace engine {

namespace nav_detail {

// A used slot holds a live crowd index, so methods read the crowd agent after findSlot without a
// second check. Target, stop flag and params live here because a teleport has to give them back to
// a freshly added crowd agent.
struct AgentSlot {
  bool used = false;
  int crowdIndex = -1;
  NavAgentParams params;
  bool hasTarget = false;
  Vec3 target;  // snapped onto the mesh
  // The polygon target lies on, kept so that resume and teleport can repeat the request without
  // searching the mesh again.
  dtPolyRef targetRef = 0;
  bool stopped = false;
  // The planner answered for the current target; kept while stopped so the
  // path (and its remaining distance) survives a pause.
  bool pathReady = false;
  bool partial = false;  // of that path, as last seen while moving
};

// Memory from dtAllocCrowd has to go back through dtFreeCrowd; a plain delete would bypass
// Detour's allocator.
struct CrowdDeleter {
  void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
};

struct NavCrowdImpl {
  std::shared_ptr<NavMesh> mesh;  // declared first: outlives the crowd that points into it
  std::unique_ptr<dtCrowd, CrowdDeleter> crowd;
  std::vector<AgentSlot> slots;
  // remainingDistance's corner buffer, kept: agents ask for it every frame.
  std::vector<float> cornerScratch;
};

}  // namespace nav_detail

using nav_detail::AgentSlot;
using nav_detail::DtVec;
using nav_detail::fromDt;

namespace {

std::string str(Vec3 v) {
  char buf[96];
  // Very large coordinates are cut off at 95 characters instead of running past the buffer.
  std::snprintf(buf, sizeof buf, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return buf;
}

bool inRange(float v, float lo, float hi) { return v >= lo && v <= hi; }  // false for NaN

// Builds the whole parameter block from our own params on every add, teleport and speed change. A
// value set only on the crowd's copy would be lost the next time this runs.
dtCrowdAgentParams toDetour(const NavAgentParams& p) {
  dtCrowdAgentParams d;
  std::memset(&d, 0, sizeof d);
  d.radius = p.radius;
  d.height = p.height;
  d.maxSpeed = p.speed;
  d.maxAcceleration = p.acceleration;
  // The library's suggested ranges: neighbours within 12 radii, shortcuts
  // looked for within 30.
  d.collisionQueryRange = p.radius * 12.0f;
  // For the default radius of 0.35 m the two ranges come to 4.2 m and 10.5 m.
  d.pathOptimizationRange = p.radius * 30.0f;
  d.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  if (p.avoidance) d.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  d.separationWeight = p.avoidance ? 2.0f : 0.0f;
  d.obstacleAvoidanceType = 0;
  d.queryFilterType = 0;
  return d;
}

// Covers a move request from submission to final answer. A valid or failed target, or none at all,
// is not pending.
bool isPending(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING || state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

}  // namespace

// Reports the first failing check only, so fixing one value may bring up the next. Bounds are
// inclusive: speed 0 passes, radius 0 does not.
std::string NavAgentParams::validate() const {
  if (!inRange(radius, 0.01f, 10.0f)) return "radius must be 0.01..10 m";
  if (!inRange(height, 0.01f, 100.0f)) return "height must be 0.01..100 m";
  if (!inRange(speed, 0.0f, 100.0f)) return "speed must be 0..100 m/s";
  if (!inRange(acceleration, 0.0f, 1000.0f)) return "acceleration must be 0..1000 m/s^2";
  return {};
}

NavCrowd::NavCrowd(std::unique_ptr<nav_detail::NavCrowdImpl> impl) : impl_(std::move(impl)) {}
NavCrowd::~NavCrowd() = default;

std::unique_ptr<NavCrowd> NavCrowd::create(std::shared_ptr<NavMesh> mesh, int maxAgents) {
  if (!mesh) {
    Log::warning("nav: NavCrowd::create got no mesh; build or load the navigation mesh before adding agents");
    return nullptr;
  }
  if (maxAgents < 1 || maxAgents > kMaxAgents) {
    Log::warning("nav: NavCrowd::create maxAgents " + std::to_string(maxAgents) + " is outside 1.." +
                 std::to_string(kMaxAgents));
    return nullptr;
  }
  auto impl = std::make_unique<nav_detail::NavCrowdImpl>();
  impl->crowd.reset(dtAllocCrowd());
  // The crowd sizes its neighbour grid from this radius, so never pass 0.
  float maxRadius = std::max(mesh->settings().agentRadius, 0.1f);
  if (!impl->crowd || !impl->crowd->init(maxAgents, maxRadius, mesh->impl_->mesh.get())) {
    Log::warning("nav: could not set up the agent crowd (out of memory)");
    return nullptr;
  }
  // The crowd took a bare pointer to the Detour mesh above. Moving the shared_ptr does not move
  // the mesh itself, so that pointer stays valid for as long as impl holds this.
  impl->mesh = std::move(mesh);
  // One slot per crowd entry, and the vector is not resized afterwards, so AgentSlot pointers stay
  // good while a method works with them.
  impl->slots.resize(maxAgents);
  return std::unique_ptr<NavCrowd>(new NavCrowd(std::move(impl)));
}

const NavMesh& NavCrowd::mesh() const { return *impl_->mesh; }

namespace {

// Looks a handle up; a bad one is logged with the call that used it.
template <typename Slots>
auto* findSlot(Slots& slots, int agent, const char* call) {
  // The range tests come before the subscript, so -1 or a handle that is too large never reaches
  // the vector.
  if (agent < 0 || agent >= static_cast<int>(slots.size()) || !slots[agent].used) {
    Log::warning(std::string("nav: ") + call + ": no agent " + std::to_string(agent) +
                 " (removed, or addAgent returned -1)");
    // The cast gives both returns the same type, which auto needs, and keeps the pointer const
    // when the slots are const.
    return static_cast<decltype(&slots[0])>(nullptr);
  }
  return &slots[agent];
}

}  // namespace

int NavCrowd::addAgent(Vec3 pos, const NavAgentParams& params) {
  // Everything that can refuse the agent runs before a slot is written, so a return of -1 leaves
  // the slots as they were.
  if (std::string why = params.validate(); !why.empty()) {
    Log::warning("nav: addAgent: " + why);
    return -1;
  }
  int free = -1;
  // The lowest free slot wins, so a removed agent's handle goes to a later one: with 0, 1 and 2 in
  // use, removing 1 makes the next agent 1 again. Callers must drop a handle once they remove its
  // agent.
  for (int i = 0; i < static_cast<int>(impl_->slots.size()); ++i) {
    if (!impl_->slots[i].used) {
      free = i;
      break;
    }
  }
  if (free < 0) {
    Log::warning("nav: addAgent: the crowd is full (" + std::to_string(impl_->slots.size()) +
                 " agents); remove one or create the crowd with more");
    return -1;
  }
  Vec3 snapped;
  if (!impl_->mesh->findNearest(pos, NavMesh::kSnapHalfExtents, &snapped)) {
    Log::warning("nav: addAgent: " + str(pos) + " is not on the navigation mesh; place the agent on a floor");
    return -1;
  }
  dtCrowdAgentParams d = toDetour(params);
  int ci = impl_->crowd->addAgent(DtVec(snapped), &d);
  if (ci < 0) {
    Log::warning("nav: addAgent: the crowd refused the agent");
    return -1;
  }
  AgentSlot& s = impl_->slots[free];
  s = AgentSlot{};
  s.used = true;
  s.crowdIndex = ci;
  s.params = params;
  return free;
}

void NavCrowd::removeAgent(int agent) {
  AgentSlot* s = findSlot(impl_->slots, agent, "removeAgent");
  if (!s) return;
  // Has to come before the slot is cleared, since clearing erases the crowd index needed here.
  impl_->crowd->removeAgent(s->crowdIndex);
  *s = AgentSlot{};
}

bool NavCrowd::isValidAgent(int agent) const {
  return agent >= 0 && agent < static_cast<int>(impl_->slots.size()) && impl_->slots[agent].used;
}

int NavCrowd::agentCount() const {
  int n = 0;
  for (const AgentSlot& s : impl_->slots) n += s.used ? 1 : 0;
  return n;
}

bool NavCrowd::setDestination(int agent, Vec3 target) {
  AgentSlot* s = findSlot(impl_->slots, agent, "setDestination");
  if (!s) return false;
  // Searches with the crowd's own query and filter 0, the same filter toDetour gives the agents,
  // so the target lands on a polygon they may walk on.
  const dtNavMeshQuery* q = impl_->crowd->getNavMeshQuery();
  dtPolyRef ref = 0;
  float pt[3];
  // A search that finds nothing in the box still reports success and leaves ref at 0, hence the
  // separate test. No slot field has changed yet, so a refusal keeps the old target and path.
  if (!target.isFinite() ||
      dtStatusFailed(q->findNearestPoly(DtVec(target), DtVec(NavMesh::kSnapHalfExtents),
                                        impl_->crowd->getFilter(0), &ref, pt)) ||
      ref == 0) {
    Log::warning("nav: setDestination: " + str(target) +
                 " is not near the navigation mesh; pick a point on a floor");
    return false;
  }
  s->hasTarget = true;
  s->target = fromDt(pt);
  s->targetRef = ref;
  // The old path does not answer the new target. Until update sees a valid one, hasPath is false
  // and remainingDistance is the straight line.
  s->pathReady = false;
  s->partial = false;
  // A stopped agent only records the target, because a request now would set it walking; resume
  // sends it later.
  if (!s->stopped) impl_->crowd->requestMoveTarget(s->crowdIndex, ref, pt);
  return true;
}

void NavCrowd::stop(int agent) {
  AgentSlot* s = findSlot(impl_->slots, agent, "stop");
  // Repeated stops do nothing. The target and the path flags are left alone, which is what lets
  // resume ask again and hasPath stay true during a pause.
  if (!s || s->stopped) return;
  s->stopped = true;
  impl_->crowd->resetMoveTarget(s->crowdIndex);
}

void NavCrowd::resume(int agent) {
  AgentSlot* s = findSlot(impl_->slots, agent, "resume");
  if (!s || !s->stopped) return;
  // pathReady is not cleared, so after a pause on a known path hasPath stays true while
  // pathPending is also true for the new request.
  s->stopped = false;
  if (s->hasTarget) impl_->crowd->requestMoveTarget(s->crowdIndex, s->targetRef, DtVec(s->target));
}

bool NavCrowd::teleport(int agent, Vec3 pos) {
  AgentSlot* s = findSlot(impl_->slots, agent, "teleport");
  if (!s) return false;
  Vec3 snapped;
  // Snapping comes first, so a position off the mesh is refused while the agent is still in the
  // crowd.
  if (!impl_->mesh->findNearest(pos, NavMesh::kSnapHalfExtents, &snapped)) {
    Log::warning("nav: teleport: " + str(pos) + " is not on the navigation mesh; agent " +
                 std::to_string(agent) + " stays where it is");
    return false;
  }
  impl_->crowd->removeAgent(s->crowdIndex);
  dtCrowdAgentParams d = toDetour(s->params);
  int ci = impl_->crowd->addAgent(DtVec(snapped), &d);
  if (ci < 0) {
    // Cannot happen with the slot just freed, but never keep a dangling index.
    Log::error("nav: teleport: the crowd refused agent " + std::to_string(agent) + " back; it is removed");
    *s = AgentSlot{};
    return false;
  }
  s->crowdIndex = ci;
  // The re-added crowd agent knows no path, so the flags drop until update sees a valid target.
  // For a stopped agent that can only happen after resume.
  s->pathReady = false;
  s->partial = false;
  if (s->hasTarget && !s->stopped) impl_->crowd->requestMoveTarget(ci, s->targetRef, DtVec(s->target));
  return true;
}

void NavCrowd::setSpeed(int agent, float metresPerSecond) {
  AgentSlot* s = findSlot(impl_->slots, agent, "setSpeed");
  if (!s) return;
  if (!inRange(metresPerSecond, 0.0f, 100.0f)) {
    Log::warning("nav: setSpeed: " + std::to_string(metresPerSecond) +
                 " m/s is outside 0..100; speed unchanged");
    return;
  }
  // Stored in the slot before the block is rebuilt, so a later teleport brings the agent back at
  // this speed.
  s->params.speed = metresPerSecond;
  dtCrowdAgentParams d = toDetour(s->params);
  impl_->crowd->updateAgentParameters(s->crowdIndex, &d);
}

void NavCrowd::update(float dt) {
  if (dt == 0.0f) return;  // paused
  if (!inRange(dt, 0.0f, 3600.0f)) {
    Log::warning("nav: update: dt " + std::to_string(dt) + " s is negative or not finite; skipping the step");
    return;
  }
  // The crowd steps before the slots are read, so a path answered in this step shows in hasPath
  // right away.
  impl_->crowd->update(dt, nullptr);
  for (AgentSlot& s : impl_->slots) {
    if (!s.used || !s.hasTarget || s.stopped) continue;
    const dtCrowdAgent* ag = impl_->crowd->getAgent(s.crowdIndex);
    // This loop only raises pathReady and never lowers it, so a replan by the crowd on the way
    // does not make hasPath flicker.
    if (ag->targetState == DT_CROWDAGENT_TARGET_VALID) {
      s.pathReady = true;
      s.partial = ag->partial;
    }
  }
}

namespace {

// Zero for a bad handle, so callers can read without checking first.
const dtCrowdAgent* agentOf(const nav_detail::NavCrowdImpl& impl, int agent, const char* call) {
  const AgentSlot* s = findSlot(impl.slots, agent, call);
  return s ? impl.crowd->getAgent(s->crowdIndex) : nullptr;
}

}  // namespace

Vec3 NavCrowd::position(int agent) const {
  const dtCrowdAgent* ag = agentOf(*impl_, agent, "position");
  return ag ? fromDt(ag->npos) : Vec3{};
}

Vec3 NavCrowd::velocity(int agent) const {
  const dtCrowdAgent* ag = agentOf(*impl_, agent, "velocity");
  return ag ? fromDt(ag->vel) : Vec3{};
}

Vec3 NavCrowd::desiredVelocity(int agent) const {
  const dtCrowdAgent* ag = agentOf(*impl_, agent, "desiredVelocity");
  return ag ? fromDt(ag->dvel) : Vec3{};
}

Vec3 NavCrowd::destination(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "destination");
  if (!s) return {};
  return s->hasTarget ? s->target : fromDt(impl_->crowd->getAgent(s->crowdIndex)->npos);
}

NavAgentParams NavCrowd::params(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "params");
  return s ? s->params : NavAgentParams{};
}

bool NavCrowd::pathPending(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "pathPending");
  if (!s || !s->hasTarget || s->stopped) return false;
  return isPending(impl_->crowd->getAgent(s->crowdIndex)->targetState);
}

bool NavCrowd::hasPath(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "hasPath");
  if (!s || !s->hasTarget || !s->pathReady) return false;
  // The live state is checked as well, because pathReady may date from before a replan that
  // failed.
  return impl_->crowd->getAgent(s->crowdIndex)->targetState != DT_CROWDAGENT_TARGET_FAILED;
}

bool NavCrowd::isStopped(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "isStopped");
  return s ? s->stopped : true;
}

bool NavCrowd::partialPath(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "partialPath");
  // Our copy: the crowd clears its flag once the agent is stopped.
  return s && s->pathReady && s->partial;
}

// Picks one of three measures: the straight line while no usable path is known, a fresh plan over
// the mesh while stopped, and the crowd's own corridor otherwise. The path measures run to the end
// of the path, so for a goal out of reach the value can near 0 well short of the target;
// partialPath tells the cases apart.
float NavCrowd::remainingDistance(int agent) const {
  const AgentSlot* s = findSlot(impl_->slots, agent, "remainingDistance");
  if (!s || !s->hasTarget) return 0.0f;
  const dtCrowdAgent* ag = impl_->crowd->getAgent(s->crowdIndex);
  Vec3 pos = fromDt(ag->npos);
  // A stopped agent has no request in flight, so only a moving one can be pending.
  bool pending = !s->stopped && isPending(ag->targetState);
  if (!s->pathReady || pending || ag->targetState == DT_CROWDAGENT_TARGET_FAILED)
    return distance(pos, s->target);

  if (s->stopped) {
    // A stopped agent's corridor is cut down to the polygon it stands on, so
    // plan again (a few tens of microseconds; only while stopped).
    std::vector<Vec3> corners;
    if (!impl_->mesh->findPath(pos, s->target, &corners)) return distance(pos, s->target);
    // Corners (0,0,0), (3,0,0) and (3,0,4) give 3 + 4 = 7, where the straight line would say 5. A
    // single corner gives 0.
    float total = 0.0f;
    for (size_t i = 1; i < corners.size(); ++i) total += distance(corners[i - 1], corners[i]);
    return total;
  }

  // Along the corridor the crowd is following, corner to corner.
  const dtPathCorridor& corridor = ag->corridor;
  // Room for both ends and one corner per polygon: a corridor of 5 polygons gets 7 points, or 21
  // floats.
  const int maxCorners = corridor.getPathCount() + 2;
  std::vector<float>& pts = impl_->cornerScratch;
  // assign keeps the vector's capacity, so allocations stop once the longest corridor has been
  // seen. The method is const but writes this shared buffer, so calls on one crowd must not run in
  // parallel.
  pts.assign(static_cast<size_t>(maxCorners) * 3, 0.0f);
  int count = 0;
  dtStatus st = impl_->crowd->getNavMeshQuery()->findStraightPath(
      ag->npos, corridor.getTarget(), corridor.getPath(), corridor.getPathCount(), pts.data(), nullptr,
      nullptr, &count, maxCorners);
  if (dtStatusFailed(st) || count == 0) return distance(pos, s->target);
  float total = 0.0f;
  // Starts at the agent itself. The first corner is the start of the path, so it adds next to
  // nothing to the sum.
  Vec3 prev = pos;
  for (int i = 0; i < count; ++i) {
    Vec3 p = fromDt(&pts[i * 3]);
    total += distance(prev, p);
    prev = p;
  }
  return total;
}

}  // namespace engine
