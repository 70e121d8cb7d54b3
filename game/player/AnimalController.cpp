/*
 * Tests the ground, reads the input and turns the body once a frame, in that order: a jump needs
 * this frame's isGrounded and the turn needs this frame's moveDir. The physics step only consumes
 * the moveDir and currentSpeed that the last frame left behind. A jump spans both halves of the
 * frame code: readInput raises isJumping, and a later groundTest lowers it on landing.
 */
#include "game/player/AnimalController.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"

namespace game {
using namespace engine;

namespace {
constexpr float kMinMove = 0.1f;       // below this the stick counts as idle
constexpr float kRestVertical = 0.1f;  // m/s: the fallback ray only runs nearly at rest
constexpr float kRayExtra = 0.2f;      // metres beyond groundDistance
constexpr float kSpeedDamping = 0.1f;  // seconds, damping of "Speed"
}  // namespace

void AnimalController::Start() {
  rb = GetComponent<Rigidbody>();
  anim = GetComponent<Animator>();
  cam = Camera::main();
  if (rb)
    rb->setFreezeRotation(true);
  else
    Log::warning("AnimalController: no Rigidbody on '" + name() + "'; add one so the player can move");
  if (!anim)
    Log::warning("AnimalController: no Animator on '" + name() + "'; animation parameters are skipped");
  if (!cam) Log::warning("AnimalController: no camera tagged MainCamera; moves follow world axes");
}

void AnimalController::Update() {
  // The camera may be created or swapped after we started.
  if (!cam) cam = Camera::main();
  groundTest();
  readInput();
  turn();
  if (anim) {
    anim->SetFloat("Speed", moveDir.magnitude(), kSpeedDamping, Time::deltaTime);
    anim->SetBool("IsGrounded", isGrounded);
  }
}

void AnimalController::FixedUpdate() {
  if (!rb || moveDir.magnitude() < kMinMove) return;
  rb->MovePosition(rb->position() + moveDir * currentSpeed * Time::deltaTime);
}

void AnimalController::groundTest() {
  bool wasGrounded = isGrounded;
  Vec3 centre = groundCheck ? groundCheck->position() : transform()->position();
  isGrounded = Physics::CheckSphere(centre, groundDistance, groundMask);
  // A second try when the sphere misses, for a body hardly moving up or down. This ray starts at
  // the object's own position and is given no groundMask; with groundDistance 0.3 it reaches 0.5
  // m.
  if (!isGrounded && rb && std::fabs(rb->velocity().y) < kRestVertical) {
    RaycastHit hit;
    isGrounded = Physics::Raycast(transform()->position(), Vec3::down(), &hit, groundDistance + kRayExtra);
  }
  // Landing is the change from air to ground, so frames just after takeoff in which the sphere
  // still touches do not fire "Land".
  if (!wasGrounded && isGrounded && isJumping) {
    isJumping = false;
    if (anim) anim->SetTrigger("Land");
  }
}

Vec3 AnimalController::cameraFlatForward() const {
  Vec3 f = cam ? cam->transform()->forward() : Vec3::forward();
  f.y = 0;
  return f.normalized();
}

void AnimalController::readInput() {
  float h = Input::GetAxis("Horizontal");
  float v = Input::GetAxis("Vertical");
  Vec3 input = Vec3(h, 0, v).normalized();
  if (input.magnitude() >= kMinMove) {
    Vec3 forward = cameraFlatForward();
    Vec3 right = cam ? cam->transform()->right() : Vec3::right();
    // Keeps the stick relative to the camera: with forward (1,0,0), right (0,0,-1) and the stick
    // at (1,1), input is (0.71,0,0.71) and moveDir becomes (0.71,0,-0.71), still of length 1.
    moveDir = forward * input.z + right * input.x;
    currentSpeed = Input::GetButton("Run") ? runSpeed : walkSpeed;
  } else {
    moveDir = Vec3::zero();
    currentSpeed = 0;
  }

  // lastJumpTime starts at -1, so even at game time 0 the difference is 1 s and the 0.2 s cooldown
  // does not block the first jump.
  if (Input::GetButtonDown("Jump") && isGrounded && canJump && Time::time - lastJumpTime > jumpCooldown) {
    lastJumpTime = Time::time;
    isJumping = true;
    if (anim) {
      anim->ResetTrigger("Jump");
      anim->SetTrigger("Jump");
    }
    if (rb) rb->AddForce(Vec3::up() * jumpForce, ForceMode::Impulse);
  }
}

void AnimalController::turn() {
  Vec3 heading;
  if (moveDir.magnitude() >= kMinMove) {
    heading = moveDir;
  } else {
    // Backing off the stick keeps the facing; otherwise an idle baby turns
    // to look where the camera looks.
    if (Input::GetAxis("Vertical") < 0) return;
    heading = cameraFlatForward();
    // A camera looking straight down or up has no flat forward, so there is no heading to turn to.
    if (heading.magnitude() <= kMinMove) return;
  }
  Transform* t = transform();
  // Covers a share of the remaining angle: rotationSpeed 10 at 60 frames a second turns a sixth of
  // it per frame, fast at first and then easing in.
  t->setRotation(
      slerp(t->rotation(), Quat::lookRotation(heading, Vec3::up()), rotationSpeed * Time::deltaTime));
}

}  // namespace game
