#include "game/bot/Tactics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_agent.h"
#include "game/bot/BotHands.h"
#include "game/bot/BotMaths.h"
#include "game/bot/BotWorld.h"
#include "game/bot/WeaponTactics.h"
#include "game/core/GameTexts.h"

namespace game::bot {
using engine::GameObject;
using engine::Vec3;

namespace {
constexpr float kRetryAfter = 3.0f;  // seconds after a throw before trying again
constexpr int kMaxFailures = 5;      // things that could not be picked or reached before giving up

// A loose thing to pick, nearest first, that the mesh reaches: the football
// and the flowers are the objectives' own, so other things come first.
GameObject* pickableNear(const BotWorld& world, bool flowersToo, const std::vector<GameObject*>& skipped) {
  Vec3 from = world.babyPosition();
  for (GameObject* go : BotWorld::byTag("Pickable", from)) {
    if (go->name.find("football") != std::string::npos) continue;
    if (std::find(skipped.begin(), skipped.end(), go) != skipped.end()) continue;
    if (Walker::reachesNear(from, go->transform()->position(), 1.2f)) return go;
  }
  if (flowersToo)
    for (GameObject* go : BotWorld::byTag("Flower", from)) return go;
  return nullptr;
}

// Holds the wanted thing, or gets rid of something else first.
class Holder {
 public:
  // Done once the hands hold `thing` (any pickable when null).
  Status step(Turn& t, GameObject* thing, std::string* why) {
    if (t.world.holding()) {
      GameObject* held = t.world.held();
      if (!thing || isPartOf(held, thing)) return Status::Done;
      if (!dropping_) {
        throw_.start();
        dropAt_ = floorAhead(t.world, 3);
        dropping_ = true;
      }
      if (throw_.step(t, dropAt_) != Status::Running) dropping_ = false;
      return Status::Running;
    }
    dropping_ = false;
    if (!thing) {
      *why = "nothing to pick up in reach";
      return Status::Failed;
    }
    if (thing != started_) {
      pick_.start(thing);
      started_ = thing;
    }
    Status s = pick_.step(t);
    if (s == Status::Failed) {
      *why = pick_.why();
      started_ = nullptr;
    }
    return s == Status::Done ? Status::Running : s;
  }
  void forget() { started_ = nullptr; }

 private:
  PickUp pick_;
  ThrowAt throw_;
  GameObject* started_ = nullptr;
  bool dropping_ = false;
  Vec3 dropAt_;
};

// Carry something to within throwing range of a target and throw it at it.
class ThrowTactic : public Tactic {
 protected:
  virtual GameObject* thing(const BotWorld& world) = 0;  // what to throw
  virtual GameObject* target(const BotWorld& world) = 0;
  virtual float range() const { return 4.5f; }
  std::vector<GameObject*> skipped_;  // things that could not be picked

 public:
  Status step(Turn& t) override {
    if (waiting_ > 0) {
      waiting_ -= t.dt;
      t.hands.move({0, 0});
      return Status::Running;
    }
    GameObject* what = thing(t.world);
    if (!throwing_) {
      Status s = holder_.step(t, what, &why_);
      if (s != Status::Done) {
        if (s == Status::Failed) {
          if (what) skipped_.push_back(what);
          if (++failures_ > kMaxFailures) return Status::Failed;
          holder_.forget();
        }
        return Status::Running;
      }
    }
    GameObject* aim = target(t.world);
    if (!aim) {
      why_ = "no target to throw at";
      return Status::Failed;
    }
    Vec3 centre = BotWorld::centreOf(*aim);
    if (!throwing_) {
      Vec3 onMesh = centre;
      engine::Navigation::SamplePosition(centre, &onMesh, 3.0f);
      float d = flatDistance(t.world.babyPosition(), centre);
      bool inView = BotWorld::clearLine(t.world.cameraPosition(), centre, aim);
      if (d > range() || !inView) {
        walker_.goTo(onMesh, inView ? range() : std::fmax(1.0f, std::fmin(d, range()) - 1.5f));
        if (walker_.step(t.world, t.hands, t.dt, false) == Status::Failed) {
          why_ = "cannot get within a throw of " + aim->name + ": " + walker_.why();
          if (++failures_ > 3) return Status::Failed;
          walker_.stop();
        }
        return Status::Running;
      }
      walker_.stop();
      throw_.start();
      throwing_ = true;
    }
    Status s = throw_.step(t, centre);
    if (s == Status::Running) return s;
    throwing_ = false;
    holder_.forget();
    waiting_ = kRetryAfter;
    return Status::Running;
  }

 private:
  Holder holder_;
  Walker walker_;
  ThrowAt throw_;
  bool throwing_ = false;
  float waiting_ = 0;
  int failures_ = 0;
};

class FootballTactic : public ThrowTactic {
  GameObject* thing(const BotWorld&) override { return GameObject::Find("football"); }
  GameObject* target(const BotWorld&) override { return GameObject::Find("FootballNet/GoalTrigger"); }
};

class ThrowAtGrandPaTactic : public ThrowTactic {
  // The nearest loose thing when the choice is made, kept until it is
  // skipped or gone: the nearest changes at every step of the way there.
  GameObject* thing(const BotWorld& world) override {
    if (world.holding()) return world.held();
    GameObject* kept = chosen_.get();
    if (!kept || !kept->activeInHierarchy() ||
        std::find(skipped_.begin(), skipped_.end(), kept) != skipped_.end())
      chosen_ = engine::Ref<GameObject>(pickableNear(world, true, skipped_));
    return chosen_.get();
  }
  engine::Ref<GameObject> chosen_;
  GameObject* target(const BotWorld& world) override { return world.grandPa(); }
  float range() const override { return 6.0f; }
};

// Pick a flower and throw it at the floor: it breaks on the blow.
class FlowerTactic : public Tactic {
 public:
  Status step(Turn& t) override {
    if (!throwing_) {
      GameObject* flower = nullptr;
      if (t.world.holding() && t.world.held() && t.world.held()->CompareTag("Flower"))
        flower = t.world.held();
      else
        for (GameObject* go : BotWorld::byTag("Flower", t.world.babyPosition())) {
          if (Walker::reachesNear(t.world.babyPosition(), go->transform()->position(), 1.2f)) {
            flower = go;
            break;
          }
        }
      if (!flower) {
        why_ = "no flower in reach of the navigation mesh";
        return Status::Failed;
      }
      Status s = holder_.step(t, flower, &why_);
      if (s == Status::Failed) {
        holder_.forget();
        return ++failures_ > 3 ? Status::Failed : Status::Running;
      }
      if (s != Status::Done) return Status::Running;
      throw_.start();
      throwAt_ = floorAhead(t.world, 2.5f);
      throwing_ = true;
    }
    if (throw_.step(t, throwAt_) != Status::Running) {
      throwing_ = false;
      holder_.forget();
    }
    return Status::Running;
  }

 private:
  Holder holder_;
  ThrowAt throw_;
  bool throwing_ = false;
  Vec3 throwAt_;
  int failures_ = 0;
};

// Walk to a chest, put the centre dot on it and press Pick: the hub opens
// it for its keys. The reward panel is the autoplayer's to collect.
class ChestTactic : public Tactic {
 public:
  explicit ChestTactic(int index) : path_("Chests/Chest" + std::to_string(index) + "/Model") {}
  Status step(Turn& t) override {
    GameObject* chest = GameObject::Find(path_);
    if (!chest) {
      // Opened: the reward panel and the objective follow.
      t.hands.move({0, 0});
      return Status::Running;
    }
    Vec3 centre = BotWorld::centreOf(*chest);
    if (!near_) {
      Vec3 onMesh = centre;
      engine::Navigation::SamplePosition(centre, &onMesh, 2.0f);
      walker_.goTo(onMesh, 1.4f);
      Status s = walker_.step(t.world, t.hands, t.dt, false);
      if (s == Status::Failed) {
        why_ = "cannot reach the chest: " + walker_.why();
        return Status::Failed;
      }
      if (s == Status::Running) return s;
      near_ = true;
      aimer_.reset();
      aimTime_ = 0;
    }
    t.hands.move({0, 0});
    aimer_.step(t, centre);
    aimTime_ += t.dt;
    if (t.world.chestTargeted() && !t.hands.clicking()) {
      if (pressedAt_ < 0 || t.now - pressedAt_ > 1.0f) {
        t.hands.press(engine::InputButton::Pick);
        pressedAt_ = t.now;
      }
    } else if (aimTime_ > 2.0f) {
      if (++tries_ > 4) {
        why_ = "the centre dot never lands on the chest";
        return Status::Failed;
      }
      near_ = false;
      walkToAnotherSide(walker_, centre, tries_, 1.2f);
    }
    return Status::Running;
  }

 private:
  std::string path_;
  Walker walker_;
  Aimer aimer_;
  bool near_ = false;
  float aimTime_ = 0;
  float pressedAt_ = -1;
  int tries_ = 0;
};

}  // namespace

std::unique_ptr<Tactic> tacticFor(std::string_view sentence) {
  if (sentence == texts::kFootballInNet) return std::make_unique<FootballTactic>();
  if (sentence == texts::kThrowAtGrandPa) return std::make_unique<ThrowAtGrandPaTactic>();
  if (sentence == texts::kBreakFlower) return std::make_unique<FlowerTactic>();
  if (sentence == texts::kFindChest) return std::make_unique<ChestTactic>(0);
  if (sentence == texts::kFindSecondChest) return std::make_unique<ChestTactic>(1);
  return weaponTacticFor(sentence);
}

}  // namespace game::bot
