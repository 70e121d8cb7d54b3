#pragma once
// The baby's movement: reads the move stick, picks a direction relative to
// the camera, turns toward it, moves the body every physics step, jumps and
// lands, and feeds the player's state machine ("Speed", "IsGrounded",
// "Jump", "Land").
//
// Any deflection of the stick is full speed: the input is normalised before
// use, so there is no analogue crawl. The body's rotation is frozen; only
// this component turns the player.

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"

namespace game {

class AnimalController : public engine::Behaviour {
 public:
  float walkSpeed = 0;       // metres per second while the run key is up
  float runSpeed = 0;        // metres per second while Run is held (Left Shift unless rebound)
  float rotationSpeed = 0;   // turn: slerp factor per second toward the wanted heading
  float jumpForce = 0;       // upward impulse of a jump, N*s
  float groundDistance = 0;  // metres: radius of the ground sphere; the fallback ray is 0.2 longer
  engine::Ref<engine::Transform> groundCheck;  // centre of the ground sphere (a child at the feet)
  bool canJump = true;
  engine::LayerMask groundMask;        // what counts as ground for the sphere; must exclude the player
  engine::Ref<engine::Animator> anim;  // taken from this object at start
  engine::Ref<engine::Rigidbody> rb;   // taken from this object at start
  engine::Ref<engine::Camera> cam;     // the main camera, taken at start
  engine::Vec3 moveDir;                // wanted world direction this frame: unit or zero
  bool isGrounded = false;
  bool isJumping = false;     // a jump started and no landing seen yet
  float currentSpeed = 0;     // metres per second chosen this frame (0 idle)
  float jumpCooldown = 0.2f;  // seconds between jumps, at least
  float lastJumpTime = -1;    // game time of the last jump, seconds

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void groundTest();
  void readInput();
  void turn();
  engine::Vec3 cameraFlatForward() const;
};

}  // namespace game
