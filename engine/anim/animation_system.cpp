#include "engine/anim/animation_system.h"

#include <algorithm>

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
  std::vector<Op> ops;
  ops.swap(queued_);
  for (const Op& op : ops) apply(op);
  // Entries whose component is gone: destroyed ones, and any that left without an OnDisable.
  sweep();
}

void AnimationSystem::sceneUnloaded() { sweep(); }

}  // namespace engine
