/*
 * Handles one impact for each throw of an object: burst, sound, sticking, breaking and the hit on
 * GrandPa, in that order. hasCollided lets the first hard enough collision through and blocks
 * later ones until ResetCollisionState re-arms the object, while thrownByPlayer marks a throw that
 * may count against GrandPa. A plunger takes a longer path: it sticks to the surface, is released
 * by a timed call and is then destroyed. The football's goal comes through the trigger callback
 * and does not depend on either flag.
 */
#include "game/player/ThrowableObject.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/core/GameTexts.h"
#include "game/core/ObjectiveManager.h"

namespace game {
using namespace engine;

void ThrowableObject::Awake() { rb = GetComponent<Rigidbody>(); }

void ThrowableObject::OnEnable() {
  // Only objects tagged Bullet get a lifetime here, counted from the moment they are enabled.
  if (CompareTag("Bullet")) Destroy(gameObject(), kBulletLife);
}

void ThrowableObject::ResetCollisionState() {
  hasCollided = false;
  thrownByPlayer = false;
}

void ThrowableObject::OnCollisionEnter(const Collision& collision) {
  if (hasCollided) return;
  GameObject* other = collision.gameObject;
  // Soft contacts and the player return before hasCollided is set, so an object that brushes the
  // player's hand or settles gently still has its one impact to spend.
  if (collision.relativeVelocity.magnitude() <= kImpactSpeed) return;
  if (other && other->CompareTag("Player")) return;
  // What a thrown object strikes is heard through the same source.
  if (other && !impactSource)
    if (auto* striker = other->GetComponent<ThrowableObject>()) impactSource = striker->impactSource;
  hasCollided = true;
  spawnImpactBurst();

  if (CompareTag("Plunger")) StickToSurface(collision);

  // Heard where it struck, so the player can tell a crash behind the sofa
  // from one at their feet.
  if (AudioSource* source = impactSource.get(); source && audioClip)
    source->PlayOneShotAt(audioClip, transform()->position());

  if (GameObject* broken = brokenVersion.get()) {
    if (CompareTag("Flower") && isCurrentObjective(texts::kBreakFlower)) completeCurrentObjective();
    Transform* t = transform();
    Vec3 at = t->position();
    // The code below still reads this object's transform, for the copy's rotation and for the
    // scatter centre, so it counts on Destroy not taking effect at once.
    Destroy(gameObject());
    if (GameObject* copy = Instantiate(broken, at, t->rotation())) {
      ScatterPieces(copy);
      Destroy(copy, kPieceLife);
    }
  }

  // The mark is cleared after the first impact of any kind: an object that bounces off a wall into
  // GrandPa does not count as a hit.
  if (thrownByPlayer && other && other->CompareTag("GrandPa")) hitGrandPa(other);
  thrownByPlayer = false;
}

void ThrowableObject::spawnImpactBurst() {
  if (impactBurst <= 0) return;
  int count = std::min(impactBurst, 200);  // a scene value: keep the puff a puff
  Vec3 at = transform()->position();
  // Built in one batch so the emitter wakes with these settings and fires once.
  World::get().beginBatch();
  GameObject* puff = GameObject::Create("ImpactBurst");
  puff->transform()->setPosition(at);
  // Turns the emitter's forward axis to world up, so the cone of particles opens upwards whatever
  // the object's own rotation.
  puff->transform()->setRotation(Quat::fromToRotation(Vec3::forward(), Vec3::up()));
  auto* ps = puff->AddComponent<ParticleSystem>();
  ps->look = "bang";
  ps->looping = false;
  ps->rateOverTime = 0;
  ps->burstCount = count;
  ps->startSpeed = 3;
  ps->startLifetime = 0.45f;
  ps->startSize = 0.07f;
  ps->coneAngle = 75;
  ps->gravityModifier = 0.5f;
  ps->collision = false;
  World::get().endBatch();
  Destroy(puff, kBurstLife);
  Trace::record("impact_burst", {{"object", gameObject()->name},
                                 {"x", double{at.x}},
                                 {"y", double{at.y}},
                                 {"z", double{at.z}},
                                 {"count", int64_t{count}}});
}

void ThrowableObject::hitGrandPa(GameObject* other) {
  Log::info("Hittttttttttt" + other->name);
  // GrandPa's reaction lives with GrandPa: ask the struck object, or the
  // object it is part of, to take the hit; a dummy without one ignores it.
  for (Transform* t = other->transform(); t; t = t->parent())
    if (t->gameObject()->SendMessage("GetHit")) break;
  if (isCurrentObjective(texts::kThrowAtGrandPa)) ObjectiveManager::Obj_escapedFromGranny = true;
}

void ThrowableObject::StickToSurface(const Collision& collision) {
  // Kinematic first, so that physics does not pull the plunger away from the pose set below.
  if (rb) rb->setKinematic(true);
  Transform* t = transform();
  if (!collision.contacts.empty()) {
    const ContactPoint& contact = collision.contacts.front();
    float halfHeight = 0;
    // Half the bounds' height moves the centre out from the surface: a collider 0.2 high ends 0.1
    // from the contact along its normal. Without a collider the offset stays 0.
    if (Collider* own = GetComponent<Collider>()) halfHeight = own->bounds().size().y * 0.5f;
    t->setPosition(contact.point + contact.normal * halfHeight);
    // Adds the rotation that takes the current up axis onto the normal, instead of setting a fresh
    // one.
    t->setRotation(Quat::fromToRotation(t->up(), contact.normal) * t->rotation());
  }
  // Parenting with the world pose kept lets the plunger ride on a surface that moves.
  if (collision.transform) t->SetParent(collision.transform, true);
  Invoke(&ThrowableObject::UnstickAndDestroy, kStickTime);
}

void ThrowableObject::UnstickAndDestroy() {
  // Undoes StickToSurface: it leaves the surface with its world pose kept, and physics then lets
  // it fall until it is destroyed.
  transform()->SetParent(nullptr, true);
  if (rb) rb->setKinematic(false);
  Destroy(gameObject(), kFallenPlungerLife);
}

void ThrowableObject::ScatterPieces(GameObject* brokenObj) {
  if (!brokenObj) return;
  Vec3 centre = transform()->position();
  for (Transform* piece : brokenObj->transform()->children())
    if (Rigidbody* body = piece->gameObject()->GetComponent<Rigidbody>())
      body->AddExplosionForce(kScatterForce, centre, kScatterRadius);
}

void ThrowableObject::OnTriggerEnter(Collider* other) {
  if (!other || !other->CompareTag("FootBallNet")) return;
  // The search is case-sensitive and matches part of a name, so "football (1)" counts and
  // "Football" does not.
  if (gameObject()->name.find("football") == std::string::npos) return;
  Trace::record("football_in_net", {{"object", gameObject()->name}, {"net", other->gameObject()->name}});
  if (isCurrentObjective(texts::kFootballInNet)) completeCurrentObjective();
}

}  // namespace game
