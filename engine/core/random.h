#pragma once
// The one seedable random source of the game. Integer ranges exclude the
// top; float ranges include both ends.

#include <cstdint>

namespace engine {

class Random {
 public:
  static void initState(uint64_t seed);
  static int range(int minInclusive, int maxExclusive);  // returns min when max <= min
  static float range(float minInclusive, float maxInclusive);
  static float value();  // 0..1 inclusive
  static uint64_t seed();
};

}  // namespace engine
