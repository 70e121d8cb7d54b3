#pragma once
// Orbits the player by yaw and pitch from the look axes ("Mouse X",
// "Mouse Y") and keeps walls out from between camera and player with a
// sphere cast. Runs in LateUpdate, after everything else has moved, so the
// player's move direction of a frame uses last frame's camera.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"

class TouchOrbitCamera : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> target;  // orbit centre (the player)
  float distance = 6;                     // metres from the target when nothing is in the way
  engine::Vec2 sensitivity{3, 1.5f};      // degrees per unit of look input: x yaw, y pitch
  engine::Vec2 pitchLimits{-30, 60};      // degrees: min, max
  float yaw = 0;                          // degrees, unbounded
  float pitch = 10;                       // degrees, kept within pitchLimits
  engine::Vec3 currentVelocity;           // smoothing state, kept between frames
  engine::Vec3 desiredPosition;           // where the camera wants to be this frame

  // Takes the look speed the player chose last time, if any.
  void Start() override;
  void LateUpdate() override;
  // Where the current yaw and pitch put the camera around `centre`, pulled
  // in front of any wall behind it.
  engine::Vec3 orbitPosition(engine::Vec3 centre) const;

 private:
  bool warnedNoTarget_ = false;
};
