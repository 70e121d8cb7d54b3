#pragma once
// Navigation as components. The NavigationSystem builds the scene's
// navigation mesh when a scene loads (from its static geometry, which physics
// publishes from the static colliders, or from a cache beside the scene file
// when the geometry is unchanged) for an adult-sized agent, and moves every
// NavMeshAgent after Update.
//
// What an agent does each frame (engine/nav/navigation_system.h has the rest):
//  - If game code moved the object since the agent last placed it (a push
//    back by water, a teleport), the agent first jumps there and walks on
//    from that point.
//  - `speed` is read every frame. acceleration, radius and height are read
//    when the agent joins the mesh (OnEnable, scene load, Rebuild).
//  - With updatePosition the object's feet are put on the floor under the
//    agent; with updateRotation it turns toward its velocity at angularSpeed
//    once it moves faster than 0.1 m/s.
//  - Within stoppingDistance of the destination the agent brakes and holds,
//    without reading as stopped (isStopped() is only what game code set).
//  - With no mesh in the scene the agent stays put: SetDestination returns
//    false, remainingDistance() is 0.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class NavMeshAgent : public Component {
 public:
  NavMeshAgent() = default;
  NavMeshAgent(const NavMeshAgent& other);
  ~NavMeshAgent() override;

  float speed = 3.5f;          // m/s
  float acceleration = 8;      // m/s²
  float angularSpeed = 360;    // degrees per second when updateRotation
  float stoppingDistance = 0;  // metres
  float radius = 0.35f;        // metres
  float height = 1.8f;         // metres
  bool updateRotation = true;  // turn the object along the path
  bool updatePosition = true;

  bool SetDestination(Vec3 target);  // false when no mesh point is near the target
  Vec3 destination() const;
  bool isStopped() const;
  void setStopped(bool stopped);  // true decelerates to rest; false resumes the path
  bool pathPending() const;
  bool hasPath() const;
  float remainingDistance() const;  // metres along the path; 0 when there is none
  Vec3 velocity() const;            // current velocity, m/s
  Vec3 desiredVelocity() const;
  void Warp(Vec3 position);  // moves the agent at once (keeps its destination)
  void ResetPath();
  bool isOnNavMesh() const;

  void OnEnable() override;
  void OnDisable() override;

  int nativeIndex = -1;  // engine bookkeeping: the agent's handle in the crowd, -1 when off the mesh

 private:
  friend class NavigationSystem;
  bool stopped_ = false;         // as set by setStopped
  bool arrivalHold_ = false;     // braking inside stoppingDistance
  bool hasDestination_ = false;  // kept across mesh rebuilds
  Vec3 destination_;             // world, metres, as asked for
  bool placed_ = false;          // lastPlaced_ is what the agent last wrote to the transform
  Vec3 lastPlaced_;              // world, metres
  float pushedSpeed_ = -1;       // m/s last handed to the crowd
  bool warnedNoMesh_ = false;    // "no mesh" is logged once per agent
};

// Navigation-mesh queries for game code (the scene's mesh).
class Navigation {
 public:
  static bool SamplePosition(Vec3 p, Vec3* onMesh, float maxDistance);
  // The corners of the way from `from` to `to` over the mesh (both ends
  // included). A goal out of reach gives the way to the nearest point that
  // is reached, with *partial set. False without a mesh or a way at all.
  static bool CalculatePath(Vec3 from, Vec3 to, std::vector<Vec3>* corners, bool* partial = nullptr);
  static bool ready();
  // Rebuilds the mesh from the current static geometry (tests, editors).
  static bool Rebuild();
};

void registerNavComponents();

}  // namespace engine
