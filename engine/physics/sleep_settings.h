#pragma once
// How moving bodies come to rest, in one place: Bullet lets a body sleep
// once its speeds have stayed under both thresholds for kSleepAfter seconds
// (a whole island of touching bodies at once), and a sleeping body costs a
// step next to nothing. A heap of props never gets under
// 0.1 m/s and 0.15 rad/s together: small boxes rock on their edges and rounds
// keep rolling over each other, so one of them always holds its island
// awake. These thresholds sit above that jitter and below anything a player
// notices as motion; the rolling and spinning friction stop rounds rolling
// on without end (a football thrown along the floor still rolls metres).
// No physics-library types: a bare Bullet twin of the world may include it.

namespace engine::physics {

// m/s: slower than this a body may fall asleep.
constexpr float kSleepLinear = 0.2f;
// rad/s: 0.2 m/s at the surface of a 5 cm prop; rocking on an edge stays under it.
constexpr float kSleepAngular = 4.0f;
// s a body must stay under both before it sleeps (Bullet's is a global).
constexpr float kSleepAfter = 0.4f;
// s a body stays asleep before it leaves the library's per-step walks: it
// turns static there until anything could move it. Short, so a heap that
// settles stops costing soon; not immediate, so a body that falls asleep
// for a moment between bounces is not converted back and forth.
constexpr float kDeepSleepAfter = 0.5f;
// m: how far beyond a moving body's bounds for the coming step (its speed,
// gravity and spin swept in, plus Bullet's contact margin) a deep sleeper
// still wakes before the step: rounding, so one that ends the step just
// touching is awake for it.
constexpr float kWakeReach = 0.005f;
// m: Bullet's rolling resistance (torque over normal force, times the other
// side's friction); it also stops a capsule rocking about its axis.
constexpr float kRollingFriction = 0.02f;
// m: the same for spinning about the contact normal.
constexpr float kSpinningFriction = 0.02f;
// Both are lever arms, so a small body with flat faces (a box, a hull, more
// than one collider) gets at most this share of its smallest half size (of
// its shape's bounds); a sphere or a capsule keeps them whole, as it has no
// edge to rock on and needs them to stop rolling. On a flat body an arm near
// its own half size resists a turn harder than its weight can tip it back:
// the solver overshoots every step, and a 3 cm thick remote lying flat rocks
// on at 4 rad/s, never sleeping and holding its whole heap awake.
constexpr float kRollingShare = 0.1f;
inline float rollingArm(float arm, float smallestHalfSize) {
  const float cap = kRollingShare * smallestHalfSize;
  return cap < arm ? cap : arm;
}
// Bullet's pools of contact manifolds and of pair algorithms (one each per
// touching or near pair), made once per process and shared by every world.
// The game scene peaks at about 45 of each, 200 thrown props at about 390
// and 800 at about 3 200; past the pool Bullet takes them from the heap, so
// a bigger pile still works, at one allocation per new pair. Bullet's 4096
// of each cost 4 MiB resident whether used or not (880 bytes a manifold).
constexpr int kManifoldPool = 512;
constexpr int kAlgorithmPool = 512;

}  // namespace engine::physics
