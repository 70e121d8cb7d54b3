#include "game/bot/NavPlanner.h"

#include <cmath>
#include <cstdio>

#include "engine/input/input_names.h"
#include "engine/nav/nav_agent.h"
#include "game/bot/BotHands.h"
#include "game/bot/BotMaths.h"
#include "game/bot/BotWorld.h"

namespace game::bot {
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kCornerReached = 0.3f;  // metres (flat) at which the next corner is taken
constexpr float kHeightReach = 1.0f;    // metres of height that still count as arrived
constexpr float kProgress = 0.25f;      // metres nearer the goal that count as progress
constexpr float kStallTime = 2.0f;      // seconds without progress before backing off
constexpr float kBackOffTime = 0.6f;    // seconds of backing off
constexpr int kMaxStalls = 6;           // stalls on one goal before giving up
constexpr float kWalkPitch = 12;        // degrees the camera looks down while walking
constexpr float kWalkTurn = 5;          // degrees a frame the camera turns along the way
constexpr float kStepUp = 0.12f;        // metres the way climbs ahead that calls for a hop
constexpr float kJumpGap = 0.45f;       // seconds between hops
constexpr float kSnapGoal = 2.0f;       // metres a goal may lie off the mesh
constexpr float kGoalMoved = 0.5f;      // metres a goal may move before the way is planned again
}  // namespace

float flatDistance(Vec3 a, Vec3 b) {
  float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

bool Walker::reachable(Vec3 from, Vec3 to, Vec3* end, Vec3* firstCorner) {
  std::vector<Vec3> corners;
  bool partial = false;
  if (!engine::Navigation::CalculatePath(from, to, &corners, &partial)) return false;
  if (end) *end = partial ? corners.back() : to;
  if (firstCorner) *firstCorner = corners.size() > 1 ? corners[1] : corners.back();
  return true;
}

namespace {
// A way cut short may end right under its goal, a floor below: the height counts too.
bool arrives(Vec3 end, Vec3 to, float slack) {
  return flatDistance(end, to) <= slack && std::fabs(end.y - to.y) < kHeightReach;
}
}  // namespace

bool Walker::way(Vec3 from, Vec3 to, float slack, std::vector<Vec3>* corners) {
  bool partial = false;
  if (!engine::Navigation::CalculatePath(from, to, corners, &partial)) return false;
  return !partial || arrives(corners->back(), to, slack);
}

bool Walker::reachesNear(Vec3 from, Vec3 thing, float within) {
  Vec3 onMesh, end;
  if (!engine::Navigation::SamplePosition(thing, &onMesh, within + 1.0f)) return false;
  if (flatDistance(onMesh, thing) > within) return false;
  return reachable(from, onMesh, &end) && flatDistance(end, onMesh) < 0.3f &&
         std::fabs(end.y - onMesh.y) < 1.0f;
}

void Walker::goTo(Vec3 goal, float radius) {
  if (active_ && flatDistance(goal, goal_) < kGoalMoved && std::fabs(radius - radius_) < 0.01f) return;
  goal_ = goal;
  radius_ = radius;
  active_ = true;
  corners_.clear();
  next_ = 0;
  bestDistance_ = 1e9f;
  sinceProgress_ = 0;
  backOff_ = 0;
  stalls_ = 0;
  why_.clear();
}

bool Walker::plan(Vec3 from) {
  corners_.clear();
  next_ = 1;
  bool partial = false;
  // A goal off the mesh (a thing on a shelf, by a wall) is walked to from the mesh's nearest point.
  Vec3 goal = goal_, onMesh;
  if (engine::Navigation::SamplePosition(goal_, &onMesh, kSnapGoal)) goal = onMesh;
  if (!engine::Navigation::CalculatePath(from, goal, &corners_, &partial)) return false;
  if (partial && !arrives(corners_.back(), goal_, radius_ + 0.5f)) {
    // The nearest the mesh gets: close enough may still be close enough for the caller.
    corners_.push_back(goal_);
  }
  return true;
}

Status Walker::step(const BotWorld& world, BotHands& hands, float dt, bool run) {
  if (!active_) return Status::Done;
  Vec3 at = world.babyPosition();
  float toGoal = flatDistance(at, goal_);
  if (toGoal <= radius_ && std::fabs(at.y - goal_.y) < kHeightReach) {
    active_ = false;
    hands.move({0, 0});
    return Status::Done;
  }
  if (corners_.empty() && !plan(at)) {
    why_ = "the navigation mesh has no way there";
    active_ = false;
    return Status::Failed;
  }
  // Progress is watched on the way left to walk (a stair may lead away from
  // the goal first); a stall backs off at an angle and plans again.
  while (next_ < corners_.size() && flatDistance(at, corners_[next_]) < kCornerReached) ++next_;
  float left = 0;
  Vec3 from = at;
  for (size_t i = next_; i < corners_.size(); ++i) {
    left += (corners_[i] - from).magnitude();
    from = corners_[i];
  }
  if (left < bestDistance_ - kProgress) {
    bestDistance_ = left;
    sinceProgress_ = 0;
  } else {
    sinceProgress_ += dt;
  }
  if (backOff_ > 0) {
    backOff_ -= dt;
    hands.move(backAxes_);
    hands.run(false);
    if (backOff_ <= 0) {
      plan(world.babyPosition());
      bestDistance_ = 1e9f;
    }
    return Status::Running;
  }
  if (sinceProgress_ > kStallTime) {
    if (++stalls_ > kMaxStalls) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "stuck %.1f m from the goal after %d tries", static_cast<double>(toGoal),
                    kMaxStalls);
      why_ = buf;
      active_ = false;
      return Status::Failed;
    }
    sinceProgress_ = 0;
    bestDistance_ = 1e9f;
    backOff_ = kBackOffTime;
    // Back and to one side, alternating, to come off the corner or the leg of a table.
    backAxes_ = {stalls_ % 2 ? 0.7f : -0.7f, -0.7f};
    return Status::Running;
  }
  while (next_ < corners_.size() && flatDistance(at, corners_[next_]) < kCornerReached) ++next_;
  Vec3 target = next_ < corners_.size() ? corners_[next_] : goal_;
  Vec3 dir = target - at;
  // Stairs: the baby hops up the risers, as a player does.
  sinceJump_ += dt;
  if (target.y > at.y + kStepUp && sinceJump_ > kJumpGap) {
    hands.press(engine::InputButton::Jump);
    sinceJump_ = 0;
  }
  Angles cam = world.cameraAngles();
  hands.move(moveAxes(dir, cam.yaw));
  hands.run(run);
  Angles along = anglesTo(at, target);
  hands.look(lookAxes(cam, {along.yaw, kWalkPitch}, world.cameraSensitivity(), kWalkTurn));
  return Status::Running;
}

}  // namespace game::bot
