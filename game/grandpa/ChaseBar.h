#pragma once
// How the chase bar tells near from far without asking for colour vision:
// its fill is cut into segments by notches (the scene's), the fill's colour
// runs from green (far) to red (close), and the danger sign beside it lights
// one, two or three arrows as he closes in. Every colour the bar takes comes
// from this one table; the fill's follows the player's palette (green to red,
// or with the colour-safe palette sky blue to vermilion: Accessibility.h).

#include "engine/core/math.h"

namespace engine {
class Slider;
}

namespace game::chase_bar {

// Arrows of the danger sign: "Danger/Step1".."Step3" under the bar.
inline constexpr int kDangerSteps = 3;

// farShare: 0 at GrandPa's catching distance or closer, 1 at the distance
// where he gives up, in between by distance.
engine::Color fillColour(float farShare);
// An arrow of the sign, lit or not: white on the bar's dark back, the unlit
// ones faint so that the count reads against the whole.
engine::Color stepColour(bool lit);
// Lit arrows: 1 in the far third, 2 in the middle, 3 in the near third.
int dangerLevel(float farShare);

// Colours the bar's fill and lights its sign; a bar without a fill image or
// without the sign keeps what it has.
void show(engine::Slider& bar, float farShare);

}  // namespace game::chase_bar
