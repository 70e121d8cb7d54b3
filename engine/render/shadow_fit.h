#pragma once
// Where the directional light's shadow map looks: an orthographic box along
// the light that holds the region being shadowed. Pure CPU so it can be
// checked without a GPU.

#include <array>
#include <span>

#include "engine/core/math.h"

namespace engine {

struct ShadowFit {
  Mat4 view;            ///< world -> light space (light looks along +Z)
  Mat4 proj;            ///< light space -> clip, orthographic
  float texelSize = 0;  ///< metres covered by one shadow-map texel
  // The box in light space (x, y across the map, z along the light).
  Vec3 lightMin, lightMax;
  Mat4 viewProj() const { return proj * view; }
};

// The 8 world-space corners of the camera frustum cut at `maxDistance`
// metres (or the far plane if nearer): near four, then far four.
std::array<Vec3, 8> frustumCorners(const Mat4& view, const Mat4& proj, float maxDistance);

// Fits the light box around `region` (world points). With `stable`, the box
// is the region's bounding sphere with its centre snapped to whole texels,
// so the shadow edges do not crawl while the camera turns. `casters` only
// push the box back toward the light so that objects outside the region
// still cast into it. `lightDir` is the direction the light travels.
ShadowFit fitShadow(Vec3 lightDir, std::span<const Vec3> region, std::span<const Vec3> casters, int mapSize,
                    bool stable);

// Whether a caster with this world box can throw a shadow into the fitted
// box: it must overlap the box across the light and not lie wholly beyond its
// far end; anywhere toward the light counts (fitShadow then moves the near
// plane back to it).
bool castsIntoShadow(const ShadowFit& fit, Vec3 worldMin, Vec3 worldMax);

}  // namespace engine
