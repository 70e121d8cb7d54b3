#include "game/player/PickAndThrow.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "game/core/Accessibility.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/SceneCalls.h"
#include "game/player/AnimalController.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/Pick_Throw_Manager.h"
#include "game/player/ThrowableObject.h"
#include "game/player/TrajectoryRenderer.h"

namespace game {
using namespace engine;

namespace {
// Camera forward, or zero when there is no usable camera.
Vec3 aimDirection(const Camera* cam) { return cam ? cam->transform()->forward().normalized() : Vec3::zero(); }

// Seconds: the shortest flight a throw is given, so a target at the baby's
// feet gets a short toss rather than a spike at any speed.
constexpr float kMinFlight = 0.15f;
// Metres in front of the hand a hit must be to count as the target: what the
// camera ray crosses between the camera and the baby is not aimed at.
constexpr float kMinAhead = 0.05f;
constexpr int kLeadPasses = 3;  // a moving target: aim, see where it will be, aim again
// Seconds: the most of the arc hidden inside the held object before it shows.
constexpr float kMaxHiddenArc = 0.25f;

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Half the size of the object's own collider (metres, scaled): how far the
// arc travels inside the object before it leaves it.
float holdRadius(GameObject* obj) {
  Collider* c = obj ? obj->GetComponent<Collider>() : nullptr;
  if (!c) return 0;
  Vec3 s = obj->transform()->lossyScale();
  float scale = std::fmax(std::fabs(s.x), std::fmax(std::fabs(s.y), std::fabs(s.z)));
  float r = 0;
  if (auto* box = dynamic_cast<BoxCollider*>(c))
    r = 0.5f * std::fmax(box->size->x, std::fmax(box->size->y, box->size->z));
  else if (auto* sphere = dynamic_cast<SphereCollider*>(c))
    r = sphere->radius;
  else if (auto* capsule = dynamic_cast<CapsuleCollider*>(c))
    r = std::fmax(capsule->radius, 0.5f * capsule->height);
  return r * scale;
}
}  // namespace

void PickAndThrow::Awake() {
  instance = this;
  listenToFireButton();
}

void PickAndThrow::Update() {
  // Something else (a timer, the scene) may have removed what we carried.
  if (isHolding && !heldObject) isHolding = false;
  blendHandRig();
  aim();
  // Nothing is aimed at while either controller holds a weapon: the pick
  // button is gone with the play buttons, and a pick press is the armed
  // controller's fire button. The second controller never reads "Pick", so
  // its press is passed on from here and no update order lets one press
  // both fire there and pick here.
  Pick_Throw_Manager* second = Pick_Throw_Manager::instance.get();
  if (armed()) {
    DisableHighlight();
    fireWithPickPress();
  } else if (second && second->armed()) {
    DisableHighlight();
    if (Input::GetButtonDown("Pick")) second->clickFireButton();
  } else {
    HighlightPickable();
    pickBtnFunctionality();
  }
  sprayWithWaterFire();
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
    if (!hand) return;
    Vec3 start = hand->position();
    Vec3 launch = launchVelocity(start);
    predictedThrowVelocity = launch * heldMass();
    if (trajectoryRenderer) {
      // Drawn from where the flight leaves the held object: the part inside
      // it would be hidden anyway, and the line should start in front of it.
      float speed = launch.magnitude();
      float hidden = speed > 0 ? std::fmin(holdRadius(heldObject.get()) / speed, kMaxHiddenArc) : 0.0f;
      trajectoryRenderer->ShowTrajectory(start, launch, hidden);
    }
  } else {
    if (aimDot) aimDot->SetActive(true);
    if (trajectoryRenderer) trajectoryRenderer->HideTrajectory();
  }
}

float PickAndThrow::heldMass() const {
  if (GameObject* held = heldObject.get())
    if (Rigidbody* body = held->GetComponent<Rigidbody>(); body && body->mass > 0) return body->mass;
  return 1;
}

bool PickAndThrow::findThrowTarget(Vec3 from, Vec3* point, Vec3* velocity) const {
  Camera* cam = Camera::main();
  Vec3 dir = aimDirection(cam);
  Vec3 ahead = flat(dir);
  if (!cam || ahead.magnitude() <= 0.00001f || throwRange <= 0) return false;
  ahead = ahead.normalized();
  Vec3 eye = cam->transform()->position();
  LayerMask mask = LayerMask::defaultRaycastLayers();
  if (int player = Layers::nameToLayer("Player"); player >= 0) mask.value &= ~(1u << player);
  GameObject* held = heldObject.get();
  float reach = engine::distance(eye, from) + throwRange;
  for (const RaycastHit& hit : Physics::RaycastAll(eye, dir, reach, mask)) {
    GameObject* what = hit.gameObject();
    if (!what || (held && what->transform()->IsChildOf(held->transform()))) continue;
    Vec3 off = hit.point - from;
    if (dot(off, ahead) < kMinAhead) continue;
    if (flat(off).magnitude() > throwRange) return false;
    *point = hit.point;
    *velocity = Vec3::zero();
    if (auto* agent = what->GetComponentInParent<NavMeshAgent>(); agent && agent->enabled())
      *velocity = flat(agent->velocity());
    else if (hit.rigidbody && !hit.rigidbody->kinematic())
      *velocity = flat(hit.rigidbody->velocity());
    return true;
  }
  return false;
}

Vec3 PickAndThrow::launchVelocity(Vec3 from) const {
  Vec3 ahead = flat(aimDirection(Camera::main()));
  ahead = ahead.magnitude() > 0.00001f ? ahead.normalized() : Vec3::zero();
  Vec3 target, moving;
  if (throwForce <= 0 || !findThrowTarget(from, &target, &moving)) {
    Vec3 plain = ahead * throwForce;
    plain.y = verticalCurve.Evaluate(0.5f) * curveHeightMultiplier;
    return plain;
  }
  float g = Physics::gravity().y;
  Vec3 aimed = target;
  float t = kMinFlight;
  for (int i = 0; i < kLeadPasses; ++i) {
    t = std::fmax(flat(aimed - from).magnitude() / throwForce, kMinFlight);
    aimed = target + moving * t;
  }
  Vec3 d = aimed - from;
  t = std::fmax(flat(d).magnitude() / throwForce, kMinFlight);
  return {d.x / t, d.y / t - 0.5f * g * t, d.z / t};
}

bool PickAndThrow::castAim(Camera* cam, GameObject** hitObject, Collider** hitCollider) const {
  if (!cam) return false;
  // One free hand: while the other controller carries something (on the
  // camera's line, in reach), nothing is aimed at or picked here.
  if (Pick_Throw_Manager* other = Pick_Throw_Manager::instance.get(); other && other->heldObject)
    return false;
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
  if (outline && on) Accessibility::StyleHighlight(outline);
  if (outline) outline->setEnabled(on);
}

void PickAndThrow::EnableOutline(GameObject* obj) { setOutline(obj, true); }

void PickAndThrow::DisableHighlight() {
  setOutline(currentHighlighted.get(), false);
  currentHighlighted = nullptr;
  if (pickButtonHighlighter) pickButtonHighlighter->SetActive(false);
  // The aim left what it was on: the next pick press must not start the
  // machine or open a chest seen from across the room.
  isRatMachineTargeted = false;
  isChestTargeted = false;
}

void PickAndThrow::HighlightPickable() {
  if (isHolding) {
    DisableHighlight();
    return;
  }
  // Finding the main camera walks the scene: once a frame is enough.
  Camera* cam = Camera::main();
  if (!cam) return;
  GameObject* hit = nullptr;
  if (!castAim(cam, &hit, nullptr)) {
    DisableHighlight();
    return;
  }
  if (hit != currentHighlighted.get()) {
    setOutline(currentHighlighted.get(), false);
    currentHighlighted = nullptr;
    EnableOutline(hit);
    currentHighlighted = hit;
    if (hit->CompareTag("RatMachine") && isCurrentObjective(texts::kReleaseRats)) {
      isRatMachineTargeted = true;
      isChestTargeted = false;
      setFieldValue(findComponent(hit, "RatMachine"), "isPlayerNearby", true);
    } else if (hit->CompareTag("Chest")) {
      isRatMachineTargeted = false;
      currentChest = dynamic_cast<Behaviour*>(findComponent(hit, "ChestManager"));
      const bool* opened = fieldValue<bool>(currentChest.get(), "isOpened");
      isChestTargeted = currentChest && !(opened && *opened);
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
    // The rat machine lives with GrandPa's folder: asked by its handler.
    if (Component* machine = findInScene("RatMachine")) callHandler(machine, "ReleaseRats", {});
  } else if (isChestTargeted) {
    if (GameManager* hub = GameManager::instance.get()) hub->OpenChest();
  } else if (isHolding) {
    if (thirdPersonScript && thirdPersonScript->anim) thirdPersonScript->anim->SetTrigger("Throw");
  } else {
    TryPickUp();
  }
}

void PickAndThrow::TryPickUp() {
  GameObject* hit = nullptr;
  Collider* collider = nullptr;
  if (!castAim(Camera::main(), &hit, &collider)) return;
  // The machine and the chests are aimed at to be used, never carried off:
  // an opened chest stays aimable (its outline), but a pick press on it is nothing.
  for (const char* fixture : {"RatMachine", "Chest"})
    if (collider->CompareTag(fixture) || hit->CompareTag(fixture)) return;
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
  if (auto* throwable = hit->GetComponent<ThrowableObject>()) {
    throwable->ResetCollisionState();
    throwable->impactSource = audioSource;  // its crash is heard through the baby's source
  }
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
  // The clip has swung the hand since the preview: aim again from where the
  // object leaves, before its collider is back in the way of the camera ray.
  Vec3 launch = launchVelocity(obj->transform()->position());
  predictedThrowVelocity = launch * heldMass();
  if (auto* throwable = obj->GetComponent<ThrowableObject>()) {
    throwable->thrownByPlayer = true;
    throwable->impactSource = audioSource;
  }
  obj->transform()->SetParent(nullptr, true);
  Rigidbody* body = obj->GetComponent<Rigidbody>();
  if (body) body->setKinematic(false);
  if (auto* collider = obj->GetComponent<Collider>()) collider->setEnabled(true);
  if (body) body->AddForce(predictedThrowVelocity, ForceMode::Impulse);
  SoundPlay(throwClip);
  // The velocity it leaves with (m/s), whatever it weighs.
  Trace::record(
      "throw",
      {{"object", obj->name}, {"vx", double{launch.x}}, {"vy", double{launch.y}}, {"vz", double{launch.z}}});
  heldObject = nullptr;
  isHolding = false;
}

void PickAndThrow::SoundPlay(const ClipHandle& clip) {
  if (audioSource && clip) audioSource->PlayOneShot(clip);
}

void PickAndThrow::SoundPlay(const ClipHandle& clip, Vec3 position) {
  if (audioSource && clip) audioSource->PlayOneShotAt(clip, position);
}

}  // namespace game
