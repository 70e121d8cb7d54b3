#pragma once
// The material table and the shared materials of a run.
//
// assets/materials.json names the game's surfaces:
//   {"wood": {"color": "#FFFFFF", "texture": "wood", "textureScale": [2, 2],
//             "specular": 0.15, "shininess": 24, "unlit": false}, ...}
// A MeshRenderer slot names one of them, or gives a colour "#RRGGBB(AA)".
// Either way the same name gives the same shared material for the rest of
// the run, so changing it (a flash of red on a hit) changes every user.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/components.h"

namespace engine {

// "#RRGGBB" or "#RRGGBBAA" (either case); false for anything else.
bool parseHexColor(std::string_view s, Color* out);

// The shared material of a slot name (a table name or a colour string);
// null with `why` naming the fix when it is neither.
MaterialRef resolveMaterial(const std::string& nameOrColour, std::string* why);

// Names in the table under the current asset root (sorted).
std::vector<std::string> materialTableNames();

// Forgets the table and every shared material (tests; a new asset root).
void resetMaterials();

}  // namespace engine
