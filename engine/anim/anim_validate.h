#pragma once
// The validator's pass over the animation files: every controller and clip
// under <assets>/anim, read as the game reads them, and every clip each
// controller's states play (also those read only when a state first plays,
// which a run would meet late). Faults name the file under the asset root
// and the JSON pointer.

#include <vector>

#include "engine/data/scene_loader.h"

namespace engine {

std::vector<data::LoadError> validateAnimAssets();

}  // namespace engine
