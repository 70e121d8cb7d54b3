#pragma once
// Agents walking on a NavMesh: path following, steering and (optionally)
// avoiding each other. Meant for a handful of characters (GrandPa, a pet).
//
// Agent handles are small integers that stay the same for the agent's life,
// teleports included. Every call checks its handle: a bad one logs a line and
// returns a safe value (false, zero, "stopped").
//
// Arrival is the caller's decision: an agent slows down over the last two
// radii and keeps its path; watch remainingDistance() (and partialPath(),
// which says the goal itself was out of reach).
//
// Library behaviour this hides: the crowd has no teleport (we remove and
// re-add, which can change its internal index, hence our own handles); a
// stopped agent's corridor is cut to the polygon it stands on, so
// remainingDistance() re-plans while stopped; and the crowd clears its
// "partial" flag once stopped, so we keep our own copy.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

namespace nav_detail {
struct NavCrowdImpl;
}

struct NavAgentParams {
  float radius = 0.35f;       ///< metres; the mesh keeps walls at its own agentRadius. Limit 0.01..10
  float height = 1.8f;        ///< metres. Limit 0.01..100
  float speed = 3.5f;         ///< metres per second, top speed. Limit 0..100
  float acceleration = 8.0f;  ///< metres per second squared, also used to brake. Limit 0..1000
  // Steer around other agents. Leave off for a lone agent: the velocity
  // sampling slowed one to half speed on stairs.
  bool avoidance = false;

  // Empty when usable, else what is wrong.
  std::string validate() const;
};

class NavCrowd {
 public:
  static constexpr int kMaxAgents = 16;

  // The crowd keeps the mesh alive. Returns null (and logs) for a null mesh or
  // maxAgents outside 1..kMaxAgents.
  static std::unique_ptr<NavCrowd> create(std::shared_ptr<NavMesh> mesh, int maxAgents = kMaxAgents);
  ~NavCrowd();
  NavCrowd(const NavCrowd&) = delete;
  NavCrowd& operator=(const NavCrowd&) = delete;

  // Places an agent on the mesh point nearest pos (within
  // NavMesh::kSnapHalfExtents). Returns its handle, or -1 if pos is off the
  // mesh, the params are bad or the crowd is full.
  int addAgent(Vec3 pos, const NavAgentParams& params);
  void removeAgent(int agent);
  bool isValidAgent(int agent) const;
  int agentCount() const;

  // Snaps target onto the mesh and starts planning; false (and no change) if
  // the target is off the mesh. While stopped the target is kept for resume().
  bool setDestination(int agent, Vec3 target);
  // Drops the move request: the agent brakes at its acceleration.
  void stop(int agent);
  // Asks for the last destination again, if there was one.
  void resume(int agent);
  // Moves the agent at once (velocity zeroed), keeping params, destination and
  // stopped state. False (and no change) if pos is off the mesh.
  bool teleport(int agent, Vec3 pos);
  void setSpeed(int agent, float metresPerSecond);

  // Plans, steers and moves every agent by dt seconds.
  void update(float dt);

  Vec3 position(int agent) const;
  Vec3 velocity(int agent) const;         ///< m/s, as moved in the last update
  Vec3 desiredVelocity(int agent) const;  ///< m/s, where steering wanted to go
  Vec3 destination(int agent) const;      ///< snapped target, or position() without one
  NavAgentParams params(int agent) const;
  // True from setDestination/resume until the planner has a complete answer.
  // The agent may already be walking a first partial leg meanwhile.
  bool pathPending(int agent) const;
  // True once a path is known for the current destination (also while stopped).
  bool hasPath(int agent) const;
  bool isStopped(int agent) const;
  // The path ends short of the destination, which cannot be reached.
  bool partialPath(int agent) const;
  // Metres along the path corners to the end of the path; 0 without a
  // destination. While no path is known yet: the straight-line distance.
  float remainingDistance(int agent) const;

  const NavMesh& mesh() const;

 private:
  explicit NavCrowd(std::unique_ptr<nav_detail::NavCrowdImpl> impl);
  std::unique_ptr<nav_detail::NavCrowdImpl> impl_;
};

}  // namespace engine
