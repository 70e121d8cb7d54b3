#pragma once
// The shared reference scene of physics_twin_bench: its layout file, the
// capsule's circle and what both halves count every frame.

#include <string>
#include <vector>

#include "engine/core/math.h"

namespace twin {

using engine::Vec3;

inline constexpr float kDt = 1.0f / 60.0f;  // seconds, one frame and one fixed step
inline constexpr float kBoxSize = 0.5f;     // metres, the dropped boxes' edge
inline constexpr float kBallRadius = 0.25f;
inline constexpr float kCapsuleRadius = 0.4f;
inline constexpr float kCapsuleHeight = 1.8f;  // metres, cap to cap
inline constexpr float kCapsuleY = 0.9f;       // its centre stands on the ground floor
inline constexpr float kMinSize = 0.001f;      // the engine grows smaller shape sizes to this
inline constexpr double kAim = 1.10;

struct Layout {
  struct Box {
    Vec3 size, position;
    float tiltDeg = 0;  // about X
  };
  struct Drop {
    bool sphere = false;
    Vec3 position;
  };
  std::vector<Box> boxes;
  std::vector<Drop> drops;
  float cx = 3, cz = 3, radius = 3, speed = 3;  // the capsule's circle, metres and m/s
};

// Reads the peers' layout file; false with `error` saying what is wrong.
bool readLayout(const std::string& path, Layout* out, std::string* error);

// Where the capsule is after `step` steps. Both sides call this one function
// so they see the same floats.
Vec3 capsuleAt(const Layout& l, int step);

struct Counts {
  int pairs = 0, manifolds = 0, awake = 0;
  bool operator==(const Counts&) const = default;
};

}  // namespace twin
