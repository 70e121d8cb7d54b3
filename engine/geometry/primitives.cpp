/*
 * Builds the engine's basic meshes as plain vertex and index arrays. The round shapes describe
 * half an outline from top to bottom and hand it to lathe(), which spins it about Y; cube() and
 * quad() go through addQuad(), and plane() lays out its own grid. Triangles are ordered so that
 * the cross product of their first two edges points the way the surface faces, and a new shape
 * must keep to that. Calls share no state: each returns a fresh mesh, and byName() picks one with
 * its default detail.
 */
#include "engine/geometry/primitives.h"

#include <algorithm>

namespace engine::primitives {
namespace {

// One point of a profile revolved about Y: distance from the axis, height
// and the (radial, up) components of its normal.
struct ProfilePoint {
  float radius;  ///< metres, >= 0
  float y;       ///< metres
  float nRadial;
  float nUp;
};

// Revolves a top-to-bottom profile about Y. Repeated points split normals
// (a hard edge) and produce no triangles; points on the axis close a cap
// with a fan instead of a quad strip, so no triangle is degenerate.
MeshData lathe(const std::vector<ProfilePoint>& profile, int segments) {
  MeshData m;
  const int rows = static_cast<int>(profile.size());
  // Distance travelled down the profile, which becomes v so that a texture spreads by length and
  // not by row number. For the cylinder it runs 0, 0.5, 0.5, 2.5, 2.5, 3, so the side wall takes v
  // from 0.83 down to 0.17.
  std::vector<float> along(rows, 0.0f);
  for (int i = 1; i < rows; ++i) {
    float dr = profile[i].radius - profile[i - 1].radius, dy = profile[i].y - profile[i - 1].y;
    along[i] = along[i - 1] + std::sqrt(dr * dr + dy * dy);
  }
  // The lower bound keeps the division by total finite when all points coincide. back() needs at
  // least one profile point.
  const float total = std::max(along.back(), kEpsilon);
  for (int i = 0; i < rows; ++i) {
    const ProfilePoint& p = profile[i];
    // One vertex more than there are segments: the last column lies where the first does but has u
    // = 1, so the texture doesn't run backwards across the seam.
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments;
      float a = u * 2.0f * kPi;
      float c = std::cos(a), sn = std::sin(a);
      m.positions.push_back({p.radius * c, p.y, p.radius * sn});
      m.normals.push_back(Vec3{p.nRadial * c, p.nUp, p.nRadial * sn}.normalized());
      m.uvs.push_back({u, 1.0f - along[i] / total});
    }
  }
  const uint32_t stride = static_cast<uint32_t>(segments + 1);
  for (int i = 0; i + 1 < rows; ++i) {
    const ProfilePoint &p0 = profile[i], &p1 = profile[i + 1];
    if (p0.radius == p1.radius && p0.y == p1.y) continue;  // normal split only
    if (p0.radius <= 0 && p1.radius <= 0) continue;        // along the axis: no area
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // a and b are neighbours on the upper row, c and d lie below them. This order faces outwards
      // only while the profile runs downwards.
      uint32_t a = i * stride + s, b = a + 1, c = a + stride, d = c + 1;
      if (p0.radius > 0 && p1.radius > 0) {
        m.indices.insert(m.indices.end(), {a, b, c, b, d, c});
      } else if (p0.radius > 0) {
        // The lower row is on the axis, so c and d are the same point and triangle b, d, c would
        // have no area.
        m.indices.insert(m.indices.end(), {a, b, c});
      } else {
        m.indices.insert(m.indices.end(), {b, d, c});
      }
    }
  }
  return m;
}

// Three sides are the fewest that enclose a volume.
int clampSegments(int s) { return std::clamp(s, 3, 256); }
int clampRings(int r) { return std::clamp(r, 2, 128); }

// Quad with corners in order around its edge; orients both triangles so
// they agree with `n`.
void addQuad(MeshData& m, const Vec3 (&c)[4], Vec3 n) {
  auto base = static_cast<uint32_t>(m.positions.size());
  const Vec2 uv[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; ++i) {
    m.positions.push_back(c[i]);
    m.normals.push_back(n);
    m.uvs.push_back(uv[i]);
  }
  // Corners may come in either direction round the edge; the sign of the dot product tells which,
  // and the other branch reverses both triangles.
  if (dot(cross(c[1] - c[0], c[2] - c[0]), n) >= 0) {
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  } else {
    m.indices.insert(m.indices.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
  }
}

}  // namespace

MeshData cube() {
  MeshData m;
  const Vec3 axes[3] = {Vec3::right(), Vec3::up(), Vec3::forward()};
  for (int axis = 0; axis < 3; ++axis) {
    for (float sign : {1.0f, -1.0f}) {
      Vec3 n = axes[axis] * sign;
      // The half-length u and v span the face. Flipping the sign turns n but not u x v, so
      // addQuad() reverses one face of each opposite pair.
      Vec3 u = axes[(axis + 1) % 3] * 0.5f, v = axes[(axis + 2) % 3] * 0.5f;
      Vec3 c = n * 0.5f;
      addQuad(m, {c - u - v, c + u - v, c + u + v, c - u + v}, n);
    }
  }
  return m;
}

MeshData sphere(int segments, int rings) {
  segments = clampSegments(segments);
  rings = clampRings(rings);
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    float phi = kPi * static_cast<float>(i) / rings;  // 0 at the top pole
    float r = std::sin(phi), y = std::cos(phi);
    // The sine of a rounded pi is not exactly 0, and lathe() recognises a pole only by a radius of
    // 0 or less.
    if (i == 0 || i == rings) r = 0;
    profile.push_back({0.5f * r, 0.5f * y, r, y});
  }
  return lathe(profile, segments);
}

MeshData capsule(int segments, int capRings) {
  segments = clampSegments(segments);
  capRings = clampRings(capRings);
  const float radius = 0.5f, half = 1.0f - radius;  // centre of each hemisphere
  std::vector<ProfilePoint> profile;
  for (int i = 0; i <= capRings; ++i) {
    float phi = 0.5f * kPi * static_cast<float>(i) / capRings;
    float r = i == 0 ? 0.0f : std::sin(phi), y = std::cos(phi);
    profile.push_back({radius * r, half + radius * y, r, y});
  }
  // The first row here has the same radius as the last one above but lies 1 lower, so lathe()
  // joins the two into the straight wall.
  for (int i = 0; i <= capRings; ++i) {
    float phi = 0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / capRings;
    float r = i == capRings ? 0.0f : std::sin(phi), y = std::cos(phi);
    profile.push_back({radius * r, -half + radius * y, r, y});
  }
  return lathe(profile, segments);
}

MeshData cylinder(int segments) {
  segments = clampSegments(segments);
  const float r = 0.5f, h = 1.0f;
  return lathe({{0, h, 0, 1}, {r, h, 0, 1}, {r, h, 1, 0}, {r, -h, 1, 0}, {r, -h, 0, -1}, {0, -h, 0, -1}},
               segments);
}

MeshData cone(int segments) {
  segments = clampSegments(segments);
  const float r = 0.5f, h = 1.0f;
  // The side normal leans up by the slope: perpendicular to (r, -h).
  float len = std::sqrt(r * r + h * h);
  // With r = 0.5 and h = 1 the normal is about (0.894, 0.447).
  float nr = h / len, nu = r / len;
  return lathe({{0, 0.5f, nr, nu}, {r, -0.5f, nr, nu}, {r, -0.5f, 0, -1}, {0, -0.5f, 0, -1}}, segments);
}

MeshData plane(int subdivisions) {
  const int n = std::clamp(subdivisions, 1, 128);
  const float size = 10.0f;
  MeshData m;
  for (int z = 0; z <= n; ++z) {
    for (int x = 0; x <= n; ++x) {
      float u = static_cast<float>(x) / n, v = static_cast<float>(z) / n;
      m.positions.push_back({(u - 0.5f) * size, 0, (v - 0.5f) * size});
      m.normals.push_back(Vec3::up());
      m.uvs.push_back({u, v});
    }
  }
  const auto stride = static_cast<uint32_t>(n + 1);
  for (uint32_t z = 0; z < static_cast<uint32_t>(n); ++z) {
    for (uint32_t x = 0; x < static_cast<uint32_t>(n); ++x) {
      uint32_t a = z * stride + x, b = a + 1, c = a + stride, d = c + 1;
      // a -> c -> b turns clockwise seen from above (+Y).
      m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
    }
  }
  return m;
}

MeshData quad() {
  MeshData m;
  // These corners wind towards +Z while the normal is -Z, so addQuad() takes its reversed order.
  addQuad(m, {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}}, Vec3::back());
  return m;
}

bool byName(const std::string& name, MeshData* out) {
  if (name == "cube")
    *out = cube();
  else if (name == "plane")
    *out = plane();
  else if (name == "quad")
    *out = quad();
  else if (name == "sphere")
    *out = sphere();
  else if (name == "capsule")
    *out = capsule();
  else if (name == "cylinder")
    *out = cylinder();
  else if (name == "cone")
    *out = cone();
  else
    return false;
  return true;
}

}  // namespace engine::primitives
