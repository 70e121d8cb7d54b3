#include "game/player/TouchOrbitCamera.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "game/core/PrefsKeys.h"

using namespace engine;

namespace {
constexpr float kProbeRadius = 0.3f;  // metres: the camera's clearance from walls
constexpr float kWallGap = 0.1f;      // metres kept in front of a hit wall
constexpr float kSmoothTime = 0;      // seconds: the camera snaps to its place each frame
}  // namespace

Vec3 TouchOrbitCamera::orbitPosition(Vec3 centre) const {
  Vec3 dir = (Quat::euler(pitch, yaw, 0) * Vec3::back()).normalized();
  float length = distance;
  RaycastHit hit;
  if (Physics::SphereCast(centre, kProbeRadius, dir, &hit, distance)) length = hit.distance - kWallGap;
  return centre + dir * length;
}

void TouchOrbitCamera::Start() {
  if (auto s = PrefsKeys::StoredSensitivity()) sensitivity = Vec2(*s, *s);
}

void TouchOrbitCamera::LateUpdate() {
  yaw += Input::GetAxis("Mouse X") * sensitivity.x;
  pitch -= Input::GetAxis("Mouse Y") * sensitivity.y;
  pitch = mathf::clamp(pitch, pitchLimits.x, pitchLimits.y);

  if (!target) {
    if (!warnedNoTarget_)
      Log::warning("TouchOrbitCamera: target is not set on '" + name() + "'; point it at the player");
    warnedNoTarget_ = true;
    return;
  }

  Quat orbit = Quat::euler(pitch, yaw, 0);
  desiredPosition = orbitPosition(target->position());
  Transform* t = transform();
  t->setPosition(mathf::smoothDamp(t->position(), desiredPosition, currentVelocity, kSmoothTime,
                                   std::numeric_limits<float>::infinity(), Time::deltaTime));
  t->setRotation(orbit);
}
