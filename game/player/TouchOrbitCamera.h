#pragma once
// Orbits the player by yaw and pitch from the look axes ("Mouse X",
// "Mouse Y") and keeps walls out from between camera and player with a
// sphere cast. Runs in LateUpdate, after everything else has moved, so the
// player's move direction of a frame uses last frame's camera.
//
// Framing: the camera looks through a pivot `lookHeight` above and
// `shoulderOffset` to the right of the target, not through the target, so
// the baby sits low and to one side and the centre of the screen (where
// throws and picks aim) shows the room. With both at 0 it looks straight
// through the target.
//
// Walls: the pivot is probed first (up, then sideways), so a wall on the
// shoulder's side moves the shoulder over to the baby's other side (as the
// wall comes closer, gradually) instead of leaving the camera against the
// wall; then the camera is probed back from the pivot. When a wall behind
// pushes it in (by the share `push` of `distance`), the shoulder comes
// halfway in, the camera climbs by up to `wallRise` x push (as the ceiling
// allows) and looks again from there: it shows the room over the baby,
// never the wall from inside or its back. Backed right up to a wall the
// camera sits over the baby's shoulder and the baby drops out of the frame
// below it; the view and the aim stay the player's (the rotation is always
// the orbit's yaw and pitch).

#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

namespace game {

class TouchOrbitCamera : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> target;  // orbit centre (the player)
  float distance = 6;                     // metres from the pivot when nothing is in the way
  engine::Vec2 sensitivity{3, 1.5f};      // degrees per unit of look input: x yaw, y pitch
  engine::Vec2 pitchLimits{-30, 60};      // degrees: min, max
  float yaw = 0;                          // degrees, unbounded
  float pitch = 10;                       // degrees, kept within pitchLimits
  engine::Vec3 currentVelocity;           // smoothing state, kept between frames
  engine::Vec3 desiredPosition;           // where the camera wants to be this frame
  float lookHeight = 0;                   // metres the pivot sits above the target
  float shoulderOffset = 0;               // metres the pivot sits right of the target (negative: left)
  float wallRise = 0;                     // metres the camera climbs when a wall pushes it all the way in

  // Takes the look speed the player chose last time, if any.
  void Start() override;
  void LateUpdate() override;

  // Where the current yaw and pitch put the camera around `centre` (the
  // target's position), after the wall probes.
  engine::Vec3 orbitPosition(engine::Vec3 centre) const;

  // Turns the orbit so that the centre of the screen looks at `point` and
  // puts the camera there at once. Returns how far (metres) the centre ray
  // passes from the point: 0 unless the pitch limits hold it back or the
  // point is too close to the pivot to look at.
  float aimAt(engine::Vec3 point);

  // Layers the wall probes stop at: everything solid but the player and
  // small loose things (props, rats, particles), so a vase flying past
  // does not yank the camera in.
  static engine::LayerMask wallMask();

 private:
  bool warnedNoTarget_ = false;
};

}  // namespace game
