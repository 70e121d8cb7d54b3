#include "engine/anim/animation_system.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace engine {
namespace {
template <class T>
void addOnce(std::vector<Ref<T>>& list, T* item) {
  for (const Ref<T>& r : list)
    if (r.id() == item->instanceId()) return;
  list.emplace_back(item);
}
template <class T>
void removeId(std::vector<Ref<T>>& list, uint64_t id) {
  std::erase_if(list, [id](const Ref<T>& r) { return r.id() == id; });
}
}  // namespace

AnimationSystem& AnimationSystem::get() {
  static auto* s = new AnimationSystem();
  return *s;
}

void AnimationSystem::change(const Op& op) {
  if (walking_) {
    queued_.push_back(op);
    return;
  }
  apply(op);
}

void AnimationSystem::apply(const Op& op) {
  // A component that is being destroyed (or is gone) drops out at the next
  // sweep: its entry reads as empty by then and the walks skip it.
  auto leaving = [](const Component* c) { return !c || c->destroyQueued(); };
  if (op.animator.id()) {
    if (op.add) {
      if (Animator* a = op.animator.get()) addOnce(animators_, a);
    } else if (leaving(op.animator.get())) {
      ++stale_;
    } else {
      removeId(animators_, op.animator.id());
    }
  }
  if (op.rig.id()) {
    if (op.add) {
      if (RigWeight* r = op.rig.get()) addOnce(rigs_, r);
    } else if (leaving(op.rig.get())) {
      ++stale_;
    } else {
      removeId(rigs_, op.rig.id());
    }
  }
}

void AnimationSystem::sweep() {
  std::erase_if(animators_, [](const Ref<Animator>& r) { return !r; });
  std::erase_if(rigs_, [](const Ref<RigWeight>& r) { return !r; });
  stale_ = 0;
}

void AnimationSystem::endFrame() {
  if (stale_) sweep();
}

void AnimationSystem::advance(float dt) {
  walking_ = true;
  for (size_t i = 0; i < animators_.size(); ++i) {
    Animator* a = animators_[i].get();
    if (a && a->enabledInWorld() && a->enabled()) a->advance(dt);
  }
  for (size_t i = 0; i < rigs_.size(); ++i) {
    RigWeight* r = rigs_[i].get();
    if (r && r->enabledInWorld() && r->enabled()) r->LateApply();
  }
  walking_ = false;
  // apply() only edits the lists and never queues: the queue is walked in
  // place and keeps its buffer.
  for (size_t i = 0; i < queued_.size(); ++i) apply(queued_[i]);
  queued_.clear();
  prepareOne();
  // Entries whose component is gone: destroyed ones, and any that left without an OnDisable.
  sweep();
}

void AnimationSystem::prepareOne() {
  if (prepareDelay_ > 0) {
    --prepareDelay_;
    return;
  }
  while (nextPrepared_ < preparing_.size()) {
    Animator* a = preparing_[nextPrepared_].get();
    if (a && a->prepareStep()) return;
    ++nextPrepared_;
  }
  if (!preparing_.empty()) {
    preparing_.clear();
    preparing_.shrink_to_fit();
    nextPrepared_ = 0;
  }
}

void AnimationSystem::sceneLoaded() {
  preparing_.clear();
  nextPrepared_ = 0;
  for (const auto& go : World::get().objects())
    for (const auto& c : go->components())
      if (auto* a = dynamic_cast<Animator*>(c.get())) preparing_.emplace_back(a);
  // Room for all of them: one enabled later in play does not grow the list then.
  animators_.reserve(animators_.size() + preparing_.size());
  prepareDelay_ = 1;
}

void AnimationSystem::sceneUnloaded() { sweep(); }

}  // namespace engine
