#pragma once
// Components live on GameObjects. Behaviours add the per-frame callbacks,
// routines and delayed calls that game code is written with.
//
// Lifecycle: Awake once (when the object is first active), OnEnable/OnDisable
// whenever the object or the component is shown or hidden, Start once before
// the first FixedUpdate or Update, OnDestroy when removed. An inactive object
// or a disabled component gets no callbacks. Routines and delayed calls stop
// when the object is deactivated or destroyed, not when the behaviour is
// merely disabled.

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/collision.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;

class Component : public Object {
 public:
  Component() = default;
  Component(const Component& other);  // copies settings, not engine state
  ~Component() override = default;

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  bool enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool isActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;

  // Lifecycle hooks; engine components (colliders, cameras...) use these too.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  bool awoken() const { return awoken_; }
  // True between OnEnable and OnDisable.
  bool enabledInWorld() const { return live_; }
  // True from the moment its destroy is carried out (before its OnDisable and
  // OnDestroy): a system may then leave its entry to be swept once it is gone.
  bool destroyQueued() const { return destroyQueued_; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool live_ = false;
  bool destroyQueued_ = false;
};

// Identifies a method for CancelInvoke (the bytes of a member pointer).
struct MethodKey {
  std::array<unsigned char, 32> bytes{};
  bool operator==(const MethodKey&) const = default;
  template <class M>
  static MethodKey of(M method) {
    static_assert(sizeof(M) <= 32);
    MethodKey k;
    std::memcpy(k.bytes.data(), &method, sizeof(M));
    return k;
  }
};

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& other);

  virtual void Start() {}
  // The World calls these only on behaviours whose class overrides them:
  // the first call that lands here takes the behaviour off that pass.
  virtual void Update() { notOverridden_ |= 1u << kUpdatePass; }
  virtual void FixedUpdate() { notOverridden_ |= 1u << kFixedUpdatePass; }
  virtual void LateUpdate() { notOverridden_ |= 1u << kLateUpdatePass; }
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider*) {}
  virtual void OnParticleCollision(GameObject*) {}

  RoutineHandle StartRoutine(Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  template <class T>
  void Invoke(void (T::*method)(), float delaySeconds) {
    scheduleInvoke(
        MethodKey::of(method), [this, method] { (static_cast<T*>(this)->*method)(); }, delaySeconds, -1.0f);
  }
  template <class T>
  void InvokeRepeating(void (T::*method)(), float delaySeconds, float repeatSeconds) {
    scheduleInvoke(
        MethodKey::of(method), [this, method] { (static_cast<T*>(this)->*method)(); }, delaySeconds,
        repeatSeconds);
  }
  template <class T>
  void CancelInvoke(void (T::*method)()) {
    cancelInvoke(MethodKey::of(method), true);
  }
  void CancelInvoke() { cancelInvoke({}, false); }
  template <class T>
  bool IsInvoking(void (T::*method)()) const {
    return isInvoking(MethodKey::of(method));
  }

  bool started() const { return started_; }

 private:
  friend class World;
  void scheduleInvoke(MethodKey key, std::function<void()> fn, float delay, float repeat);
  void cancelInvoke(MethodKey key, bool matchKey);
  bool isInvoking(MethodKey key) const;
  // The World's per-frame passes, each a list of the behaviours it calls.
  enum : uint8_t { kFixedUpdatePass, kUpdatePass, kLateUpdatePass, kPassCount };
  bool started_ = false;
  bool startQueued_ = false;
  uint8_t notOverridden_ = 0;         // bit per pass: the base's empty callback ran
  size_t passSlot_[kPassCount] = {};  // index in each pass's list
};

}  // namespace engine

#include "engine/core/game_object.h"
