#pragma once
// The game scene's pause panel: master volume and look sensitivity sliders
// that persist, and Resume. The hub's pause button stops game time and
// shows it.

#include "engine/core/component.h"

namespace engine {
class Slider;
}
class TouchOrbitCamera;

namespace game {

class PausePanel : public engine::Behaviour {
 public:
  engine::Ref<engine::Slider> soundSlider;
  engine::Ref<engine::Slider> sensitivitySlider;
  engine::Ref<TouchOrbitCamera> TPController;

  void OnEnable() override;
  void OnDisable() override;

  void SetVolume(float volume);
  void SetSensitivity(float sensitivity);
  void Resume();
};

}  // namespace game
