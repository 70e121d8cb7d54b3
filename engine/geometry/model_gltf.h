#pragma once
// tinygltf behind one door: the settings it is built with, and the file
// read with every check made before its parser sees the bytes. Internal to
// engine/geometry (model.cpp).

#define TINYGLTF_NO_STB_IMAGE        // images go through Debian's libstb, below
#define TINYGLTF_NO_STB_IMAGE_WRITE  // the game never writes models
#include <tiny_gltf.h>

#include <filesystem>
#include <string>
#include <vector>

namespace engine::gltf_detail {

// Reads a .gltf (with its buffers and images, which must lie in its folder
// or below) or a .glb. False with `error` naming the file and what is wrong.
bool parseFile(const std::filesystem::path& file, tinygltf::Model* out, std::vector<std::string>* warnings,
               std::string* error);

}  // namespace engine::gltf_detail
