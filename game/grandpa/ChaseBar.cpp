/*
 * Turns a share of the chase distance into the bar's fill colour and the number of lit arrows,
 * clamping shares outside 0 to 1.
 */
#include "game/grandpa/ChaseBar.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "game/core/Accessibility.h"

namespace game::chase_bar {
using namespace engine;

// The player's palette decides: green to red, or the colour-safe blue to vermilion.
Color fillColour(float farShare) { return Accessibility::ChaseBarColour(1 - mathf::clamp01(farShare)); }

Color stepColour(bool lit) { return lit ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0.22f); }

int dangerLevel(float farShare) {
  const float f = mathf::clamp01(farShare);
  // A share exactly on a border counts as the farther band; 0.2 gives 3 and 0.5 gives 2.
  if (f < 1.0f / 3.0f) return 3;
  if (f < 2.0f / 3.0f) return 2;
  return 1;
}

void show(Slider& bar, float farShare) {
  if (GameObject* fill = bar.fillRect.get())
    if (Image* image = fill->GetComponent<Image>()) image->color = fillColour(farShare);
  const int level = dangerLevel(farShare);
  // Counts from 1 to match the step names; level 2 lights Step1 and Step2.
  for (int i = 1; i <= kDangerSteps; ++i)
    if (Transform* step = bar.transform()->Find("Danger/Step" + std::to_string(i)))
      if (Image* image = step->GetComponent<Image>()) image->color = stepColour(i <= level);
}

}  // namespace game::chase_bar
