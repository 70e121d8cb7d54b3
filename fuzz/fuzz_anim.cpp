// Animation files through their readers: the input is read both as a clip
// and as a controller file (the two forms refuse each other's keys). What
// parses is used as the game would: a clip is sampled across its length, a
// controller runs a few frames with every parameter set and every state
// played, its clip names resolving to the game's clip files.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/anim/anim_assets.h"
#include "engine/anim/anim_json.h"
#include "engine/anim/animator_runtime.h"
#include "fuzz/fuzz_support.h"

namespace {

void sampleClip(const engine::AnimationClip& clip) {
  engine::Pose pose;
  for (int i = 0; i <= 8; ++i) {
    pose.clear();
    clip.sample(clip.length * static_cast<float>(i) / 8.0f, 0.5f, &pose);
  }
  clip.sample(-1.0f, 1.0f, &pose);
  clip.sample(clip.length * 2.0f, 1.0f, &pose);
}

void runController(const engine::ControllerAsset& asset) {
  engine::AnimatorRuntime runtime(asset.controller, asset.clips);
  engine::Pose pose;
  std::vector<engine::FiredEvent> events;
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) runtime.update(1.0f / 30.0f, &pose, &events);
  };
  frames(3);
  for (const engine::AnimatorParameter& p : asset.controller->parameters) {
    switch (p.type) {
      case engine::AnimatorParamType::Float:
        runtime.setFloat(p.name, 1.0f);
        break;
      case engine::AnimatorParamType::Int:
        runtime.setInteger(p.name, 1);
        break;
      case engine::AnimatorParamType::Bool:
        runtime.setBool(p.name, true);
        break;
      case engine::AnimatorParamType::Trigger:
        runtime.setTrigger(p.name);
        break;
    }
    frames(1);
  }
  frames(3);
  size_t states = std::min<size_t>(asset.controller->states.size(), 16);
  for (size_t i = 0; i < states; ++i) {
    runtime.play(asset.controller->states[i].name, 0.5f);
    frames(2);
    (void)runtime.currentState();
    (void)runtime.nextState();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUpBasics();
  std::string text = fuzz::text(data, size);
  std::string error;
  engine::AnimationClip clip;
  if (engine::parseClipText(text, &clip, &error)) {
    fuzz::show("clip " + clip.name);
    sampleClip(clip);
  } else {
    fuzz::show(error);
  }
  // Beside the baby's clips, so that state clip names reach real files.
  if (auto asset = engine::controllerAssetFromText(text, "anim/baby/fuzz.controller.json", &error)) {
    fuzz::show("controller " + asset->controller->name);
    runController(*asset);
  } else {
    fuzz::show(error);
  }
  return 0;
}
