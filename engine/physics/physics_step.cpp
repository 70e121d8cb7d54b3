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
  // No collider, body or layer setting written since the last push: none
  // of them needs comparing with what the world holds.
  settingsWritten_ = settingsClock() != settingsSeen_;
  settingsSeen_ = settingsClock();
  // Nor any component come or gone: only what lies under a transform
  // written since then can have anything to push.
  if (settingsWritten_ || colliderWalkStale_ || bodyWalkStale_ || watchesStale_) {
    pushColliders(colliderWalk());
    pushBodies(bodyWalk());
    for (BodyState* st : askedBodies_) st->asked = false;
    askedBodies_.clear();
    if (watchesStale_ && !colliderWalkStale_ && !bodyWalkStale_) rebuildWatches();
  } else {
    gatherWritten();
    pushColliders(visitColliders_);
    pushBodies(visitBodies_);
  }
  Transform::clearWrittenList();
  world_->step(dt);
  contactPoints_.copy(world_->contactEnters(), pendingContacts_);
  stepParticles(dt);
  writeBack();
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
  // Only bodies that can have moved are looked at: those listed by the push
  // (placed, moved or changed by code) or by the last write-back, and those
  // the world had awake in the step. A body asleep and written at rest is in
  // none of them until something wakes it.
  for (const std::vector<uint32_t>* slots : {&world_->awakeAtLastTick(), &world_->awakeAfterLastStep()})
    for (uint32_t slot : *slots)
      if (slot < bySlot_.size() && bySlot_[slot]) listForWrite(*bySlot_[slot]);
  // In instance id order, as when every body was walked: a body under
  // another one's object is written after it.
  auto byKey = [](const BodyState* a, const BodyState* b) { return a->key < b->key; };
  if (!std::is_sorted(writeList_.begin(), writeList_.end(), byKey))
    std::sort(writeList_.begin(), writeList_.end(), byKey);
  size_t kept = 0;
  for (BodyState* state : writeList_) {
    if (writeBack(*state)) {
      writeList_[kept++] = state;
    } else {
      state->inWriteList = false;
    }
  }
  writeList_.resize(kept);
}

bool PhysicsSystem::writeBack(BodyState& st) {
  Transform* t = st.transform;
  if (st.kinematic) {
    // Only MovePosition / MoveRotation move a kinematic body's transform;
    // otherwise the body follows it. (Drawing never interpolates these.)
    if (st.movedByCode) {
      const physics::Pose p = world_->getTransform(st.id);
      t->setPosition(p.position);
      t->setRotation(p.rotation);
      st.movedByCode = false;
      st.seenStamp = t->worldStamp();
    }
    return false;
  }
  // A body asleep since the last write-back has not moved: its transform
  // keeps its pose and its stamp, and it leaves the list.
  const bool asleep = world_->isSleeping(st.id);
  if (asleep && st.restWritten && !st.velocityBeforeMove) {
    st.prev = st.curr;
    return false;
  }
  if (st.velocityBeforeMove) {
    // A move lasts one step: the body keeps the horizontal speed it had
    // before it, so letting go of the stick stops the player at once.
    Vec3 v = world_->velocity(st.id);
    world_->setVelocity(st.id, {st.velocityBeforeMove->x, v.y, st.velocityBeforeMove->z});
    st.velocityBeforeMove.reset();
  }
  const physics::Pose p = world_->getTransform(st.id);
  t->setPosition(p.position);
  t->setRotation(p.rotation);
  st.written = {t->position(), t->rotation()};
  st.seenStamp = t->worldStamp();
  st.restWritten = asleep;
  st.prev = st.curr;
  st.curr = {p.position, p.rotation};
  return true;
}

bool PhysicsSystem::interpolatedPose(const Transform* t, float alpha, Vec3* position, Quat* rotation) {
  if (!t || !t->gameObject()) return false;
  const PhysicsSystem& s = instance();
  for (const Transform* cur = t; cur; cur = cur->parent()) {
    auto owner = s.bodyOwners_.find(cur->gameObject());
    if (owner == s.bodyOwners_.end()) continue;
    auto it = s.bodies_.find(owner->second);
    if (it != s.bodies_.end()) {
      const BodyState& st = it->second;
      if (st.kinematic) return false;
      const Transform* bt = cur;
      const Pose now{bt->position(), bt->rotation()};
      // Unstamped since the write-back: not placed by game code.
      if (bt->worldStamp() != st.seenStamp && (!samePosition(now.position, st.written.position) ||
                                               !sameRotation(now.rotation, st.written.rotation)))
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
