#include "game/bot/WeaponTactics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/input/input_names.h"
#include "engine/nav/nav_agent.h"
#include "game/bot/BotHands.h"
#include "game/bot/BotWorld.h"
#include "game/core/GameTexts.h"

namespace game::bot {
using engine::GameObject;
using engine::InputButton;
using engine::Vec3;

namespace {
constexpr float kPressAgain = 1.0f;  // seconds between presses that had no effect

// Walk up to something, put the centre dot on it and press a button once it
// shows as aimed at: the rat machine with Pick, a loose thing with Scratch.
class AimAndPress : public Tactic {
 protected:
  // What to aim at, leaving out what was tried in vain (skipped_).
  virtual GameObject* target(const BotWorld& world) = 0;
  std::vector<GameObject*> skipped_;

  virtual bool aimed(const BotWorld& world, GameObject* target) const = 0;
  virtual InputButton button() const = 0;
  virtual float reach() const { return 1.3f; }

 public:
  Status step(Turn& t) override {
    // Kept once chosen: the nearest changes at every step of the way there.
    GameObject* kept = current_.get();
    GameObject* thing = kept && kept->activeInHierarchy() ? kept : target(t.world);
    if (!thing) {
      why_ = "nothing to aim at within reach of the navigation mesh";
      return Status::Failed;
    }
    Vec3 centre = BotWorld::centreOf(*thing);
    if (thing != current_.get() || flatDistance(centre, seenAt_) > 0.6f) {
      // A new target, or this one was knocked away: a place to see it from.
      if (thing != current_.get()) tries_ = 0;
      current_ = engine::Ref<GameObject>(thing);
      seenAt_ = centre;
      near_ = false;
      Vec3 stand;
      if (vantagePoint(t.world.babyPosition(), centre, thing, reach(), &stand))
        walker_.goTo(stand, 0.25f);
      else
        walker_.goTo(centre, reach());
    }
    if (!near_) {
      Status s = walker_.step(t.world, t.hands, t.dt, false);
      if (s == Status::Failed) {
        why_ = "cannot reach " + thing->name + ": " + walker_.why();
        return skip(thing);
      }
      if (s == Status::Running) return s;
      near_ = true;
      aimer_.reset();
      aimTime_ = 0;
    }
    t.hands.move({0, 0});
    aimer_.step(t, centre);
    aimTime_ += t.dt;
    if (aimed(t.world, thing)) {
      if (t.now - pressedAt_ > kPressAgain) {
        t.hands.press(button());
        pressedAt_ = t.now;
      }
    } else if (aimTime_ > 2.0f) {
      if (++tries_ > 4) {
        why_ = "the centre dot never lands on " + thing->name;
        return skip(thing);
      }
      near_ = false;
      walkToAnotherSide(walker_, centre, tries_, 1.1f);
    }
    return Status::Running;
  }

 private:
  // Another one may do, the next nearest; a target that has none fails.
  Status skip(GameObject* thing) {
    skipped_.push_back(thing);
    current_ = engine::Ref<GameObject>();
    return skipped_.size() > kMaxSkipped ? Status::Failed : Status::Running;
  }

  engine::Ref<GameObject> current_;
  Vec3 seenAt_;
  static constexpr size_t kMaxSkipped = 4;
  Walker walker_;
  Aimer aimer_;
  bool near_ = false;
  float aimTime_ = 0;
  float pressedAt_ = -1e9f;
  int tries_ = 0;
};

class RatsTactic : public AimAndPress {
  GameObject* target(const BotWorld&) override { return GameObject::FindWithTag("RatMachine"); }
  bool aimed(const BotWorld& world, GameObject*) const override { return world.ratMachineTargeted(); }
  InputButton button() const override { return InputButton::Pick; }
  float reach() const override { return 1.6f; }
};

class ScratchTactic : public AimAndPress {
  GameObject* target(const BotWorld& world) override {
    Vec3 from = world.babyPosition();
    for (GameObject* go : BotWorld::byTag("Pickable", from)) {
      if (go->name.find("football") != std::string::npos) continue;
      if (std::find(skipped_.begin(), skipped_.end(), go) != skipped_.end()) continue;
      if (Walker::reachesNear(from, go->transform()->position(), 1.2f)) return go;
    }
    return nullptr;
  }
  bool aimed(const BotWorld& world, GameObject* thing) const override {
    return isPartOf(world.highlighted(), thing) || isPartOf(thing, world.highlighted());
  }
  InputButton button() const override { return InputButton::Scratch; }
};

// A weapon from its pickup: walk into it, say yes on its panel (the
// autoplayer's panel handling asks wantsPickup), then use it.
class WeaponTactic : public Tactic {
 public:
  WeaponTactic(const char* tag, std::string_view question, const char* field, bool spray)
      : tag_(tag), question_(question), field_(field), spray_(spray) {}

  bool wantsPickup(const std::string& question) const override { return question == question_; }
  const char* weapon() const override { return field_; }

  Status step(Turn& t) override {
    if (t.world.weaponShown(field_)) {
      walker_.stop();
      t.hands.move({0, 0});
      // Anywhere ahead will do: the use is what counts.
      if (!armed_) target_ = floorAhead(t.world, 4);
      armed_ = true;
      aimer_.step(t, target_);
      if (spray_) {
        t.hands.hold(InputButton::WaterFire, true);
      } else if (t.now - pressedAt_ > kPressAgain) {
        t.hands.press(InputButton::Pick);
        pressedAt_ = t.now;
      }
      return Status::Running;
    }
    armed_ = false;
    GameObject* pickup = GameObject::FindWithTag(tag_);
    if (!pickup || !pickup->activeInHierarchy()) {
      why_ = std::string("no ") + tag_ + " pickup on show";
      return Status::Failed;
    }
    Vec3 at = pickup->transform()->position(), onMesh = at;
    engine::Navigation::SamplePosition(at, &onMesh, 2.0f);
    // Through its middle: the panel opens on contact, and comes again if it was missed.
    if (!walker_.active() || flatDistance(walker_.goal(), onMesh) > 0.5f) walker_.goTo(onMesh, 0.15f);
    Status s = walker_.step(t.world, t.hands, t.dt, false);
    if (s == Status::Failed) {
      why_ = "cannot reach the " + std::string(tag_) + " pickup: " + walker_.why();
      return Status::Failed;
    }
    if (s == Status::Done) {
      // Step off and back on again.
      Vec3 back = t.world.babyPosition() + Vec3{1.5f, 0, 0};
      if (engine::Navigation::SamplePosition(back, &onMesh, 1.0f)) walker_.goTo(onMesh, 0.3f);
    }
    return Status::Running;
  }

 private:
  const char* tag_;
  std::string question_;
  const char* field_;
  bool spray_;
  Walker walker_;
  Aimer aimer_;
  bool armed_ = false;
  Vec3 target_;
  float pressedAt_ = -1e9f;
};

}  // namespace

std::unique_ptr<Tactic> weaponTacticFor(std::string_view sentence) {
  if (sentence == texts::kReleaseRats) return std::make_unique<RatsTactic>();
  if (sentence == texts::kScratchObject) return std::make_unique<ScratchTactic>();
  if (sentence == texts::kUseWaterGun)
    return std::make_unique<WeaponTactic>("WaterGun", texts::kTryWaterGun, "waterGun", true);
  if (sentence == texts::kUseElectricGun)
    return std::make_unique<WeaponTactic>("ShockGun", texts::kTryShockGun, "shockGun", true);
  if (sentence == texts::kUseRocketLauncher)
    return std::make_unique<WeaponTactic>("Rocket", texts::kTryFruitLauncher, "RocketLauncher", false);
  return nullptr;
}

}  // namespace game::bot
