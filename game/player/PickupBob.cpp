/*
 * Each frame sets the model's height from its rest position and a sine of the phase, so the rise
 * cannot drift, while the turn builds on the current rotation.
 */
#include "game/player/PickupBob.h"

#include <cmath>

#include "engine/core/time.h"

namespace game {
using namespace engine;

void PickupBob::Start() {
  if (model) rest_ = model->localPosition;
}

void PickupBob::Update() {
  Transform* t = model.get();
  if (!t || period <= 0) return;
  // Wrapping the phase keeps it small; with a period of 1.6, a phase of 0.4 is the top.
  phase_ = std::fmod(phase_ + Time::deltaTime, period);
  const float rise = height * std::sin(phase_ / period * 2.0f * kPi);
  t->localPosition = rest_ + Vec3{0, rise, 0};
  t->localRotation = Quat::euler({0, turnSpeed * Time::deltaTime, 0}) * t->localRotation.get();
}

}  // namespace game
