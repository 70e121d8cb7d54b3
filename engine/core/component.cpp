/*
 * Gives components a view of the object that owns them and hands timed work to shared services.
 * Name, tag, transform and active state are read through the owner pointer on each call, with
 * fallbacks while it is null. Routines and delayed calls are filed with the scheduler and the
 * World under this behaviour's instance id, which later stops, cancels and queries must match.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace engine {

// The copy has no owner and default lifecycle flags, so it can be attached and woken on its own.
Component::Component(const Component& other) : Object(other), enabled_(other.enabled_) {}

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

const std::string& Component::name() const {
  // Static, because a reference is returned and must outlive the call.
  static const std::string empty;
  return gameObject_ ? gameObject_->name : empty;
}
const std::string& Component::tag() const {
  static const std::string untagged = "Untagged";
  return gameObject_ ? gameObject_->tag : untagged;
}
bool Component::CompareTag(std::string_view t) const { return gameObject_ && gameObject_->tag == t; }

void Component::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Told last, so callbacks run from here already see the new flag.
  World::get().enabledChanged(this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy();
}

// A copy is of the same class: what it does not override is known already.
Behaviour::Behaviour(const Behaviour& other) : Component(other), notOverridden_(other.notOverridden_) {}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Log::warning("StartRoutine on '" + name() + "' ignored: its object is inactive.");
    return {};
  }
  return routineScheduler().start(instanceId(), std::move(routine));
}
void Behaviour::StopRoutine(RoutineHandle handle) { routineScheduler().stop(handle); }
void Behaviour::StopAllRoutines() { routineScheduler().stopAll(instanceId()); }

void Behaviour::scheduleInvoke(MethodKey key, std::function<void()> fn, float delay, float repeat) {
  if (!gameObject() || !gameObject()->activeInHierarchy()) {
    Log::warning("Invoke on '" + name() + "' ignored: its object is inactive.");
    return;
  }
  World::get().invoke(instanceId(), key, std::move(fn), delay, repeat);
}
void Behaviour::cancelInvoke(MethodKey key, bool matchKey) {
  World::get().cancelInvokes(instanceId(), matchKey ? &key : nullptr);
}
bool Behaviour::isInvoking(MethodKey key) const { return World::get().isInvoking(instanceId(), key); }

}  // namespace engine
