#pragma once
// Swaps the clips of the three crawl states between two sets: style A (plain
// crawl) and style B (crawling while carrying something or holding a weapon).
// The interaction controllers switch the style through `Instance`.

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace game {

class AnimationStyleSwitcher : public engine::Behaviour {
 public:
  // Set when the switcher starts; the weapon code reaches it here.
  static inline engine::Ref<AnimationStyleSwitcher> Instance;

  engine::Ref<engine::Animator> animator;  // the player's state machine
  engine::OverrideRef overrideController;  // clip name -> replacement, installed on `animator` at start
  engine::ClipRef crawlIdle1;              // style A
  engine::ClipRef crawlWalk;
  engine::ClipRef crawlRun;
  engine::ClipRef newIdle;  // style B
  engine::ClipRef newWalk;
  engine::ClipRef newRun;
  bool usingStyleA = true;  // only ToggleAnimationStyle reads and flips it

  void Start() override;

  void ApplyStyleA();
  void ApplyStyleB();
  void ToggleAnimationStyle();

 private:
  void applyClips(const engine::ClipRef& idle, const engine::ClipRef& run, const engine::ClipRef& walk);
};

}  // namespace game
