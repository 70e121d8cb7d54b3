#include "game/player/Pick_Throw_Manager.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/SceneCalls.h"
#include "game/core/SelectPlayer.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/PickAndThrow.h"
#include "game/player/ThrowableObject.h"

namespace game {
using namespace engine;

namespace {
bool nameHas(const GameObject* go, std::string_view word) {
  return go && go->name.find(word) != std::string::npos;
}

void show(const Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

// Flowers and boxes are carried at half their size: they would fill the view.
bool shrinksInHand(const GameObject* go) { return nameHas(go, "Flower") || nameHas(go, "Box"); }

void scaleBy(GameObject* go, float k) { go->transform()->localScale = go->transform()->localScale.get() * k; }

// The component registered as `typeName` on `go` or the nearest parent that has one.
Component* findUp(GameObject* go, std::string_view typeName) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    if (Component* c = findComponent(t->gameObject(), typeName)) return c;
  return nullptr;
}
}  // namespace

void Pick_Throw_Manager::Start() {
  instance = this;
  if (Camera* main = Camera::main()) playerCamera = main;
  show(pickDropButton, false);
  show(pickSprite, false);
  show(throwSprite, false);
  show(scratchBtn, false);
  listenToFireButton();
}

void Pick_Throw_Manager::Update() {
  if (!heldObject) CheckForPickable();
  // No "Pick" here: that input is PickAndThrow's. This controller picks and
  // drops only through its own button (HandlePickDrop), and while it is
  // armed PickAndThrow hands it the press as a click of its fire button.
  //
  // The scratch input is the scratch button's: while the button cannot be
  // pressed (something is carried, nothing is aimed at, the play controls
  // are put away for a weapon or the catch) the key does nothing either.
  if (Input::GetButtonDown("Scratch") && (!scratchBtn || scratchBtn->activeInHierarchy())) Scratch();
  sprayWithWaterFire();
}

bool Pick_Throw_Manager::castAim(float length, LayerMask mask, GameObject** hit) const {
  Camera* cam = playerCamera.get();
  if (!cam) return false;
  Vec3 dir = cam->transform()->forward();
  dir = dir.magnitude() > 0.00001f ? dir.normalized() : Vec3::zero();
  RaycastHit h;
  if (!Physics::Raycast(cam->transform()->position(), dir, &h, length, mask) || !h.collider) return false;
  *hit = h.collider->gameObject();
  return *hit != nullptr;
}

bool Pick_Throw_Manager::otherHandFull() const {
  PickAndThrow* other = PickAndThrow::instance.get();
  return other && other->isHolding;
}

void Pick_Throw_Manager::setButtons(bool pickDrop, bool scratch, bool rat, bool chest) {
  show(pickDropButton, pickDrop);
  show(pickSprite, pickDrop);
  show(scratchBtn, scratch);
  show(RatMachineButton, rat);
  show(chestOpenBtn, chest);
}

void Pick_Throw_Manager::CheckForPickable() {
  GameObject* hit = nullptr;
  if (castAim(pickRange, interactionLayers, &hit)) {
    // Each match also hides what the others showed: a button left up from
    // the last thing aimed at would act on something no longer in view.
    if (pickableLayer.contains(hit->layer)) {
      // A rat is scratched, never carried; nor is what the pick would refuse
      // (the house's flowers and plungers carry tags of their own).
      const bool carriable = hit->CompareTag("Pickable") && !nameHas(hit, "Rat") && !otherHandFull();
      setButtons(carriable, true, false, false);
      scratchableObject = hit;
      return;
    }
    if (hit->CompareTag("GrandPa")) {
      // The pick/drop button keeps its state.
      show(scratchBtn, true);
      show(RatMachineButton, false);
      show(chestOpenBtn, false);
      scratchableObject = hit;
      return;
    }
    if (hit->CompareTag("RatMachine")) {
      setFieldValue(findUp(hit, "RatMachine"), "isPlayerNearby", true);
      setButtons(false, false, true, false);
      scratchableObject = nullptr;
      return;
    }
    if (hit->CompareTag("Chest")) {
      currentChest = dynamic_cast<Behaviour*>(findUp(hit, "ChestManager"));
      const bool* opened = fieldValue<bool>(currentChest.get(), "isOpened");
      if (currentChest && !(opened && *opened)) {
        setButtons(false, false, false, true);
        scratchableObject = nullptr;
        return;
      }
    }
  }
  setButtons(false, false, false, false);
  scratchableObject = nullptr;
}

void Pick_Throw_Manager::HandlePickDrop() {
  if (!heldObject)
    TryPickObject();
  else
    DropObject();
}

Collider* Pick_Throw_Manager::playerCollider() const {
  return gameObject() ? gameObject()->GetComponent<Collider>() : nullptr;
}

void Pick_Throw_Manager::TryPickObject() {
  if (otherHandFull()) return;
  GameObject* hit = nullptr;
  if (!castAim(pickRange, pickableLayer, &hit) || !hit->CompareTag("Pickable")) return;
  heldObject = hit;
  heldObjectRb = hit->GetComponent<Rigidbody>();
  // What was aimed at is now in the hand: a scratch must not reach it there.
  if (scratchableObject.get() == hit) scratchableObject = nullptr;
  // Without a body it stays where it is, held; the next click lets it go.
  if (!heldObjectRb) return;
  heldObjectRb->setKinematic(true);
  Collider* own = hit->GetComponent<Collider>();
  if (Collider* baby = playerCollider(); own && baby) Physics::IgnoreCollision(own, baby, true);
  if (auto* throwable = hit->GetComponent<ThrowableObject>()) {
    throwable->ResetCollisionState();
    throwable->impactSource = audioSource;  // its crash is heard through the baby's source
  }
  if (shrinksInHand(hit)) scaleBy(hit, 0.5f);
  Trace::record("pick", {{"object", hit->name}, {"by", std::string("Pick_Throw_Manager")}});
  if (holdPosition)
    StartRoutine(SmoothMoveToHand(heldObject, holdPosition));
  else
    Log::warning("Pick_Throw_Manager: holdPosition is not set on '" + name() +
                 "'; set the hold point so picked things come to the hand");
  show(pickSprite, false);
  show(throwSprite, true);
  show(scratchBtn, false);
  if (AnimationStyleSwitcher* styles = AnimationStyleSwitcher::Instance.get()) styles->ApplyStyleB();
}

Routine Pick_Throw_Manager::SmoothMoveToHand(Ref<GameObject> obj, Ref<Transform> hold) {
  if (!obj || !hold) co_return;
  Vec3 startPos = obj->transform()->position();
  Quat startRot = obj->transform()->rotation();
  float elapsed = 0;
  // Dropped before it arrived: it is no longer ours to move.
  auto stillHeld = [this, obj, hold] { return obj && hold && heldObject.get() == obj.get(); };
  while (elapsed < kMoveSeconds) {
    if (!stillHeld()) co_return;
    float k = elapsed / kMoveSeconds;
    obj->transform()->setPosition(lerp(startPos, hold->position(), mathf::clamp01(k)));
    obj->transform()->setRotation(nlerp(startRot, hold->rotation(), k));
    elapsed += Time::deltaTime;
    co_await NextFrame();
  }
  if (!stillHeld()) co_return;
  obj->transform()->SetPositionAndRotation(hold->position(), hold->rotation());
  obj->transform()->SetParent(hold.get(), true);
  obj->transform()->localPosition = Vec3::zero();
}

Vec3 Pick_Throw_Manager::dropDirection(GameObject* held) const {
  Camera* cam = playerCamera.get();
  if (!cam) return Vec3::zero();
  Vec3 aim = cam->transform()->forward();
  aim = aim.magnitude() > 0.00001f ? aim.normalized() : Vec3::zero();
  // The held object sits on the camera's line and the baby right in front
  // of it: the ray looks past both for what the player is aiming at.
  LayerMask mask = LayerMask::defaultRaycastLayers();
  if (int player = Layers::nameToLayer("Player"); player >= 0) mask.value &= ~(1u << player);
  const RaycastHit* first = nullptr;
  std::vector<RaycastHit> hits = Physics::RaycastAll(cam->transform()->position(), aim, kDropRayLength, mask);
  for (const RaycastHit& h : hits) {
    GameObject* what = h.gameObject();
    if (!what || what->transform()->IsChildOf(held->transform())) continue;
    if (!first || h.distance < first->distance) first = &h;
  }
  if (!first) return aim;
  Vec3 to = first->point - held->transform()->position();
  return to.magnitude() > 0.00001f ? to.normalized() : Vec3::zero();
}

void Pick_Throw_Manager::DropObject() {
  GameObject* obj = heldObject.get();
  if (!obj) return;
  auto* throwable = obj->GetComponent<ThrowableObject>();
  if (throwable) {
    throwable->thrownByPlayer = true;
    throwable->impactSource = audioSource;
  }
  Vec3 dir = dropDirection(obj);
  obj->transform()->SetParent(nullptr, true);
  Collider* own = obj->GetComponent<Collider>();
  if (Collider* baby = playerCollider(); own && baby) Physics::IgnoreCollision(own, baby, false);
  if (Rigidbody* body = heldObjectRb.get()) {
    body->setKinematic(false);
    body->AddForce(dir * throwForce, ForceMode::Impulse);
  }
  // Only what the pick shrank grows back (a body-less flower was never shrunk).
  if (shrinksInHand(obj) && heldObjectRb) scaleBy(obj, 2.0f);
  Trace::record("drop",
                {{"object", obj->name}, {"dx", double{dir.x}}, {"dy", double{dir.y}}, {"dz", double{dir.z}}});
  heldObject = nullptr;
  heldObjectRb = nullptr;
  show(pickDropButton, false);
  show(throwSprite, false);
  show(scratchBtn, true);
  if (AnimationStyleSwitcher* styles = AnimationStyleSwitcher::Instance.get()) styles->ApplyStyleA();
}

Behaviour* Pick_Throw_Manager::grannyToAnger() const {
  // The GrandPa the looks loader put on show plays; the scene's fixed one
  // would be a hidden GrandPa once another is chosen.
  if (SelectPlayer::instance)
    if (auto* him = dynamic_cast<Behaviour*>(findComponent(SelectPlayer::playingGrandPa(), "GrandPa")))
      return him;
  if (granny) return granny.get();
  // No GrandPa set and no looks loader: the one on show.
  return dynamic_cast<Behaviour*>(findInScene("GrandPa"));
}

void Pick_Throw_Manager::Scratch() {
  GameObject* target = scratchableObject.get();
  if (!target || nameHas(target, "football")) return;
  ++currentScratches;
  show(catRightHand, true);
  show(scratchPNG, true);
  if (audioSource && scratchSound) audioSource->PlayOneShot(scratchSound);
  // Each scratch takes the paw down after its own 0.35 s, scratches in between or not.
  Invoke(&Pick_Throw_Manager::DisableScratchHand, kScratchHandSeconds);
  Trace::record("scratch", {{"object", target->name}, {"count", int64_t{currentScratches}}});
  const int ratLayer = Layers::nameToLayer("Rat");
  if (target->CompareTag("GrandPa")) {
    if (Component* him = findUp(target, "GrandPa")) callHandler(him, "GetAngryFrom", std::string("scratch"));
  } else if (ratLayer >= 0 && target->layer == ratLayer) {
    scratchAway(target);
    // The rat machine comes with the rats; until then there is nothing to put back.
    if (Component* machine = ratMachine.get())
      if (askHandler<bool>(machine, "AreAllRatsDisabled").value_or(false))
        callHandler(machine, "ResetRatsToStartPositions", {});
  } else {
    if (objectiveManager && isCurrentObjective(texts::kScratchObject)) completeCurrentObjective();
    scratchAway(target);
    // "2 or more": a GrandPa or rat scratch may have lifted the count past 2,
    // and the next ordinary scratch still angers him and starts the count again.
    if (currentScratches >= kScratchesToAnger) {
      if (Behaviour* him = grannyToAnger()) callHandler(him, "GetAngryFrom", std::string("scratches"));
      currentScratches = 0;
    }
  }
  scratchableObject = nullptr;
  show(scratchBtn, false);
}

void Pick_Throw_Manager::scratchAway(GameObject* target) {
  Vec3 at = target->transform()->position();
  target->SetActive(false);
  if (GameObject* effect = scratchParticleEffect.get()) {
    GameObject* copy = Instantiate(effect, at, Quat::identity());
    if (copy) Destroy(copy, kEffectSeconds);
  }
}

void Pick_Throw_Manager::DisableScratchHand() {
  show(catRightHand, false);
  show(scratchPNG, false);
}

}  // namespace game
