#include "engine/platform/install_paths.h"

#include <system_error>

namespace engine::platform {

std::filesystem::path executableDirectory() {
  std::error_code ec;
  // Linux names the executable itself here, links and all resolved.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || exe.empty()) return {};
  return exe.parent_path();
}

}  // namespace engine::platform
