#pragma once
// The build table: which scene file each build index and name stands for.
// It lives in <assets>/build.json:
//
//   [{"index": 0, "name": "Splash", "path": "scenes/splash.json"},
//    {"index": 1, "name": "MainMenu", "path": "scenes/main_menu.json"}, ...]
//
// Indexes are 0..999 and unique, names unique and non-empty, paths relative
// to the assets folder and must exist; index 0 is the scene a run starts in.

#include <string>
#include <vector>

#include "engine/core/scene_manager.h"
#include "engine/data/scene_loader.h"

namespace app {

constexpr const char* kBuildTableFile = "build.json";
constexpr int kMaxBuildIndex = 999;

// Reads <assetsDir>/build.json. Every fault is added to `errors` (file
// "build.json", a JSON pointer); on any fault `entries` is left empty.
bool readBuildTable(const std::string& assetsDir, std::vector<engine::BuildEntry>* entries,
                    std::vector<engine::data::LoadError>* errors);
// The same from JSON text (tests); `assetsDir` is where paths must exist ("" skips that check).
bool parseBuildTable(const std::string& text, const std::string& assetsDir,
                     std::vector<engine::BuildEntry>* entries, std::vector<engine::data::LoadError>* errors);

// Finds a scene by build index ("2") or name ("Game"); null when there is none.
const engine::BuildEntry* findScene(const std::vector<engine::BuildEntry>& table,
                                    const std::string& indexOrName);

}  // namespace app
