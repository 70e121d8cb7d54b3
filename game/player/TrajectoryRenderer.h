#pragma once
// Draws the predicted flight of a held object while the player aims.
//
// The arc is the exact parabola p0 + v t + g t^2 / 2. The physics step
// integrates free flight exactly too, so with the arc's start as a body's
// position and the shown velocity as its velocity (the throw's impulse on a
// mass of 1 kg) an undamped body passes through every point of the arc.
// The usual velocity-then-position step would fall g dt t / 2 short of it,
// a tenth of a metre after one second: keep the two in step.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/render/components.h"

namespace game {

class TrajectoryRenderer : public engine::Behaviour {
 public:
  engine::Ref<engine::LineRenderer> lr;  // taken from this object when created
  int resolution = 30;                   // points on the arc, 2 or more to draw
  float timeStep = 0.1f;                 // seconds of flight between two points
  float gravity = -9.81f;                // m/s^2, vertical; keep it equal to the physics world's

  void Awake() override;

  // The arc of a launch from `startPos` at `initialVelocity`, its first point
  // `startTime` seconds into the flight (the holder skips the part hidden
  // inside what it holds).
  void ShowTrajectory(engine::Vec3 startPos, engine::Vec3 initialVelocity, float startTime = 0);
  void HideTrajectory();

  // Where a body launched at `s` with velocity `v` is after `t` seconds.
  static engine::Vec3 pointAt(engine::Vec3 s, engine::Vec3 v, float gravity, float t);

 private:
  std::vector<engine::Vec3> points_;
};

}  // namespace game
