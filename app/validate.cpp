#include <cstdio>

#include "app/build_table.h"
#include "app/modes.h"
#include "app/registration.h"
#include "app/session.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"

namespace app {

int runValidate(const Options& options) {
  std::string root = chooseAssetRoot(options);
  // Loading prints nothing while it checks: every fault is listed below once.
  engine::Log::setQuiet(true);
  registerAllComponents();
  std::vector<engine::data::LoadError> faults;
  std::vector<engine::BuildEntry> table;
  readBuildTable(root, &table, &faults);
  for (auto& f : engine::data::validateAssets()) faults.push_back(f);
  engine::Log::setQuiet(false);
  for (auto& f : faults) std::printf("%s\n", f.text().c_str());
  if (!faults.empty()) {
    std::printf("%zu fault%s in %s\n", faults.size(), faults.size() == 1 ? "" : "s", root.c_str());
    return kExitFailure;
  }
  std::printf("no faults in %s\n", root.c_str());
  return kExitOk;
}

}  // namespace app
