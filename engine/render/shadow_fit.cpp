/*
 * Works out which box of space a directional light's shadow map covers. frustumCorners turns a
 * camera into eight world points, which can serve as the region for fitShadow. fitShadow measures
 * that region in light space and returns the matrices with the box limits. castsIntoShadow tests
 * world boxes against those limits, so it needs a finished fit.
 */
#include "engine/render/shadow_fit.h"

#include <limits>

namespace engine {

std::array<Vec3, 8> frustumCorners(const Mat4& view, const Mat4& proj, float maxDistance) {
  const Mat4 inv = (proj * view).inverse();
  std::array<Vec3, 8> c;
  int i = 0;
  // x varies fastest and z slowest, so c[k] and c[k + 4] are the two ends of one edge. The cut
  // below relies on that pairing.
  for (float z : {-1.0f, 1.0f})
    for (float y : {-1.0f, 1.0f})
      for (float x : {-1.0f, 1.0f}) c[i++] = inv.transformPoint({x, y, z});
  // View depth is linear along each near-to-far edge, so cutting at a depth
  // is a lerp by the same fraction on all four edges.
  const float nearZ = view.transformPoint(c[0]).z, farZ = view.transformPoint(c[4]).z;
  // Zero or a negative maxDistance means no cut. With near 1, far 101 and maxDistance 51, t is 0.5
  // and the far corners move halfway in.
  if (maxDistance > 0 && farZ - nearZ > kEpsilon && maxDistance < farZ) {
    const float t = (std::max(maxDistance, nearZ) - nearZ) / (farZ - nearZ);
    for (int k = 0; k < 4; ++k) c[4 + k] = lerp(c[k], c[4 + k], t);
  }
  return c;
}

ShadowFit fitShadow(Vec3 lightDir, std::span<const Vec3> region, std::span<const Vec3> casters, int mapSize,
                    bool stable) {
  ShadowFit fit;
  Vec3 dir = lightDir.normalized();
  // A unit vector has squared length 1, so a result under 0.5 means there was no usable direction.
  if (dir.sqrMagnitude() < 0.5f) dir = Vec3::down();
  fit.view = Mat4::view(Vec3{}, Quat::lookRotation(dir, Vec3::up()));
  if (region.empty()) return fit;
  mapSize = std::max(mapSize, 16);

  constexpr float kInf = std::numeric_limits<float>::max();
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (Vec3 p : region) {
    Vec3 l = fit.view.transformPoint(p);
    lo = vmin(lo, l);
    hi = vmax(hi, l);
  }
  Vec3 centre = (lo + hi) * 0.5f;
  float halfW = std::max((hi.x - lo.x) * 0.5f, 0.01f), halfH = std::max((hi.y - lo.y) * 0.5f, 0.01f);
  float zNear = lo.z, zFar = hi.z;
  if (stable) {
    Vec3 worldCentre{};
    for (Vec3 p : region) worldCentre += p;
    worldCentre = worldCentre / static_cast<float>(region.size());
    float radius = 0.01f;
    for (Vec3 p : region) radius = std::max(radius, distance(p, worldCentre));
    centre = fit.view.transformPoint(worldCentre);
    halfW = halfH = radius;
    // Radius 10 on a 1000 texel map gives 0.02 a texel, so a centre at 1.237 snaps down to 1.22.
    const float texel = 2.0f * radius / mapSize;
    centre.x = std::floor(centre.x / texel) * texel;
    centre.y = std::floor(centre.y / texel) * texel;
    zNear = centre.z - radius;
    zFar = centre.z + radius;
  }
  for (Vec3 p : casters) zNear = std::min(zNear, fit.view.transformPoint(p).z);
  zNear -= 0.5f;  // keep casters resting on the near plane off it
  zFar += 0.5f;
  // Only x and y are recentred, because zNear and zFar are already absolute light-space depths.
  fit.proj = Mat4::orthographic(halfW, halfH, zNear, zFar) *
             Mat4::trs({-centre.x, -centre.y, 0}, Quat::identity(), Vec3::one());
  fit.texelSize = 2.0f * std::max(halfW, halfH) / mapSize;
  fit.lightMin = {centre.x - halfW, centre.y - halfH, zNear};
  fit.lightMax = {centre.x + halfW, centre.y + halfH, zFar};
  return fit;
}

bool castsIntoShadow(const ShadowFit& fit, Vec3 worldMin, Vec3 worldMax) {
  constexpr float kInf = std::numeric_limits<float>::max();
  Vec3 lo{kInf, kInf, kInf}, hi{-kInf, -kInf, -kInf};
  for (int i = 0; i < 8; ++i) {
    // The bits of i pick min or max per axis: i = 5 takes max x, min y, max z.
    const Vec3 c{(i & 1) ? worldMax.x : worldMin.x, (i & 2) ? worldMax.y : worldMin.y,
                 (i & 4) ? worldMax.z : worldMin.z};
    const Vec3 l = fit.view.transformPoint(c);
    lo = vmin(lo, l);
    hi = vmax(hi, l);
  }
  return hi.x >= fit.lightMin.x && lo.x <= fit.lightMax.x && hi.y >= fit.lightMin.y &&
         lo.y <= fit.lightMax.y && lo.z <= fit.lightMax.z;
}

}  // namespace engine
