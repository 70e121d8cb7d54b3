// The PhysicsSystem's fixed step: push what game code changed, step the
// world, advance particles, write dynamic poses back. Also the pose the
// renderer draws between two steps.

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/system_detail.h"

namespace engine {

using physics::detail::findAs;
using physics::detail::layerOf;
using physics::detail::samePosition;
using physics::detail::sameRotation;

namespace {
// Shortest emission cycle (seconds): a zero duration would wrap every step.
constexpr float kMinCycle = 0.01f;
}  // namespace

void PhysicsSystem::fixedStep(float dt) {
  pushColliders();
  pushBodies();
  world_->step(dt);
  pendingContacts_ = world_->contactEnters();
  stepParticles(dt);
  writeBack();
}

void PhysicsSystem::pushColliders() {
  std::vector<uint64_t> ids;
  ids.reserve(colliders_.size());
  for (auto& [id, st] : colliders_) ids.push_back(id);
  for (uint64_t id : ids) {
    auto it = colliders_.find(id);
    if (it == colliders_.end()) continue;
    Collider* c = findAs<Collider>(id);
    if (!c) {
      dropCollider(id, it->second);
      colliders_.erase(it);
      continue;
    }
    // Re-parented under another body, resized or rescaled: build it again.
    Rigidbody* rb = nearestBody(c);
    if (it->second.rigidbody != (rb ? rb->instanceId() : 0) || !sameKey(keyOf(c, rb), it->second.key)) {
      removeCollider(c);
      addCollider(c);
      continue;
    }
    syncCollider(c);
    ColliderState& st = it->second;
    if (!st.ownBody.valid()) continue;
    Transform* t = c->transform();
    Pose now{t->position(), t->rotation()};
    if (!samePosition(now.position, st.pushed.position) || !sameRotation(now.rotation, st.pushed.rotation)) {
      world_->setTransform(st.ownBody, now.position, now.rotation);
      st.pushed = now;
    }
  }
}

void PhysicsSystem::pushBodies() {
  for (auto& [id, st] : bodies_) {
    Rigidbody* rb = findAs<Rigidbody>(id);
    if (!rb) continue;
    syncBody(rb);
    Transform* t = rb->transform();
    Pose now{t->position(), t->rotation()};
    if (st.kinematic) {
      Pose target = now;
      if (st.movePosition) target.position = *st.movePosition;
      if (st.moveRotation) target.rotation = *st.moveRotation;
      st.movedByCode = st.movePosition || st.moveRotation;
      world_->moveKinematic(st.id, target.position, target.rotation);
    } else {
      if (!samePosition(now.position, st.written.position) ||
          !sameRotation(now.rotation, st.written.rotation)) {
        // Game code placed it: teleport, velocity kept. A move queued this
        // frame was aimed from the old place, so it moves along with it.
        Vec3 before = world_->getTransform(st.id).position;
        if (st.movePosition) *st.movePosition += now.position - before;
        world_->setTransform(st.id, now.position, now.rotation);
        st.written = now;
        st.prev = st.curr = now;
      }
      if (st.moveRotation)
        world_->setTransform(st.id, world_->getTransform(st.id).position, *st.moveRotation);
      if (st.movePosition) {
        st.velocityBeforeMove = world_->velocity(st.id);
        world_->moveTowards(st.id, *st.movePosition);
      }
    }
    st.movePosition.reset();
    st.moveRotation.reset();
  }
}

void PhysicsSystem::stepParticles(float dt) {
  for (auto& [id, es] : emitters_) {
    ParticleSystem* ps = findAs<ParticleSystem>(id);
    if (!ps) continue;
    physics::ParticleEmitter* emitter = emitterOf(ps);
    Transform* t = ps->transform();
    emitter->setPose(t->position(), t->rotation());
    hitScratch_.clear();
    emitter->step(dt, world_.get(), hitScratch_);
    pendingParticleHits_.insert(pendingParticleHits_.end(), hitScratch_.begin(), hitScratch_.end());
    if (ps->playing_) {
      const float cycle = std::isfinite(ps->duration) ? std::max(ps->duration, kMinCycle) : 1.0f;
      ps->cycleTime_ += dt;
      if (ps->cycleTime_ >= cycle) {
        if (ps->looping) {
          ps->cycleTime_ = std::fmod(ps->cycleTime_, cycle);
          emitter->emit(std::max(0, ps->burstCount));
        } else {
          ps->playing_ = false;
          emitter->stop();
        }
      }
    }
    syncParticles(ps);
  }
}

void PhysicsSystem::writeBack() {
  for (auto& [id, st] : bodies_) {
    Rigidbody* rb = findAs<Rigidbody>(id);
    if (!rb) continue;
    Transform* t = rb->transform();
    const physics::Pose p = world_->getTransform(st.id);
    if (st.kinematic) {
      if (st.movedByCode) {
        t->setPosition(p.position);
        t->setRotation(p.rotation);
        st.movedByCode = false;
      }
      st.written = {t->position(), t->rotation()};
      st.prev = st.curr = {p.position, p.rotation};
      continue;
    }
    if (st.velocityBeforeMove) {
      // A move lasts one step: the body keeps the horizontal speed it had
      // before it, so letting go of the stick stops the player at once.
      Vec3 v = world_->velocity(st.id);
      world_->setVelocity(st.id, {st.velocityBeforeMove->x, v.y, st.velocityBeforeMove->z});
      st.velocityBeforeMove.reset();
    }
    t->setPosition(p.position);
    t->setRotation(p.rotation);
    st.written = {t->position(), t->rotation()};
    st.prev = st.curr;
    st.curr = {p.position, p.rotation};
  }
}

bool PhysicsSystem::interpolatedPose(const Transform* t, float alpha, Vec3* position, Quat* rotation) {
  if (!t || !t->gameObject()) return false;
  const PhysicsSystem& s = instance();
  for (const Transform* cur = t; cur; cur = cur->parent()) {
    for (Rigidbody* rb : cur->gameObject()->GetComponents<Rigidbody>()) {
      auto it = s.bodies_.find(rb->instanceId());
      if (it == s.bodies_.end()) continue;
      const BodyState& st = it->second;
      if (st.kinematic) return false;
      const Transform* bt = rb->transform();
      const Pose now{bt->position(), bt->rotation()};
      if (!samePosition(now.position, st.written.position) ||
          !sameRotation(now.rotation, st.written.rotation))
        return false;
      const float k = std::isfinite(alpha) ? mathf::clamp01(alpha) : 1.0f;
      const Vec3 p = lerp(st.prev.position, st.curr.position, k);
      const Quat q = slerp(st.prev.rotation, st.curr.rotation, k);
      if (cur == t) {
        if (position) *position = p;
        if (rotation) *rotation = q;
      } else {
        // A child of the body rides along at its offset from it.
        const Quat inv = now.rotation.inverse();
        if (position) *position = p + q * (inv * (t->position() - now.position));
        if (rotation) *rotation = (q * (inv * t->rotation())).normalized();
      }
      return true;
    }
  }
  return false;
}

}  // namespace engine
