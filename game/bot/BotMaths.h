#pragma once
// The bot's geometry, free of the scene: how a wanted direction becomes the
// stick's axes under the camera's yaw, and how far the look axes must turn
// the orbit camera to put a point under the centre of the screen.
//
// Angles are degrees as the orbit camera keeps them: yaw about +Y from +Z
// toward +X, pitch positive looking down.

#include <vector>

#include "engine/core/math.h"

namespace game::bot {

// The yaw and pitch of a view from `from` along to `to`.
struct Angles {
  float yaw = 0;
  float pitch = 0;
};
Angles anglesTo(engine::Vec3 from, engine::Vec3 to);

// `angle` moved by whole turns to lie within 180 degrees of `near`.
float closestTurn(float angle, float near);

// Stick axes (x Horizontal, y Vertical, unit length or zero) that walk the
// flat part of `direction` under a camera at `cameraYaw`; zero for a
// direction with no flat part.
engine::Vec2 moveAxes(engine::Vec3 direction, float cameraYaw);

// Look axes (x "Mouse X", y "Mouse Y") for one frame that turn the camera
// from `current` toward `wanted`, at most `maxStep` degrees on each axis,
// for a camera that turns `sensitivity` degrees per unit (x yaw, y pitch;
// a zero sensitivity turns nothing). Pitch grows as Mouse Y falls.
engine::Vec2 lookAxes(Angles current, Angles wanted, engine::Vec2 sensitivity, float maxStep);

// How far (degrees, the larger of yaw and pitch) the view is off.
float angleError(Angles current, Angles wanted);

// The flat distance from `p` to the nearest point of a way (its corners in
// order; one corner is a point); a huge number for an empty way.
float wayClearance(const std::vector<engine::Vec3>& way, engine::Vec3 p);

// How good a place is to run to from a chaser: how much farther he has to go
// to get there than the baby, the baby's way weighed by how much slower he
// is (`speedRatio` = his speed / the baby's). A way that passes within
// `minClearance` of him is no way at all (-infinity).
float fleeScore(float babyWay, float chaserWay, float clearance, float speedRatio, float minClearance);

// The length of a way along its corners.
float wayLength(const std::vector<engine::Vec3>& way);

}  // namespace game::bot
