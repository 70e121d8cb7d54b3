#include "game/player/TouchOrbitCamera.h"

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/components.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

namespace {
// Metres: the probes' radius, so the camera keeps this much clearance from
// walls (well past the 0.05 m near plane). It is under the baby's 0.22 m
// body radius, so a probe that starts at the baby never starts inside a wall
// the baby leans on (a cast skips what it starts in, and would go through).
constexpr float kProbeRadius = 0.2f;
constexpr float kWallGap = 0.1f;        // metres kept in front of a hit wall
constexpr float kSmoothTime = 0;        // seconds: the camera snaps to its place each frame
constexpr float kAimTolerance = 1e-4f;  // metres: the aim search stops once the camera settles
constexpr int kAimIterations = 24;
// Share of the shoulder offset a wall pushing the camera all the way in
// takes back, so the pushed-in camera looks over the baby's head, not from
// beside it where the baby drops out of the side of the frame.
constexpr float kShoulderInAtWall = 0.5f;

// How far along `dir` (unit) a probe from `from` can go, up to `length`,
// against the walls in `mask` (TouchOrbitCamera::wallMask, looked up once
// per placement: it reads four layer names).
float probe(Vec3 from, Vec3 dir, float length, LayerMask mask) {
  if (length <= 0) return 0;
  RaycastHit hit;
  if (!Physics::SphereCast(from, kProbeRadius, dir, &hit, length, mask)) return length;
  return std::fmax(0.0f, hit.distance - kWallGap);
}

// Yaw and pitch (degrees, as Quat::euler(pitch, yaw, 0) reads them) of a view along `d`.
float yawOf(Vec3 d) { return std::atan2(d.x, d.z) * kRad2Deg; }
float pitchOf(Vec3 d) { return std::atan2(-d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRad2Deg; }

// The nearest equivalent of `angle` to `near`, so an unbounded yaw never spins round.
float closestTurn(float angle, float near) {
  float d = std::fmod(angle - near, 360.0f);
  if (d > 180) d -= 360;
  if (d < -180) d += 360;
  return near + d;
}

// The pivot `height` above `centre` as far as a low ceiling lets it go
// (negative: below). Its own step, so that a camera pushed in by a wall,
// which places its pivot a second time with a smaller shoulder, does not
// probe the same ceiling twice.
Vec3 raisedOf(Vec3 centre, float height, LayerMask walls) {
  Vec3 up = Vec3::up();
  float h = height >= 0 ? probe(centre, up, height, walls) : -probe(centre, -up, -height, walls);
  return centre + up * h;
}

// The pivot `side` metres to the right (yaw only) of the raised centre,
// probed sideways: a wall on the shoulder's side pushes the shoulder over.
// For every metre the wall takes off the shoulder the pivot moves a metre
// the other way, so a baby hugging a wall on that side is framed over its
// other shoulder, from the room's side, and the change is gradual.
Vec3 pivotOf(Vec3 raised, float yaw, float side, LayerMask walls) {
  Vec3 right = Quat::euler(0, yaw, 0) * Vec3::right();
  if (side < 0) right = -right;
  float want = std::fabs(side);
  float lateral = 2 * probe(raised, right, want, walls) - want;
  if (lateral < 0) lateral = -probe(raised, -right, -lateral, walls);
  return raised + right * lateral;
}

Vec3 backOf(float pitch, float yaw) { return (Quat::euler(pitch, yaw, 0) * Vec3::back()).normalized(); }
}  // namespace

LayerMask TouchOrbitCamera::wallMask() {
  LayerMask mask = LayerMask::defaultRaycastLayers();
  for (const char* loose : {"Player", "Pickable", "Rat", "Particles"})
    if (int l = Layers::nameToLayer(loose); l >= 0) mask.value &= ~(1u << l);
  return mask;
}

Vec3 TouchOrbitCamera::orbitPosition(Vec3 centre) const {
  const LayerMask walls = wallMask();
  const Vec3 raised = raisedOf(centre, lookHeight, walls);
  Vec3 pivot = pivotOf(raised, yaw, shoulderOffset, walls);
  Vec3 back = backOf(pitch, yaw);
  float length = probe(pivot, back, distance, walls);
  float push = distance > 0 ? 1 - length / distance : 0;
  if (push <= 0 || (wallRise <= 0 && shoulderOffset == 0)) return pivot + back * length;
  // Pushed in by a wall behind: up over the baby, and look back from there
  // (the climb often clears a sofa back or a table behind it).
  pivot = pivotOf(raised, yaw, shoulderOffset * (1 - kShoulderInAtWall * push), walls);
  pivot = pivot + Vec3::up() * probe(pivot, Vec3::up(), wallRise * push, walls);
  return pivot + back * probe(pivot, back, distance, walls);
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

float TouchOrbitCamera::aimAt(Vec3 point) {
  Transform* cam = transform();
  if (!target) return engine::distance(cam->position(), point);
  Vec3 centre = target->position();
  // Where the camera sits depends on its own angles (the shoulder turns with
  // the yaw, the wall probes with both), so look from where it is, move
  // there, and look again until it stops moving.
  Vec3 from = orbitPosition(centre);
  for (int i = 0; i < kAimIterations; ++i) {
    Vec3 d = point - from;
    if (d.magnitude() < kAimTolerance) break;
    yaw = closestTurn(yawOf(d), yaw);
    pitch = mathf::clamp(pitchOf(d), pitchLimits.x, pitchLimits.y);
    Vec3 next = orbitPosition(centre);
    bool settled = (next - from).magnitude() < kAimTolerance;
    from = next;
    if (settled) break;
  }
  desiredPosition = from;
  currentVelocity = Vec3::zero();
  Quat orbit = Quat::euler(pitch, yaw, 0);
  cam->SetPositionAndRotation(from, orbit);
  Vec3 forward = orbit * Vec3::forward();
  Vec3 toPoint = point - from;
  float along = dot(toPoint, forward);
  if (along <= 0) return toPoint.magnitude();
  return (toPoint - forward * along).magnitude();
}

}  // namespace game
