// Contact callbacks after each fixed step. Every call is listed first (by
// instance id) and made afterwards, each target looked up again just before
// its call: a callback may destroy, hide or add objects and bodies.

#include <algorithm>
#include <cstddef>
#include <utility>

#include "engine/physics/physics_system.h"
#include "engine/physics/system_detail.h"

namespace engine {

using physics::detail::findAs;

namespace {

// Turns the step's queued contact, trigger and particle events into calls on behaviours. Events
// are first resolved to live objects and flattened into a call list that holds ids and ranges into
// one shared point array. A second pass then looks the ids up again and makes the calls, so no
// object pointer is carried from one callback to the next. Working lists are swapped out of the
// members at the start and back at the end, which keeps their storage from step to step.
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

// Works on local vectors, so events queued by a callback go into the pending members and not into
// the lists being read here.
void PhysicsSystem::deliverContacts() {
  using Call = ContactCall;
  using CallKind = Call::Kind;
  if (pendingContacts_.empty() && pendingParticleHits_.empty()) return;
  std::vector<physics::ContactEvent> contacts;
  contacts.swap(deliveringContacts_);
  // Points of the previous delivery are handed back here, just before the emptied list trades
  // places with the pending one.
  contactPoints_.release(contacts);
  contacts.swap(pendingContacts_);
  std::vector<physics::ParticleHit> particleHits;
  particleHits.swap(deliveringHits_);
  particleHits.clear();
  particleHits.swap(pendingParticleHits_);
  std::vector<Call> calls;
  calls.swap(calls_);
  calls.clear();
  std::vector<ContactPoint> points;
  points.swap(callPoints_);
  points.clear();
  std::vector<uint64_t> targets;
  targets.swap(targets_);
  std::vector<std::pair<uint64_t, uint64_t>> seen;
  seen.swap(particleSeen_);
  seen.clear();

  for (const physics::ContactEvent& e : contacts) {
    Collider* a = findAs<Collider>(e.colliderUserA);
    Collider* b = findAs<Collider>(e.colliderUserB);
    // If either collider is gone, neither side hears of the event.
    if (!a || !b) continue;
    Rigidbody* ra = attachedBody(a);
    Rigidbody* rbB = attachedBody(b);
    if (e.isTrigger) {
      // Both colliders' objects hear it, and their bodies' owners.
      auto side = [&](Collider* self, Rigidbody* body, Collider* other) {
        targets.clear();
        behavioursOf(self->gameObject(), targets);
        // A body on the collider's own object is skipped, or its behaviours would be called twice.
        if (body && body->gameObject() != self->gameObject()) behavioursOf(body->gameObject(), targets);
        for (uint64_t t : targets)
          calls.push_back({CallKind::Trigger, t, self->instanceId(), other->instanceId()});
      };
      side(a, ra, b);
      side(b, rbB, a);
      continue;
    }
    // The event's normals point from B toward A.
    const size_t forA = points.size();
    for (const physics::ContactPointData& p : e.points) points.push_back({p.point, p.normal});
    const size_t forB = points.size();
    // Side B gets its own copy with flipped normals, so for both receivers they point from the
    // other collider toward themselves. Offsets are stored because the array may still move as it
    // grows: a first event with 3 points gives forA = 0 and forB = 3.
    for (const physics::ContactPointData& p : e.points) points.push_back({p.point, -p.normal});
    const size_t count = e.points.size();
    targets.clear();
    behavioursOf(ownerOf(a, ra), targets);
    for (uint64_t t : targets)
      calls.push_back(
          {CallKind::Collision, t, a->instanceId(), b->instanceId(), e.relativeVelocity, forA, count});
    targets.clear();
    behavioursOf(ownerOf(b, rbB), targets);
    for (uint64_t t : targets)
      calls.push_back(
          {CallKind::Collision, t, b->instanceId(), a->instanceId(), -e.relativeVelocity, forB, count});
  }

  // One call per emitter and object per step, however many particles hit.
  for (const physics::ParticleHit& h : particleHits) {
    Collider* c = findAs<Collider>(h.colliderUser);
    auto* ps = findAs<ParticleSystem>(h.emitter);
    if (!c || !ps) continue;
    GameObject* hit = c->gameObject();
    GameObject* emitter = ps->gameObject();
    // The key uses the hit object and not the collider, so two colliders on one object still lead
    // to one call.
    const std::pair<uint64_t, uint64_t> key{ps->instanceId(), hit->instanceId()};
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    seen.push_back(key);
    targets.clear();
    behavioursOf(hit, targets);
    Rigidbody* rb = attachedBody(c);
    if (rb && rb->gameObject() != hit) behavioursOf(rb->gameObject(), targets);
    // Particle calls have no collider of their own, so self stays 0 and other names the opposite
    // object.
    for (uint64_t t : targets) calls.push_back({CallKind::Particle, t, 0, emitter->instanceId()});
    targets.clear();
    behavioursOf(emitter, targets);
    for (uint64_t t : targets) calls.push_back({CallKind::Particle, t, 0, hit->instanceId()});
  }

  Collision col;
  col.contacts.swap(collisionPoints_);
  for (const Call& call : calls) {
    auto* b = findAs<Behaviour>(call.behaviour);
    // An earlier callback may have destroyed or disabled this behaviour after it was listed.
    if (!b || !b->enabledInWorld()) continue;
    switch (call.kind) {
      case CallKind::Collision: {
        Collider* self = findAs<Collider>(call.self);
        Collider* other = findAs<Collider>(call.other);
        // Leaves the switch only; the remaining calls still go ahead.
        if (!self || !other) break;
        col.collider = other;
        col.rigidbody = attachedBody(other);
        // Body and owner are worked out at call time, since an earlier callback may have changed
        // what the collider is attached to.
        col.gameObject = ownerOf(other, col.rigidbody);
        col.transform = col.gameObject->transform();
        col.relativeVelocity = call.relativeVelocity;
        const auto first = points.begin() + static_cast<std::ptrdiff_t>(call.firstPoint);
        // The list is complete by now, so iterators into it are stable. Assigning reuses the
        // storage of the previous call.
        col.contacts.assign(first, first + static_cast<std::ptrdiff_t>(call.pointCount));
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
  col.contacts.swap(collisionPoints_);

  // The delivered events are parked here, and their points are released at the start of the next
  // delivery.
  deliveringContacts_.swap(contacts);
  deliveringHits_.swap(particleHits);
  calls_.swap(calls);
  callPoints_.swap(points);
  targets_.swap(targets);
  particleSeen_.swap(seen);
}

}  // namespace engine
