// The PhysicsSystem's push: what game code changed since the last step,
// into the world. A step visits every collider and body after a setting
// was written or a component came or went, and otherwise only those under
// the transforms written since (Transform::writtenList): a scene's statics
// and sleepers cost nothing while nobody touches them.

#include <algorithm>

#include "engine/core/transform.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/system_detail.h"

namespace engine {

using physics::detail::samePosition;
using physics::detail::sameRotation;

void PhysicsSystem::pushColliders(const std::vector<ColliderEntry*>& walk) {
  // Colliders to build again are gathered first: rebuilding one takes it
  // out of the list and puts it back.
  rebuildScratch_.clear();
  for (ColliderEntry* entry : walk) {
    const uint64_t id = entry->first;
    ColliderState& st = entry->second;
    st.inVisit = false;
    Collider* c = st.component;
    if ((settingsWritten_ || st.kind >= ColliderState::Kind::Mesh) && !unchangedSettings(st)) {
      if (!sameShape(st)) {
        rebuildScratch_.push_back(id);
        continue;
      }
      syncCollider(c, st);
    }
    Transform* t = st.transform;
    const uint64_t stamp = placeStamp(t, st.bodyTransform);
    if (stamp == st.seenStamp) continue;
    st.seenStamp = stamp;
    // Moved, re-parented or rescaled: under another body now, or reshaped?
    Rigidbody* rb = nearestBody(c);
    if (rb != st.body || !sameKey(keyOf(c, rb), st.key)) {
      rebuildScratch_.push_back(id);
      continue;
    }
    if (!st.ownBody.valid()) continue;
    Pose now{t->position(), t->rotation()};
    if (!samePosition(now.position, st.pushed.position) || !sameRotation(now.rotation, st.pushed.rotation)) {
      world_->setTransform(st.ownBody, now.position, now.rotation);
      st.pushed = now;
    }
  }
  for (uint64_t id : rebuildScratch_) {
    auto it = colliders_.find(id);
    if (it == colliders_.end()) continue;
    Collider* c = it->second.component;
    removeCollider(c);
    addCollider(c);
  }
}

void PhysicsSystem::pushBodies(const std::vector<BodyState*>& walk) {
  for (BodyState* state : walk) {
    BodyState& st = *state;
    st.inVisit = false;
    Rigidbody* rb = st.component;
    if (settingsWritten_ && !unchangedSettings(*rb, st)) syncBody(rb, st);
    Transform* t = st.transform;
    const uint64_t stamp = t->worldStamp();
    if (st.kinematic) {
      st.movedByCode = st.movePosition || st.moveRotation;
      // An idle kinematic body stays where the world already holds it.
      if (st.movedByCode || stamp != st.seenStamp) {
        Pose target{t->position(), t->rotation()};
        if (st.movePosition) target.position = *st.movePosition;
        if (st.moveRotation) target.rotation = *st.moveRotation;
        world_->moveKinematic(st.id, target.position, target.rotation);
        st.seenStamp = stamp;
      }
      if (st.movedByCode) listForWrite(st);
    } else {
      if (stamp != st.seenStamp) {
        st.seenStamp = stamp;
        Pose now{t->position(), t->rotation()};
        if (!samePosition(now.position, st.written.position) ||
            !sameRotation(now.rotation, st.written.rotation)) {
          // Game code placed it: teleport, velocity kept. A move queued this
          // frame was aimed from the old place, so it moves along with it.
          Vec3 before = world_->getTransform(st.id).position;
          if (st.movePosition) *st.movePosition += now.position - before;
          world_->setTransform(st.id, now.position, now.rotation);
          st.written = now;
          st.prev = st.curr = now;
          st.restWritten = false;
          listForWrite(st);
        }
      }
      if (st.moveRotation) {
        world_->setTransform(st.id, world_->getTransform(st.id).position, *st.moveRotation);
        listForWrite(st);
      }
      if (st.movePosition) {
        st.velocityBeforeMove = world_->velocity(st.id);
        world_->moveTowards(st.id, *st.movePosition);
        listForWrite(st);
      }
    }
    if (st.movePosition) st.movePosition.reset();
    if (st.moveRotation) st.moveRotation.reset();
  }
}

void PhysicsSystem::rebuildWatches() {
  // A fresh generation makes every tag handed out before mean nothing, so
  // transforms that left (or were destroyed) need no visit.
  if (++watchGeneration_ == 0) ++watchGeneration_;
  watches_.clear();
  watchColliders_.clear();
  alwaysColliders_.clear();
  auto watchOf = [this](Transform* t) -> Watch& {
    if (t->watch.generation != watchGeneration_) {
      t->watch = {watchGeneration_, static_cast<uint32_t>(watches_.size())};
      watches_.emplace_back();
    }
    return watches_[t->watch.index];
  };
  for (BodyState* st : bodyWalk_) watchOf(st->transform).body = st;
  // Colliders grouped by transform: counted, then placed.
  for (ColliderEntry* entry : colliderWalk_) {
    ++watchOf(entry->second.transform).colliderCount;
    if (entry->second.kind >= ColliderState::Kind::Mesh) alwaysColliders_.push_back(entry);
  }
  uint32_t next = 0;
  for (Watch& w : watches_) {
    w.firstCollider = next;
    next += w.colliderCount;
    w.colliderCount = 0;
  }
  watchColliders_.resize(next);
  for (ColliderEntry* entry : colliderWalk_) {
    Watch& w = watches_[entry->second.transform->watch.index];
    watchColliders_[w.firstCollider + w.colliderCount++] = entry;
  }
  watchesStale_ = false;
}

void PhysicsSystem::visitUnder(const Transform* root) {
  subtreeScratch_.clear();
  subtreeScratch_.push_back(root);
  while (!subtreeScratch_.empty()) {
    const Transform* t = subtreeScratch_.back();
    subtreeScratch_.pop_back();
    if (t->watch.generation == watchGeneration_) {
      const Watch& w = watches_[t->watch.index];
      if (w.body && !w.body->inVisit) {
        w.body->inVisit = true;
        visitBodies_.push_back(w.body);
      }
      for (uint32_t i = 0; i < w.colliderCount; ++i) {
        ColliderEntry* entry = watchColliders_[w.firstCollider + i];
        if (entry->second.inVisit) continue;
        entry->second.inVisit = true;
        visitColliders_.push_back(entry);
      }
    }
    for (const Transform* c : t->children()) subtreeScratch_.push_back(c);
  }
}

void PhysicsSystem::gatherWritten() {
  visitColliders_.clear();
  visitBodies_.clear();
  for (const Transform* t : Transform::writtenList()) {
    if (!t) continue;  // destroyed since it was written
    // Under another written transform: that one's visit covers it.
    bool covered = false;
    for (const Transform* p = t->parent(); p && !covered; p = p->parent()) covered = p->inWrittenList();
    if (!covered) visitUnder(t);
  }
  for (BodyState* st : askedBodies_) {
    st->asked = false;
    if (st->inVisit) continue;
    st->inVisit = true;
    visitBodies_.push_back(st);
  }
  askedBodies_.clear();
  for (ColliderEntry* entry : alwaysColliders_) {
    if (entry->second.inVisit) continue;
    entry->second.inVisit = true;
    visitColliders_.push_back(entry);
  }
  // In instance id order, as the full walk goes: rebuilt colliders take
  // their world slots, and placed ones their broadphase updates, in the
  // same order either way.
  // (Mostly sorted already: the write-back writes the bodies in that order.)
  auto colliderOrder = [](const ColliderEntry* a, const ColliderEntry* b) { return a->first < b->first; };
  auto bodyOrder = [](const BodyState* a, const BodyState* b) { return a->key < b->key; };
  if (!std::is_sorted(visitColliders_.begin(), visitColliders_.end(), colliderOrder))
    std::sort(visitColliders_.begin(), visitColliders_.end(), colliderOrder);
  if (!std::is_sorted(visitBodies_.begin(), visitBodies_.end(), bodyOrder))
    std::sort(visitBodies_.begin(), visitBodies_.end(), bodyOrder);
}

}  // namespace engine
