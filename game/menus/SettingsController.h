#pragma once
// The main menu's settings panel: master volume and look sensitivity, kept
// in the settings store. The first time it runs it moves the sliders to the
// stored values (or stores the first values), then connects them.

#include "engine/core/component.h"

namespace engine {
class Slider;
}

namespace game {

class SettingsController : public engine::Behaviour {
 public:
  engine::Ref<engine::Slider> soundSlider;
  engine::Ref<engine::Slider> sensitivitySlider;

  void Start() override;
  void OnDisable() override;

  void SetVolume(float volume);
  void SetSensitivity(float sensitivity);
  void Settingback();
};

}  // namespace game
