#pragma once
// Textures by name, for materials made without an art department: a few
// procedural surfaces drawn in code, or a PNG file under the asset root.
// Pure CPU (headless-safe); the render system uploads what this makes.
//
//   PixelImage img;
//   if (!makeNamedTexture("wood", &img, &why)) ...   // "wood", "tiles", "textures/rug.png"

#include <string>
#include <vector>

#include "engine/render/image.h"

namespace engine {

// The procedural names: wood, tiles, carpet, wallpaper, grass, checker, stripes, white.
const std::vector<std::string>& proceduralTextureNames();
bool isProceduralTexture(const std::string& name);

// A procedural texture by name, or a ".png" file relative to the asset root.
// False with `why` naming the fix when the name is unknown or the file unreadable.
bool makeNamedTexture(const std::string& name, PixelImage* out, std::string* why);

// A loader check for a field that lists texture names: "" when every one can
// be made, else why the first that cannot fails, with `at` its index ("/2").
std::string checkTextureNames(const std::vector<std::string>& names, std::string* at);

}  // namespace engine
