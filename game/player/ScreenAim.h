#pragma once
// Where the centre of the screen points: the first thing the main camera's
// ray meets (the baby's own layer left out), or a point far along it. Shots
// and sprays leave the weapon toward it, so they land on what the centre dot
// shows although the over-the-shoulder camera sees past the baby's side.

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class Camera;
}

namespace game {

constexpr float kScreenAimRange = 40;  // metres: farther than this the point is on the ray at that distance

engine::Vec3 screenAimPoint(const engine::Camera& cam);
// Unit direction from `from` toward the screen's aim point; the camera's
// forward when that point is not in front of `from`, and zero without a camera.
engine::Vec3 screenAimDirection(const engine::Camera* cam, engine::Vec3 from);

// Keeps its object (a spray stream's emitter) pointed at the screen's aim point.
class StreamAim : public engine::Behaviour {
 public:
  void LateUpdate() override;
};

}  // namespace game
