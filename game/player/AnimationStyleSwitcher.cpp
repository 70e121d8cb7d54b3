/*
 * Installs one override controller on the animator, then changes style by replacing the clips it
 * holds under three fixed names, which leaves the state machine itself untouched.
 */
#include "game/player/AnimationStyleSwitcher.h"

#include "engine/core/log.h"

namespace game {
using namespace engine;

void AnimationStyleSwitcher::Start() {
  Instance = this;
  if (animator && overrideController) {
    animator->setOverrideController(overrideController);
  } else {
    Log::warning(
        "AnimationStyleSwitcher: animator or overrideController is not set; set both on the player model");
  }
  ApplyStyleA();
}

void AnimationStyleSwitcher::ApplyStyleA() { applyClips(crawlIdle1, crawlRun, crawlWalk); }

void AnimationStyleSwitcher::ApplyStyleB() { applyClips(newIdle, newRun, newWalk); }

void AnimationStyleSwitcher::ToggleAnimationStyle() {
  if (usingStyleA)
    ApplyStyleB();
  else
    ApplyStyleA();
  usingStyleA = !usingStyleA;
}

// The arguments run idle, run, walk, while the header declares the fields idle, walk, run. All
// share one type, so a swapped pair would still compile.
void AnimationStyleSwitcher::applyClips(const ClipRef& idle, const ClipRef& run, const ClipRef& walk) {
  if (!overrideController) return;  // already reported at start
  overrideController->set("crawl_idle1", idle);
  overrideController->set("crawl_run", run);
  overrideController->set("crawl_walk", walk);
}

}  // namespace game
