/*
 * Samples a parabola at even time steps into a reused buffer and passes it to the line renderer
 * that Awake finds and hides; without one, showing and hiding do nothing.
 */
#include "game/player/TrajectoryRenderer.h"

#include <string>

#include "engine/core/log.h"

namespace game {
using namespace engine;

namespace {
constexpr int kMaxResolution = 1000;  // a scene typo must not allocate without bound
}

void TrajectoryRenderer::Awake() {
  lr = GetComponent<LineRenderer>();
  if (lr)
    lr->setEnabled(false);
  else
    Log::warning("TrajectoryRenderer: no LineRenderer on '" + name() + "'; add one to see the throw arc");
}

Vec3 TrajectoryRenderer::pointAt(Vec3 s, Vec3 v, float g, float t) {
  return {s.x + v.x * t, s.y + v.y * t + 0.5f * g * t * t, s.z + v.z * t};
}

void TrajectoryRenderer::ShowTrajectory(Vec3 startPos, Vec3 initialVelocity, float startTime) {
  if (!lr) return;
  int count = resolution;
  if (count < 0 || count > kMaxResolution) {
    Log::warning("TrajectoryRenderer: resolution " + std::to_string(resolution) + " is outside 0.." +
                 std::to_string(kMaxResolution) + "; using 30");
    // Written back to the field as well, so a bad value warns once and not on every call.
    resolution = count = 30;
  }
  points_.resize(static_cast<size_t>(count));
  // With the defaults the last of the 30 points lies 29 x 0.1 = 2.9 s after startTime.
  for (int i = 0; i < count; ++i)
    points_[static_cast<size_t>(i)] =
        pointAt(startPos, initialVelocity, gravity, startTime + timeStep * static_cast<float>(i));
  lr->setEnabled(true);
  lr->SetPositions(points_);
}

void TrajectoryRenderer::HideTrajectory() {
  if (lr) lr->setEnabled(false);
}

}  // namespace game
