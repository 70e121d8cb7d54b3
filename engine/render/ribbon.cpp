/*
 * Turns a polyline into a triangle strip facing the eye. It first filters the points together with
 * their widths, then offsets each survivor both ways along a side vector square to the line and to
 * the view.
 */
#include "engine/render/ribbon.h"

namespace engine {

std::vector<Vec3> buildRibbon(std::span<const Vec3> points, std::span<const float> halfWidths, Vec3 eye) {
  std::vector<Vec3> pts;
  std::vector<float> widths;
  if (halfWidths.empty()) return {};
  for (size_t i = 0; i < points.size(); ++i) {
    if (!points[i].isFinite()) continue;
    if (!pts.empty() && (points[i] - pts.back()).sqrMagnitude() < 1e-10f) continue;
    pts.push_back(points[i]);
    // Indexed by the original i, so dropped points do not shift the widths of later ones.
    widths.push_back(halfWidths.size() == 1 ? halfWidths[0] : halfWidths[std::min(i, halfWidths.size() - 1)]);
  }
  if (pts.size() < 2) return {};

  std::vector<Vec3> out;
  out.reserve(pts.size() * 2);
  Vec3 lastSide = Vec3::right();
  for (size_t i = 0; i < pts.size(); ++i) {
    // End points use their single neighbour; inner ones average the directions of both segments.
    Vec3 prev = pts[i == 0 ? 0 : i - 1], next = pts[std::min(i + 1, pts.size() - 1)];
    Vec3 tangent = (next - prev).normalized();
    Vec3 side = cross(tangent, eye - pts[i]).normalized();
    // Looking straight down the line: keep the previous side so the ribbon
    // does not flip.
    if (side.sqrMagnitude() < 0.5f) side = lastSide;
    lastSide = side;
    out.push_back(pts[i] - side * widths[i]);
    out.push_back(pts[i] + side * widths[i]);
  }
  return out;
}

}  // namespace engine
