#include "game/player/PickAndThrow.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "game/player/AnimalController.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/SceneLinks.h"
#include "game/player/ThrowableObject.h"
#include "game/player/TrajectoryRenderer.h"

using namespace engine;

namespace {
// Camera forward, or zero when there is no usable camera.
Vec3 aimDirection(const Camera* cam) { return cam ? cam->transform()->forward().normalized() : Vec3::zero(); }
}  // namespace

void PickAndThrow::Awake() {
  instance = this;
  // The fire button's click is wired by the weapon code, which owns FireWeapon.
}

void PickAndThrow::Update() {
  // Something else (a timer, the scene) may have removed what we carried.
  if (isHolding && !heldObject) isHolding = false;
  blendHandRig();
  aim();
  HighlightPickable();
  pickBtnFunctionality();
  // "WaterFire" belongs to the weapon code.
}

void PickAndThrow::blendHandRig() {
  if (!handRig) return;
  float target = isHolding ? 1.0f : 0.0f;
  float t = mathf::clamp01(Time::deltaTime * rigBlendSpeed);
  handRig->weight = handRig->weight + (target - handRig->weight) * t;
}

void PickAndThrow::aim() {
  if (isHolding) {
    if (aimDot) aimDot->SetActive(false);
    Vec3 flat = aimDirection(Camera::main());
    flat.y = 0;
    flat = flat.normalized();
    predictedThrowVelocity =
        Vec3(flat.x * throwForce, verticalCurve.Evaluate(0.5f) * curveHeightMultiplier, flat.z * throwForce);
    // The throw is an impulse, so the object leaves at impulse / mass: the
    // preview follows the object actually held, not a 1 kg one.
    Vec3 launch = predictedThrowVelocity;
    if (GameObject* held = heldObject.get())
      if (Rigidbody* body = held->GetComponent<Rigidbody>(); body && body->mass > 0)
        launch = launch / body->mass;
    if (trajectoryRenderer && hand) trajectoryRenderer->ShowTrajectory(hand->position(), launch);
  } else {
    if (aimDot) aimDot->SetActive(true);
    if (trajectoryRenderer) trajectoryRenderer->HideTrajectory();
  }
}

bool PickAndThrow::castAim(GameObject** hitObject, Collider** hitCollider) const {
  Camera* cam = Camera::main();
  if (!cam) return false;
  LayerMask pickable = pickableLayer;
  const int playerLayer = Layers::nameToLayer("Player");
  if (playerLayer >= 0) pickable.value &= ~(1u << playerLayer);
  LayerMask mask(pickable.value | blockingLayers.value);
  if (playerLayer >= 0) mask.value &= ~(1u << playerLayer);  // the baby never blocks its own aim
  RaycastHit hit;
  if (!Physics::Raycast(cam->transform()->position(), aimDirection(cam), &hit, kReach, mask)) return false;
  if (!hit.collider) return false;
  GameObject* go = hit.collider->gameObject();
  if (!go || !pickable.contains(go->layer)) return false;  // a wall first: what is behind it is hidden
  *hitObject = go;
  if (hitCollider) *hitCollider = hit.collider;
  return true;
}

void PickAndThrow::setOutline(GameObject* obj, bool on) {
  if (!obj) return;
  Outline* outline = obj->GetComponent<Outline>();
  if (!outline) outline = obj->GetComponentInChildren<Outline>(true);
  if (outline) outline->setEnabled(on);
}

void PickAndThrow::EnableOutline(GameObject* obj) { setOutline(obj, true); }

void PickAndThrow::DisableHighlight() {
  setOutline(currentHighlighted.get(), false);
  currentHighlighted = nullptr;
  if (pickButtonHighlighter) pickButtonHighlighter->SetActive(false);
  isRatMachineTargeted = false;
}

void PickAndThrow::HighlightPickable() {
  if (isHolding) {
    DisableHighlight();
    return;
  }
  if (!Camera::main()) return;
  GameObject* hit = nullptr;
  if (!castAim(&hit, nullptr)) {
    // The chest flag stays: a closed chest looked at last is still what the
    // next pick press opens, until something else is aimed at.
    DisableHighlight();
    return;
  }
  if (hit != currentHighlighted.get()) {
    setOutline(currentHighlighted.get(), false);
    currentHighlighted = nullptr;
    EnableOutline(hit);
    currentHighlighted = hit;
    if (hit->CompareTag("RatMachine") && SceneLinks::isCurrentObjective(ObjectiveText::kReleaseRats)) {
      isRatMachineTargeted = true;
      SceneLinks::writeBool(SceneLinks::componentOfType(hit, "RatMachine"), "isPlayerNearby", true);
    } else if (hit->CompareTag("Chest")) {
      currentChest = dynamic_cast<Behaviour*>(SceneLinks::componentOfType(hit, "ChestManager"));
      if (currentChest && !SceneLinks::readBool(currentChest.get(), "isOpened", false))
        isChestTargeted = true;
    } else {
      isRatMachineTargeted = false;
      isChestTargeted = false;
    }
  }
  if (pickButtonHighlighter) pickButtonHighlighter->SetActive(true);
}

void PickAndThrow::pickBtnFunctionality() {
  if (!Input::GetButtonDown("Pick")) return;
  if (isRatMachineTargeted) {
    SceneLinks::ReleaseRats();
  } else if (isChestTargeted) {
    SceneLinks::OpenChest();
  } else if (isHolding) {
    if (thirdPersonScript && thirdPersonScript->anim) thirdPersonScript->anim->SetTrigger("Throw");
  } else {
    TryPickUp();
  }
}

void PickAndThrow::TryPickUp() {
  GameObject* hit = nullptr;
  Collider* collider = nullptr;
  if (!castAim(&hit, &collider)) return;
  if (collider->CompareTag("RatMachine")) return;
  if (!hand) {
    Log::warning("PickAndThrow: hand is not set on '" + name() + "'; set the hold point to pick things up");
    return;
  }
  heldObject = hit;
  // Scripted runs and bug reports read the pick and the throw from the trace.
  Trace::record("pick", {{"object", hit->name}});
  SoundPlay(pickClip);
  StartRoutine(MoveToHand(heldObject));
  if (styleSwitcher) styleSwitcher->ApplyStyleB();
  if (auto* throwable = hit->GetComponent<ThrowableObject>()) throwable->ResetCollisionState();
}

Routine PickAndThrow::MoveToHand(Ref<GameObject> obj) {
  isHolding = true;
  DisableHighlight();
  if (!obj) co_return;
  if (auto* body = obj->GetComponent<Rigidbody>()) body->setKinematic(true);
  if (auto* collider = obj->GetComponent<Collider>()) collider->setEnabled(false);
  Vec3 startPos = obj->transform()->position();
  Quat startRot = obj->transform()->rotation();
  float elapsed = 0;
  // A throw before the object arrives ends the move: it is no longer ours.
  auto stillHeld = [this, obj] { return obj && hand && heldObject.get() == obj.get(); };
  while (elapsed < moveDuration) {
    if (!stillHeld()) co_return;
    float k = mathf::clamp01(moveDuration > 0 ? elapsed / moveDuration : 1.0f);
    obj->transform()->setPosition(lerp(startPos, hand->position(), k));
    obj->transform()->setRotation(slerp(startRot, hand->rotation(), k));
    elapsed += Time::deltaTime;
    co_await NextFrame();
  }
  if (!stillHeld()) co_return;
  obj->transform()->SetPositionAndRotation(hand->position(), hand->rotation());
  obj->transform()->SetParent(hand.get(), true);
}

void PickAndThrow::ThrowObject() {
  GameObject* obj = heldObject.get();
  if (!obj) return;
  if (auto* throwable = obj->GetComponent<ThrowableObject>()) throwable->thrownByPlayer = true;
  obj->transform()->SetParent(nullptr, true);
  Rigidbody* body = obj->GetComponent<Rigidbody>();
  if (body) body->setKinematic(false);
  if (auto* collider = obj->GetComponent<Collider>()) collider->setEnabled(true);
  if (body) body->AddForce(predictedThrowVelocity, ForceMode::Impulse);
  SoundPlay(throwClip);
  Trace::record("throw", {{"object", obj->name},
                          {"vx", double{predictedThrowVelocity.x}},
                          {"vy", double{predictedThrowVelocity.y}},
                          {"vz", double{predictedThrowVelocity.z}}});
  heldObject = nullptr;
  isHolding = false;
}

void PickAndThrow::SoundPlay(const ClipHandle& clip) {
  if (audioSource && clip) audioSource->PlayOneShot(clip);
}

void PickAndThrow::SoundPlay(const ClipHandle& clip, Vec3 position) {
  if (audioSource && clip) audioSource->PlayOneShotAt(clip, position);
}
