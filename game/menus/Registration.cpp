#include "game/menus/Registration.h"

#include "engine/core/registry.h"
#include "engine/ui/slider.h"
#include "game/menus/PausePanel.h"
#include "game/menus/ReviewsRegistration.h"

namespace game {

void registerMenusComponents() {
  engine::registry()
      .add<PausePanel>("PausePanel")
      .field("soundSlider", &PausePanel::soundSlider)
      .field("sensitivitySlider", &PausePanel::sensitivitySlider)
      .field("TPController", &PausePanel::TPController)
      .expects("TouchOrbitCamera")
      .handler("SetVolume", &PausePanel::SetVolume)
      .handler("SetSensitivity", &PausePanel::SetSensitivity)
      .handler("Resume", &PausePanel::Resume);
  registerReviewsComponents();
}

}  // namespace game
