// Contact callbacks after each fixed step. Every call is listed first (by
// instance id) and made afterwards, each target looked up again just before
// its call: a callback may destroy, hide or add objects and bodies.

#include <set>
#include <utility>

#include "engine/physics/physics_system.h"
#include "engine/physics/system_detail.h"

namespace engine {

using physics::detail::findAs;

namespace {

enum class CallKind { Collision, Trigger, Particle };

struct Call {
  CallKind kind;
  uint64_t behaviour;
  uint64_t self = 0;   // Collision: the receiving side's collider
  uint64_t other = 0;  // Collision/Trigger: the other collider; Particle: the object to pass
  Vec3 relativeVelocity;
  std::vector<ContactPoint> contacts;
};

void behavioursOf(const GameObject* go, std::vector<uint64_t>& out) {
  if (!go) return;
  for (const auto& c : go->components())
    if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->enabledInWorld()) out.push_back(b->instanceId());
}

// The object a collision reports to: the body's owner, else the collider's.
GameObject* ownerOf(const Collider* c, const Rigidbody* rb) {
  return rb ? rb->gameObject() : c->gameObject();
}

}  // namespace

void PhysicsSystem::deliverContacts() {
  std::vector<physics::ContactEvent> contacts;
  contacts.swap(pendingContacts_);
  std::vector<physics::ParticleHit> particleHits;
  particleHits.swap(pendingParticleHits_);
  if (contacts.empty() && particleHits.empty()) return;

  std::vector<Call> calls;
  std::vector<uint64_t> targets;
  for (const physics::ContactEvent& e : contacts) {
    Collider* a = findAs<Collider>(e.colliderUserA);
    Collider* b = findAs<Collider>(e.colliderUserB);
    if (!a || !b) continue;
    Rigidbody* ra = attachedBody(a);
    Rigidbody* rbB = attachedBody(b);
    if (e.isTrigger) {
      // Both colliders' objects hear it, and their bodies' owners.
      auto side = [&](Collider* self, Rigidbody* body, Collider* other) {
        targets.clear();
        behavioursOf(self->gameObject(), targets);
        if (body && body->gameObject() != self->gameObject()) behavioursOf(body->gameObject(), targets);
        for (uint64_t t : targets)
          calls.push_back({CallKind::Trigger, t, self->instanceId(), other->instanceId()});
      };
      side(a, ra, b);
      side(b, rbB, a);
      continue;
    }
    std::vector<ContactPoint> forA, forB;
    for (const physics::ContactPointData& p : e.points) {
      // The event's normals point from B toward A.
      forA.push_back({p.point, p.normal});
      forB.push_back({p.point, -p.normal});
    }
    targets.clear();
    behavioursOf(ownerOf(a, ra), targets);
    for (uint64_t t : targets)
      calls.push_back({CallKind::Collision, t, a->instanceId(), b->instanceId(), e.relativeVelocity, forA});
    targets.clear();
    behavioursOf(ownerOf(b, rbB), targets);
    for (uint64_t t : targets)
      calls.push_back({CallKind::Collision, t, b->instanceId(), a->instanceId(), -e.relativeVelocity, forB});
  }

  // One call per emitter and object per step, however many particles hit.
  std::set<std::pair<uint64_t, uint64_t>> seen;
  for (const physics::ParticleHit& h : particleHits) {
    Collider* c = findAs<Collider>(h.colliderUser);
    auto* ps = findAs<ParticleSystem>(h.emitter);
    if (!c || !ps) continue;
    GameObject* hit = c->gameObject();
    GameObject* emitter = ps->gameObject();
    if (!seen.insert({ps->instanceId(), hit->instanceId()}).second) continue;
    targets.clear();
    behavioursOf(hit, targets);
    Rigidbody* rb = attachedBody(c);
    if (rb && rb->gameObject() != hit) behavioursOf(rb->gameObject(), targets);
    for (uint64_t t : targets) calls.push_back({CallKind::Particle, t, 0, emitter->instanceId()});
    targets.clear();
    behavioursOf(emitter, targets);
    for (uint64_t t : targets) calls.push_back({CallKind::Particle, t, 0, hit->instanceId()});
  }

  for (Call& call : calls) {
    auto* b = findAs<Behaviour>(call.behaviour);
    if (!b || !b->enabledInWorld()) continue;
    switch (call.kind) {
      case CallKind::Collision: {
        Collider* self = findAs<Collider>(call.self);
        Collider* other = findAs<Collider>(call.other);
        if (!self || !other) break;
        Collision col;
        col.collider = other;
        col.rigidbody = attachedBody(other);
        col.gameObject = ownerOf(other, col.rigidbody);
        col.transform = col.gameObject->transform();
        col.relativeVelocity = call.relativeVelocity;
        col.contacts = std::move(call.contacts);
        b->OnCollisionEnter(col);
        break;
      }
      case CallKind::Trigger:
        if (Collider* other = findAs<Collider>(call.other)) b->OnTriggerEnter(other);
        break;
      case CallKind::Particle:
        if (auto* go = findAs<GameObject>(call.other)) b->OnParticleCollision(go);
        break;
    }
  }
}

}  // namespace engine
