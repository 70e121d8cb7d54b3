#include "engine/core/random.h"

#include <random>

namespace engine {
namespace {
uint64_t gSeed = 12345;
std::mt19937_64& gen() {
  static std::mt19937_64 g(gSeed);
  return g;
}
}  // namespace

void Random::initState(uint64_t seed) {
  gSeed = seed;
  gen().seed(seed);
}
uint64_t Random::seed() { return gSeed; }

int Random::range(int lo, int hi) {
  if (hi <= lo) return lo;
  // Use our own reduction so results do not depend on the standard library's distributions.
  uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo);
  return static_cast<int>(lo + static_cast<int64_t>(gen()() % span));
}

float Random::value() {
  // 24 random bits mapped onto [0, 1] inclusive.
  return static_cast<float>(gen()() >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::range(float lo, float hi) { return lo + (hi - lo) * value(); }

}  // namespace engine
