#pragma once
// What the bot's tactics are made of: turning the view onto a point,
// picking a thing up and throwing what is held at a point, each one frame
// at a time and each with the reason when it cannot be done.

#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "game/bot/NavPlanner.h"

namespace engine {
class GameObject;
}

namespace game::bot {

class BotWorld;
class BotHands;

// One frame's view of the game and the hands to act with.
struct Turn {
  const BotWorld& world;
  BotHands& hands;
  float dt = 0;   // seconds of this frame
  float now = 0;  // game seconds
};

// Where to stand to aim at `point` (on `thing`) from within `reach`
// metres: a reachable place on the mesh from which the orbit camera, looking
// at the point, sees it with nothing in between; the nearest such to
// `from`. False when no place around it will do.
bool vantagePoint(engine::Vec3 from, engine::Vec3 point, const engine::GameObject* thing, float reach,
                  engine::Vec3* out);

// Sends `walker` round `centre` to another side, `radius` metres out, a new
// one for each `attempt`: where to aim again from when the view never lands.
void walkToAnotherSide(Walker& walker, engine::Vec3 centre, int attempt, float radius);

// A point on the floor `ahead` metres in front of the camera, at the baby's
// feet: where a thing is thrown to break it or to get rid of it.
engine::Vec3 floorAhead(const BotWorld& world, float ahead);

// Turns the camera until the centre of the screen is on `point` and stays there.
class Aimer {
 public:
  Status step(Turn& t, engine::Vec3 point);
  void reset() { steady_ = 0; }

 private:
  int steady_ = 0;  // frames on the point in a row
};

// Walks to a loose thing, puts the centre dot on it and presses Pick, until
// the hands hold it.
class PickUp {
 public:
  void start(engine::GameObject* thing);
  Status step(Turn& t);
  const std::string& why() const { return why_; }

 private:
  void approach(const BotWorld& world, engine::Vec3 at);

  engine::Ref<engine::GameObject> thing_;
  engine::Vec3 lastSeen_;
  bool planned_ = false;
  Walker walker_;
  Aimer aimer_;
  enum class Phase { Approach, Aim, Wait } phase_ = Phase::Approach;
  float phaseTime_ = 0;
  int tries_ = 0;
  std::string why_;
};

// Throws what the hands hold at `point` (Pick again), and waits for it to leave the hand.
class ThrowAt {
 public:
  void start() {
    thrown_ = false;
    waited_ = 0;
    aimer_.reset();
  }
  Status step(Turn& t, engine::Vec3 point);

 private:
  Aimer aimer_;
  bool thrown_ = false;
  float waited_ = 0;
};

// Fires the weapon in the hands at the floor ahead until it is used up and
// put away, which frees the hands to pick again.
class SpendWeapon {
 public:
  void step(Turn& t, const char* field);

 private:
  Aimer aimer_;
  engine::Vec3 target_;  // where the shots go, chosen at the first
  float sincePress_ = 1e9f;
};

// Keeps away from a chasing GrandPa: runs along the mesh to the reachable
// point farthest from him whose way does not pass him, and picks again on
// arrival or when he comes nearer.
class Flee {
 public:
  void step(Turn& t);

 private:
  Walker walker_;
  float sincePlan_ = 1e9f;
};

}  // namespace game::bot
