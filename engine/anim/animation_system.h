#pragma once
// Frame step 5 for animation: advances every live, enabled Animator by the
// frame's scaled time, then applies every live RigWeight. Components join and
// leave through their OnEnable/OnDisable; a change made while the lists are
// walked (a clip event that shows, hides or creates an animated object) is
// queued and applied after the walk.
//
// A scene's Animators, enabled or not, get ready in the frames after it
// loads, one step a frame (Animator::prepareStep: the controller, then one
// clip a frame, then the pose entries), beginning with the second frame: the
// first frame does only what it needs, and a state entered later finds its
// clip read. A state entered before its clip's turn reads it then.

#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/world.h"

namespace engine {

class AnimationSystem : public System {
 public:
  static constexpr int kOrder = 20;  // after navigation: agents move the body, then the legs animate
  static AnimationSystem& get();

  int order() const override { return kOrder; }
  void advance(float dt) override;
  void endFrame() override;
  void sceneUnloaded() override;
  void sceneLoaded() override;

  void add(Animator* a) { change(Op{true, a, nullptr}); }
  void remove(Animator* a) { change(Op{false, a, nullptr}); }
  void add(RigWeight* r) { change(Op{true, nullptr, r}); }
  void remove(RigWeight* r) { change(Op{false, nullptr, r}); }
  // True while the lists are walked (changes are queued then).
  bool walking() const { return walking_; }

  size_t animatorCount() const { return animators_.size(); }
  size_t rigCount() const { return rigs_.size(); }
  // Animators of the loaded scene not yet ready.
  size_t preparing() const { return preparing_.size() - nextPrepared_; }

 private:
  struct Op {
    bool add = false;
    Ref<Animator> animator;  // weak: an op queued for a component that is gone does nothing
    Ref<RigWeight> rig;
  };
  AnimationSystem() = default;
  void change(const Op& op);
  void apply(const Op& op);
  void prepareOne();
  void sweep();

  std::vector<Ref<Animator>> animators_;
  std::vector<Ref<RigWeight>> rigs_;
  std::vector<Op> queued_;
  // Entries of destroyed components, left in place (a search for each would
  // make destroying many objects quadratic) and swept once a frame.
  size_t stale_ = 0;
  bool walking_ = false;
  std::vector<Ref<Animator>> preparing_;  // the scene's Animators at its load
  size_t nextPrepared_ = 0;               // preparing_[i < this] are ready (or gone)
  int prepareDelay_ = 0;                  // frames to leave alone first
};

}  // namespace engine
