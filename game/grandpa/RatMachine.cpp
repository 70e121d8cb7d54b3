/*
 * Carries the rats through a round: Start notes where they sit, ReleaseRats takes the keys and
 * starts a Kick routine for each rat it frees, and ResetRatsToStartPositions puts them back. The
 * body's kinematic flag links these steps: release clears it, reset sets it, and a Kick that wakes
 * to find it set ends itself. Places have to be recorded before the rats move, because the reset
 * returns them to exactly what was recorded and skips a rat without a place.
 */
#include "game/grandpa/RatMachine.h"

#include <cmath>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/physics/components.h"
#include "engine/ui/ui_effects.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PlayerInventory.h"

using namespace engine;

namespace game {

void RatMachine::Start() {
  instance = this;
  RecordStartPositions();
}

void RatMachine::RecordStartPositions() {
  // Cleared first so that a second recording replaces the places instead of adding duplicates.
  ratStartPositions.clear();
  for (const Ref<GameObject>& rat : rats)
    if (GameObject* go = rat.get())
      ratStartPositions.push_back({go, go->transform()->position(), go->transform()->rotation()});
}

TargetIndicator* RatMachine::indicatorOf(size_t index) const {
  return index < indicators.size() ? indicators[index].get() : nullptr;
}

// The indicator's object goes on and off with it, so its distance text does too.
void RatMachine::showIndicator(size_t index, bool on) const {
  TargetIndicator* ind = indicatorOf(index);
  if (!ind) return;
  ind->setEnabled(on);
  ind->gameObject()->SetActive(on);
}

Vec3 RatMachine::kickDirection(Quat rotation, float angleDeg) {
  // Flattened to the floor: a rat lying on its side is kicked along the
  // floor, never up into the air or down into it.
  Vec3 right = rotation * Vec3::right();
  right.y = 0;
  // Also keeps normalized() below from working on a vector of almost no length. Right and forward
  // are perpendicular, so with a proper rotation they cannot both be vertical, and the zero return
  // is left for a degenerate one.
  if (right.magnitude() <= 0.00001f) {
    // On its nose or its tail: its forward lies along the floor instead.
    Vec3 forward = rotation * Vec3::forward();
    forward.y = 0;
    if (forward.magnitude() <= 0.00001f) return Vec3::zero();
    right = Quat::angleAxis(90, Vec3::up()) * forward;
  }
  // For an upright rat, -90 turns its right to straight ahead, so the drawn range runs from 20
  // degrees left of ahead (-110) to 40 degrees right of it (-50).
  return (Quat::angleAxis(angleDeg, Vec3::up()) * right.normalized()).normalized();
}

void RatMachine::ReleaseRats() {
  if (!isPlayerNearby) {
    Log::info("RatMachine: ReleaseRats with the baby away from the machine; nothing happens.");
    return;
  }
  PlayerInventory* inventory = PlayerInventory::instance.get();
  // Payment is settled before any rat is touched, so a refusal leaves rats, indicators and
  // objective as they were.
  if (!inventory || !inventory->UseKeys(requiredKeys)) {
    Trace::record("rats_refused", {{"price", static_cast<int64_t>(requiredKeys)}});
    if (GameManager* hub = GameManager::instance.get())
      hub->ShowMessage(std::string(texts::kNotEnoughKeysMachine));
    return;
  }
  int released = 0;
  for (size_t i = 0; i < rats.size(); ++i) {
    GameObject* rat = rats[i].get();
    // A scratched rat is gone until the machine takes them all back.
    if (!rat || !rat->activeInHierarchy()) continue;
    auto* body = rat->GetComponent<Rigidbody>();
    if (!body) {
      Log::info("RatMachine: rat '" + rat->name + "' has no physics body; it stays in the machine.");
      continue;
    }
    // Has to come before Kick starts, since Kick gives up at once on a kinematic body.
    body->setKinematic(false);
    showIndicator(i, true);
    StartRoutine(Kick(body));
    ++released;
  }
  Trace::record("rats_released",
                {{"count", static_cast<int64_t>(released)}, {"price", static_cast<int64_t>(requiredKeys)}});
  if (audioSource && releaseSound) audioSource->PlayOneShot(releaseSound);
  // Compared with the current objective first, so a release made during another objective does not
  // complete that one.
  if (ObjectiveManager* objectives = objectiveManager.get())
    if (objectives->GetCurrentObjective() == texts::kReleaseRats) objectives->CompleteObjective();
}

Routine RatMachine::Kick(Ref<Rigidbody> body) {
  for (int moves = 0; moves < maxMoves; ++moves) {
    Rigidbody* b = body.get();
    // Scratched away or taken back between two kicks: this release is over for it.
    if (!b || !b->gameObject()->activeInHierarchy() || b->kinematic()) co_return;
    const float angle = Random::range(kKickMinDeg, kKickMaxDeg);
    const Vec3 dir = kickDirection(b->transform()->rotation(), angle);
    b->AddForce(dir * forceMultiplier, ForceMode::Impulse);
    Trace::record("rat_kick", {{"rat", b->gameObject()->name},
                               {"angle", static_cast<double>(angle)},
                               {"x", static_cast<double>(dir.x)},
                               {"y", static_cast<double>(dir.y)},
                               {"z", static_cast<double>(dir.z)}});
    // The wait follows each kick, the last included: with maxMoves 3 the kicks fall at 0, then 1
    // to 2, then 2 to 4 seconds after the release. The body is looked up afresh after it because
    // the rat may have gone meanwhile.
    co_await Seconds(Random::range(1.0f, 2.0f));
  }
}

bool RatMachine::AreAllRatsDisabled() const {
  // Empty slots count as gone, so a list with no rats at all gives true.
  for (const Ref<GameObject>& rat : rats)
    if (GameObject* go = rat.get(); go && go->activeSelf()) return false;
  Log::info(std::string(texts::kLogRatsDisabled));
  return true;
}

void RatMachine::ResetRatsToStartPositions() {
  Log::info(std::string(texts::kLogResettingRats));
  for (size_t i = 0; i < rats.size(); ++i) {
    GameObject* rat = rats[i].get();
    if (!rat) continue;
    const StartPlace* start = nullptr;
    // Matched by object, not by index, because recording skips empty slots: rats {A, empty, B}
    // give places {A, B}, and B is 2 in one list and 1 in the other.
    for (const StartPlace& place : ratStartPositions)
      if (place.rat.get() == rat) start = &place;
    if (!start) continue;
    rat->SetActive(true);
    rat->transform()->setPosition(start->position);
    rat->transform()->setRotation(start->rotation);
    showIndicator(i, false);
    if (auto* body = rat->GetComponent<Rigidbody>()) {
      body->setKinematic(true);
      body->setVelocity({});
      body->setAngularVelocity({});
    }
  }
  Trace::record("rats_reset", {});
}

}  // namespace game
