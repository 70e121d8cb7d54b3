#include "game/bot/Skills.h"

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input_names.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "game/bot/BotHands.h"
#include "game/bot/BotMaths.h"
#include "game/bot/BotWorld.h"

namespace game::bot {
using engine::GameObject;
using engine::Vec3;

namespace {
constexpr float kAimTurn = 12;         // degrees a frame at most while aiming
constexpr float kAimTolerance = 0.6f;  // degrees off that count as on the point
constexpr int kAimSteady = 3;          // frames on the point before it counts
constexpr float kPickReach = 1.3f;     // metres (flat) from a thing to stand to pick it
constexpr float kAimTimeout = 1.5f;    // seconds of aiming without the outline before moving again
constexpr float kHoldTimeout = 1.5f;   // seconds after the press for the thing to reach the hand
constexpr int kPickTries = 5;
constexpr float kThrowTimeout = 2.0f;          // seconds for a throw to leave the hand
constexpr float kFleeRing[] = {5, 9, 14, 20};  // metres of the rings of places to run to
constexpr int kFleeDirections = 16;
constexpr float kReplanFlee = 1.0f;  // seconds between choosing where to run
// GrandPa's chase speed over the baby's running speed (2 and 3.4 m/s in the house).
constexpr float kChaserSpeedRatio = 0.6f;
constexpr float kFleeClearance = 2.5f;  // metres the way keeps from him
}  // namespace

bool vantagePoint(Vec3 from, Vec3 point, const GameObject* thing, float reach, Vec3* out) {
  constexpr int kDirections = 12;
  constexpr float kPivotHeight = 0.9f;  // metres over the baby's feet the camera turns about
  constexpr float kCameraBack = 3.0f;   // metres the camera sits behind the pivot
  const float rings[] = {reach * 0.6f, reach, reach * 1.5f};
  bool found = false;
  float best = 1e9f;
  for (float ring : rings) {
    for (int i = 0; i < kDirections; ++i) {
      float a = static_cast<float>(i) * 6.2831853f / kDirections;
      Vec3 p = point + Vec3{std::sin(a) * ring, 0, std::cos(a) * ring}, onMesh;
      p.y = point.y;
      if (!engine::Navigation::SamplePosition(p, &onMesh, 1.2f)) continue;
      if (flatDistance(onMesh, point) > reach * 1.6f) continue;
      if (!Walker::reachesNear(from, onMesh, 0.3f)) continue;
      Vec3 pivot = onMesh + Vec3{0, kPivotHeight, 0};
      Vec3 look = (point - pivot).normalized();
      Vec3 cam = pivot - look * kCameraBack;
      engine::RaycastHit hit;
      if (engine::Physics::Raycast(pivot, -look, &hit, kCameraBack))
        cam = pivot - look * std::fmax(0.2f, hit.distance - 0.2f);
      if (!BotWorld::clearLine(cam, point, thing) || (point - cam).magnitude() > 4.6f) continue;
      float cost = flatDistance(from, onMesh);
      if (cost < best) {
        best = cost;
        *out = onMesh;
        found = true;
      }
    }
    if (found) return true;
  }
  return found;
}

Status Aimer::step(Turn& t, Vec3 point) {
  Angles want = anglesTo(t.world.cameraPosition(), point);
  engine::Vec2 limits = t.world.pitchLimits();
  want.pitch = std::fmax(limits.x, std::fmin(limits.y, want.pitch));
  Angles now = t.world.cameraAngles();

  if (angleError(now, want) < kAimTolerance) {
    if (++steady_ >= kAimSteady) return Status::Done;
  } else {
    steady_ = 0;
  }
  t.hands.look(lookAxes(now, want, t.world.cameraSensitivity(), kAimTurn));
  return Status::Running;
}

void PickUp::start(GameObject* thing) {
  thing_ = engine::Ref<GameObject>(thing);
  phase_ = Phase::Approach;
  phaseTime_ = 0;
  tries_ = 0;
  planned_ = false;
  why_.clear();
}

void PickUp::approach(const BotWorld& world, Vec3 at) {
  Vec3 stand;
  if (vantagePoint(world.babyPosition(), at, thing_.get(), kPickReach, &stand))
    walker_.goTo(stand, 0.25f);
  else
    walker_.goTo(at, kPickReach);
  planned_ = true;
}

Status PickUp::step(Turn& t) {
  GameObject* thing = thing_.get();
  if (t.world.holding() && isPartOf(t.world.held(), thing)) return Status::Done;
  if (!thing || !thing->activeInHierarchy()) {
    why_ = "the thing to pick is gone";
    return Status::Failed;
  }
  phaseTime_ += t.dt;
  Vec3 at = BotWorld::centreOf(*thing);
  switch (phase_) {
    case Phase::Approach: {
      // A thing that rolled away is followed.
      if (!planned_ || flatDistance(lastSeen_, at) > 0.6f) {
        approach(t.world, at);
        lastSeen_ = at;
      }
      Status s = walker_.step(t.world, t.hands, t.dt, false);
      if (s == Status::Failed) {
        why_ = "cannot reach " + thing->name + ": " + walker_.why();
        return Status::Failed;
      }
      if (s == Status::Done) {
        phase_ = Phase::Aim;
        phaseTime_ = 0;
        aimer_.reset();
      }
      return Status::Running;
    }
    case Phase::Aim: {
      t.hands.move({0, 0});
      aimer_.step(t, at);
      if (isPartOf(t.world.highlighted(), thing) || isPartOf(thing, t.world.highlighted())) {
        t.hands.press(engine::InputButton::Pick);
        phase_ = Phase::Wait;
        phaseTime_ = 0;
      } else if (phaseTime_ > kAimTimeout) {
        if (++tries_ > kPickTries) {
          why_ = "the centre dot never outlines " + thing->name;
          return Status::Failed;
        }
        // Another side of it: round a chair leg, out of a corner, from under a table top.
        float a = static_cast<float>(tries_) * 2.1f;
        Vec3 side = at +
                    Vec3{std::sin(a), 0, std::cos(a)} * (kPickReach + 0.4f * static_cast<float>(tries_ % 3)),
             onMesh;
        walker_.goTo(engine::Navigation::SamplePosition(side, &onMesh, 1.0f) ? onMesh : at, 0.3f);
        phase_ = Phase::Approach;
        phaseTime_ = 0;
      }
      return Status::Running;
    }
    case Phase::Wait:
      if (phaseTime_ > kHoldTimeout) {
        phase_ = Phase::Aim;
        phaseTime_ = 0;
        ++tries_;
      }
      return Status::Running;
  }
  return Status::Running;
}

Status ThrowAt::step(Turn& t, Vec3 point) {
  t.hands.move({0, 0});
  if (thrown_) {
    waited_ += t.dt;
    if (!t.world.holding()) return Status::Done;
    if (waited_ > kThrowTimeout) return Status::Failed;
    return Status::Running;
  }
  if (!t.world.holding()) return Status::Failed;
  if (aimer_.step(t, point) == Status::Done) {
    t.hands.press(engine::InputButton::Pick);
    thrown_ = true;
  }
  return Status::Running;
}

void SpendWeapon::step(Turn& t, const char* field) {
  constexpr float kShotGap = 0.6f;  // seconds between shots
  t.hands.move({0, 0});
  if (sincePress_ > 1e8f) {
    // Away from GrandPa: a spray or a shot at him is a prank he chases for.
    Vec3 self = t.world.babyPosition(), away = self - t.world.grandPaPosition();
    away.y = 0;
    target_ = away.magnitude() < 15 && away.magnitude() > 0.01f
                  ? self + away.normalized() * 4 + Vec3{0, 0.05f, 0}
                  : floorAhead(t.world, 4);
  }
  aimer_.step(t, target_);
  if (BotWorld::isSprayWeapon(field)) {
    t.hands.hold(engine::InputButton::WaterFire, true);
    return;
  }
  sincePress_ += t.dt;
  if (sincePress_ > kShotGap) {
    t.hands.press(engine::InputButton::Pick);
    sincePress_ = 0;
  }
}

void walkToAnotherSide(Walker& walker, engine::Vec3 centre, int attempt, float radius) {
  const float a = static_cast<float>(attempt) * 2.1f;
  engine::Vec3 side = centre + engine::Vec3{std::sin(a), 0, std::cos(a)} * radius, onMesh;
  if (engine::Navigation::SamplePosition(side, &onMesh, 1.0f)) walker.goTo(onMesh, 0.3f);
}

Vec3 floorAhead(const BotWorld& world, float ahead) {
  Angles a = world.cameraAngles();
  float r = a.yaw / 57.29577951f;
  Vec3 at = world.babyPosition();
  return at + Vec3{std::sin(r) * ahead, 0.05f, std::cos(r) * ahead};
}

void Flee::step(Turn& t) {
  sincePlan_ += t.dt;
  Vec3 self = t.world.babyPosition(), him = t.world.grandPaPosition();
  if (!walker_.active() || sincePlan_ > kReplanFlee) {
    sincePlan_ = 0;
    float best = -std::numeric_limits<float>::infinity(), farthest = -1;
    Vec3 choice = self, fallback = self;
    bool chosen = false;
    std::vector<Vec3> mine, his;
    for (float ring : kFleeRing)
      for (int i = 0; i < kFleeDirections; ++i) {
        float a = static_cast<float>(i) * 6.2831853f / kFleeDirections;
        Vec3 p = self + Vec3{std::sin(a) * ring, 0, std::cos(a) * ring}, onMesh;
        if (!engine::Navigation::SamplePosition(p, &onMesh, 1.5f)) continue;
        if (!Walker::way(self, onMesh, 0.3f, &mine)) continue;
        // His way there; none (another floor he cannot reach) is as good as far.
        float hisWay = Walker::way(him, onMesh, 0.3f, &his) ? wayLength(his) : 1e4f;
        float score =
            fleeScore(wayLength(mine), hisWay, wayClearance(mine, him), kChaserSpeedRatio, kFleeClearance);
        if (score > best) {
          best = score;
          choice = onMesh;
          chosen = true;
        }
        float away = (onMesh - him).magnitude();
        if (away > farthest) {
          farthest = away;
          fallback = onMesh;
        }
      }
    if (chosen && std::isfinite(best))
      walker_.goTo(choice, 0.6f);
    else if (farthest >= 0)
      walker_.goTo(fallback, 0.6f);
  }
  if (walker_.step(t.world, t.hands, t.dt, true) != Status::Running) sincePlan_ = 1e9f;
}

}  // namespace game::bot
