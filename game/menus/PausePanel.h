#pragma once
// The game scene's pause panel: master volume and look sensitivity sliders
// that persist, and Resume. The hub's pause button stops game time and
// shows it.

#include "engine/core/component.h"

namespace engine {
class Slider;
}

namespace game {

class PausePanel : public engine::Behaviour {
 public:
  engine::Ref<engine::Slider> soundSlider;
  engine::Ref<engine::Slider> sensitivitySlider;
  // The game scene's orbit camera (a TouchOrbitCamera of the player's folder,
  // reached by its registered field "sensitivity").
  engine::Ref<engine::Behaviour> TPController;

  void OnEnable() override;
  void OnDisable() override;

  void SetVolume(float volume);
  void SetSensitivity(float sensitivity);
  void Resume();
};

}  // namespace game
