/*
 * Casts one ray from the camera to find the point under the screen's centre, then turns it into a
 * direction from the weapon, which starts somewhere else.
 */
#include "game/player/ScreenAim.h"

#include "engine/core/layers.h"
#include "engine/core/transform.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"

namespace game {
using namespace engine;

namespace {
constexpr float kNear = 0.5f;  // metres from the camera a hit must be: the baby's own weapon is not aimed at
}

Vec3 screenAimPoint(const Camera& cam) {
  const Transform* t = cam.transform();
  const Vec3 eye = t->position();
  const Vec3 fwd = t->forward().normalized();
  LayerMask mask = LayerMask::defaultRaycastLayers();
  // A missing layer gives a negative index, which must not become a shift count.
  if (int player = Layers::nameToLayer("Player"); player >= 0) mask.value &= ~(1u << player);
  // Takes the first hit past kNear, so it needs the hits in order of distance.
  for (const RaycastHit& hit : Physics::RaycastAll(eye, fwd, kScreenAimRange, mask))
    if (hit.distance > kNear) return hit.point;
  return eye + fwd * kScreenAimRange;
}

Vec3 screenAimDirection(const Camera* cam, Vec3 from) {
  if (!cam) return Vec3::zero();
  const Vec3 fwd = cam->transform()->forward().normalized();
  Vec3 d = screenAimPoint(*cam) - from;
  // 0.3 is the cosine of about 72.5 degrees; a point farther than that off the camera's forward
  // gives the forward itself.
  if (d.magnitude() <= 0.00001f || dot(d.normalized(), fwd) < 0.3f) return fwd;
  return d.normalized();
}

void StreamAim::LateUpdate() {
  Camera* cam = Camera::main();
  if (!cam) return;
  Transform* t = transform();
  t->setRotation(Quat::lookRotation(screenAimDirection(cam, t->position()), Vec3::up()));
}

}  // namespace game
