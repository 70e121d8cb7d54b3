#include "engine/render/culling.h"

#include <algorithm>
#include <cmath>

namespace engine {

Frustum frustumOf(const Mat4& m) {
  auto row = [&m](int r) { return std::array<float, 4>{m.at(r, 0), m.at(r, 1), m.at(r, 2), m.at(r, 3)}; };
  const auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  auto plane = [&r3](const std::array<float, 4>& r, float sign) {
    return Frustum::Plane{{r3[0] + sign * r[0], r3[1] + sign * r[1], r3[2] + sign * r[2]},
                          r3[3] + sign * r[3]};
  };
  Frustum f;
  f.planes = {plane(r0, 1), plane(r0, -1), plane(r1, 1), plane(r1, -1), plane(r2, 1), plane(r2, -1)};
  return f;
}

bool boxInFrustum(const Frustum& f, Vec3 mn, Vec3 mx) {
  for (const Frustum::Plane& p : f.planes) {
    // The corner furthest along the plane's normal: if even it is outside, all are.
    const Vec3 c{p.normal.x >= 0 ? mx.x : mn.x, p.normal.y >= 0 ? mx.y : mn.y, p.normal.z >= 0 ? mx.z : mn.z};
    if (p.normal.x * c.x + p.normal.y * c.y + p.normal.z * c.z + p.d < 0) return false;
  }
  return true;
}

void transformBox(const Mat4& model, Vec3 localMin, Vec3 localMax, Vec3* mn, Vec3* mx) {
  // Centre and half size through the matrix: the absolute 3x3 spreads the half size.
  const Vec3 c = (localMin + localMax) * 0.5f, e = (localMax - localMin) * 0.5f;
  const Vec3 wc = model.transformPoint(c);
  Vec3 we;
  for (int r = 0; r < 3; ++r) {
    const float v =
        std::fabs(model.at(r, 0)) * e.x + std::fabs(model.at(r, 1)) * e.y + std::fabs(model.at(r, 2)) * e.z;
    (r == 0 ? we.x : r == 1 ? we.y : we.z) = v;
  }
  *mn = wc - we;
  *mx = wc + we;
}

}  // namespace engine
