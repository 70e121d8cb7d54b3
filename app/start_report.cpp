#include "app/start_report.h"

#include <chrono>
#include <cstdio>

namespace app {
namespace {

std::chrono::steady_clock::time_point& mainStart() {
  static std::chrono::steady_clock::time_point t = std::chrono::steady_clock::now();
  return t;
}

bool reported = false;

}  // namespace

void noteMainStart() { mainStart() = std::chrono::steady_clock::now(); }

void reportFirstFrame(bool on) {
  if (!on || reported) return;
  reported = true;
  using namespace std::chrono;
  const auto unixUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  const auto mainUs = duration_cast<microseconds>(steady_clock::now() - mainStart()).count();
  std::fprintf(stderr, "FIRST_FRAME unix_us=%lld main_us=%lld\n", static_cast<long long>(unixUs),
               static_cast<long long>(mainUs));
  std::fflush(stderr);
}

}  // namespace app
