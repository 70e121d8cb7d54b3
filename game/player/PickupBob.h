#pragma once
// Makes a weapon pickup catch the eye from across a room: its model rises
// and falls and turns about the vertical. Only `model` moves (a child of the
// pickup); the pickup's own object, with its trigger, stays where the scene
// put it.

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"

namespace game {

class PickupBob : public engine::Behaviour {
 public:
  engine::Ref<engine::Transform> model;  // the child that moves
  float height = 0.08f;                  // metres up and down from where the scene put the model
  float period = 1.6f;                   // seconds of one rise and fall, > 0
  float turnSpeed = 90;                  // degrees a second about the vertical

  void Start() override;
  void Update() override;

 private:
  engine::Vec3 rest_;  // the model's local position as the scene put it
  float phase_ = 0;    // seconds
};

}  // namespace game
