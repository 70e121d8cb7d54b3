#pragma once
// Walking the baby along the navigation mesh: a way planned from the
// engine's nav queries, followed corner by corner with the stick under the
// camera's yaw, the camera turned along the way so that what lies ahead is
// in view. Stuck (no progress for a while) it backs off, plans again, and
// after a few tries gives up with the reason.

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace game::bot {

class BotWorld;
class BotHands;

enum class Status { Running, Done, Failed };

class Walker {
 public:
  // A new goal: reached within `radius` metres (flat) and 1 m of height.
  void goTo(engine::Vec3 goal, float radius);
  // One frame toward the goal; Failed with why() when it cannot get there.
  Status step(const BotWorld& world, BotHands& hands, float dt, bool run);
  void stop() { active_ = false; }
  bool active() const { return active_; }
  engine::Vec3 goal() const { return goal_; }
  const std::string& why() const { return why_; }

  // The end of the way from `from` that the mesh reaches toward `to` (`to`
  // itself when it is reached), false without a way.
  // True when the mesh leads from `from` to within `within` metres (flat) of
  // `thing`, a point that may lie off the mesh (a thing on the floor by a wall).
  static bool reachesNear(engine::Vec3 from, engine::Vec3 thing, float within);
  // The way's corners from `from` to `to`; false without one, or when it
  // ends more than `slack` metres short of `to`.
  static bool way(engine::Vec3 from, engine::Vec3 to, float slack, std::vector<engine::Vec3>* corners);
  static bool reachable(engine::Vec3 from, engine::Vec3 to, engine::Vec3* end,
                        engine::Vec3* firstCorner = nullptr);

 private:
  bool plan(engine::Vec3 from);

  engine::Vec3 goal_;
  float radius_ = 0.5f;
  bool active_ = false;
  std::vector<engine::Vec3> corners_;
  size_t next_ = 0;
  float bestDistance_ = 1e9f;
  float sinceProgress_ = 0;
  float backOff_ = 0;  // seconds left of backing off after a stall
  engine::Vec2 backAxes_;
  int stalls_ = 0;
  float sinceJump_ = 0;
  std::string why_;
};

// Flat distance between two points.
float flatDistance(engine::Vec3 a, engine::Vec3 b);

}  // namespace game::bot
