#include "game/menus/TimedLoad.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace game {
using namespace engine;

std::string TimedLoad::percentText(float progress) {
  float p = std::clamp(progress, 0.0f, 1.0f);
  return std::to_string(std::lround(p * 100.0f)) + "%";
}

void TimedLoad::LoadScene(int sceneIndex) {
  if (!SceneManager::entry(sceneIndex)) {
    Log::error(name() + ": no scene with build index " + std::to_string(sceneIndex) + " to load");
    return;
  }
  StartRoutine(LoadAsynchronously(sceneIndex));
}

Routine TimedLoad::LoadAsynchronously(int sceneIndex) {
  auto op = SceneManager::LoadSceneAsync(sceneIndex);
  op->allowSceneActivation = false;
  // Summed in double: 180 frames of a float 1/60 s fall short of 3 s in
  // float and would hold the switch a frame past the full bar.
  double timer = 0;
  // A duration the scene data left at zero or below would divide by zero:
  // such a bar is full at once.
  const double duration = fillDuration > 0 ? fillDuration : 0.0;
  for (;;) {
    // A held load reports done only once it replaced this scene, so this ends
    // the routine only with a failed load or after the switch.
    if (op->isDone || op->failed) co_return;
    timer += Time::deltaTime;
    float progress = duration > 0 ? static_cast<float>(std::clamp(timer / duration, 0.0, 1.0)) : 1.0f;
    if (Image* bar = image.get()) bar->fillAmount = progress;
    if (Text* t = progressText.get()) t->setText(percentText(progress));
    if (timer >= duration) op->allowSceneActivation = true;
    co_await NextFrame();
  }
}

}  // namespace game
