#pragma once
// What a camera can see: the six planes of a view-projection and a test of a
// world box against them. Pure CPU so it can be checked without a GPU.

#include <array>

#include "engine/core/math.h"

namespace engine {

struct Frustum {
  struct Plane {
    Vec3 normal;  ///< points into the frustum (not normalised)
    float d = 0;
  };
  std::array<Plane, 6> planes;  ///< left, right, bottom, top, near, far
};

// The planes of clip space -w <= x, y, z <= w taken back to world space.
Frustum frustumOf(const Mat4& viewProj);

// False only when the box lies wholly outside one plane. A box that straddles
// a corner outside the frustum may still pass: a spare draw, never a lost one.
bool boxInFrustum(const Frustum& f, Vec3 min, Vec3 max);

// The world box of `local` moved by `model`.
void transformBox(const Mat4& model, Vec3 localMin, Vec3 localMax, Vec3* min, Vec3* max);

}  // namespace engine
