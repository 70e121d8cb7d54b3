#pragma once
// Camera-facing ribbons for world-space polylines. Pure CPU.

#include <span>
#include <vector>

#include "engine/core/math.h"

namespace engine {

// For each point of the strip, two vertices (left then right of the line as
// the camera at `eye` sees it), `halfWidths[i]` metres from the point.
// Repeated points are dropped; fewer than two distinct points gives nothing.
// `halfWidths` may hold one value for all points.
std::vector<Vec3> buildRibbon(std::span<const Vec3> points, std::span<const float> halfWidths, Vec3 eye);

}  // namespace engine
