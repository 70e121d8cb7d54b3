#pragma once
// Where the running program lives, so an installed copy finds its data
// beside itself (<prefix>/bin and <prefix>/share/nappy-havoc) wherever the
// prefix is and whatever the working folder.

#include <filesystem>

namespace engine::platform {

// The folder holding the running executable; empty when it cannot be told.
std::filesystem::path executableDirectory();

}  // namespace engine::platform
