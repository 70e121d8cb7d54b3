#pragma once
// Position, rotation and scale in a hierarchy. World values are derived from
// the parents on demand. Rotations are quaternions; Euler angles in degrees.
//
// Change stamps: every write to a transform's local values or to its parent
// link takes a fresh number from one counter, so a system can tell in a few
// loads whether a pose may have moved since it last looked (the physics
// pushes only the colliders that moved, and leaves what sleeps alone). A
// stamp says "written", not "different": writing the same value stamps too.
// A written transform also lists itself (writtenList), so that the physics
// can find what moved without looking at everything that did not.

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Transform;

namespace transform_detail {
inline uint64_t clock = 0;  // main thread only, like the rest of the scene
// Every transform written since the list was last cleared, each once; null
// where one was destroyed since (holes counts those).
inline std::vector<Transform*> written;
inline size_t writtenHoles = 0;
}  // namespace transform_detail
// A stamp newer than every one handed out so far.
inline uint64_t nextTransformStamp() { return ++transform_detail::clock; }

// One local value of a Transform: reads as the value, and every write takes
// a fresh stamp and lists its transform as written. Write it whole
// (`t->localPosition = {0, 1, 0}`); members are read through get() or ->.
template <class T>
class Stamped {
 public:
  explicit Stamped(Transform* owner, const T& v = T{}) : owner_(owner), value_(v) {}
  Stamped(const Stamped&) = delete;  // a copy would belong to the wrong transform
  Stamped& operator=(const Stamped& o) { return *this = o.value_; }
  inline Stamped& operator=(const T& v);
  operator const T&() const { return value_; }
  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }
  uint64_t stamp() const { return stamp_; }  // 0 until first written

 private:
  Transform* owner_;
  T value_;
  uint64_t stamp_ = 0;
};

class Transform : public Component {
 public:
  Transform() = default;
  Transform(const Transform& other);  // copies the local pose, not the hierarchy
  ~Transform() override;

  Stamped<Vec3> localPosition{this};
  Stamped<Quat> localRotation{this};
  Stamped<Vec3> localScale{this, Vec3::one()};

  // The newest stamp of this transform's local values and parent link.
  uint64_t localStamp() const {
    return std::max({localPosition.stamp(), localRotation.stamp(), localScale.stamp(), parentStamp_});
  }
  // The newest stamp of this transform and all its parents: unchanged means
  // its world pose and lossy scale are unchanged too.
  uint64_t worldStamp() const {
    uint64_t s = 0;
    for (const Transform* t = this; t; t = t->parent_) s = std::max(s, t->localStamp());
    return s;
  }
  uint64_t parentStamp() const { return parentStamp_; }  // of the last change of parent

  // The transforms written (local values or parent link) since the list was
  // last cleared, each once, in no particular order; a transform destroyed
  // since leaves a null behind (destroying touches no other transform), and
  // the list closes up once half of it is holes. Its one reader is the
  // physics push, which visits what lies under these instead of every
  // collider and body; without a reader it holds at most every live
  // transform once, and as many holes.
  static const std::vector<Transform*>& writtenList() { return transform_detail::written; }
  static void clearWrittenList();
  bool inWrittenList() const { return writtenIndex_ >= 0; }
  // Lists this transform as written (every stamp does it).
  void noteWritten() {
    if (writtenIndex_ >= 0) return;
    writtenIndex_ = static_cast<int32_t>(transform_detail::written.size());
    transform_detail::written.push_back(this);
  }
  // Where the list's reader keeps what it holds for this transform: set and
  // read by that reader alone (a generation that is not its current one
  // means nothing is kept). Copies of a transform start without one.
  struct WatchTag {
    uint32_t generation = 0, index = 0;
  };
  WatchTag watch;

  Transform* parent() const { return parent_; }
  // Keeps the world placement when worldPositionStays (the default).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;          // null (with a log line) when out of range
  Transform* Find(std::string_view path) const;  // "Child/Grandchild"
  Transform* root();
  bool IsChildOf(const Transform* other) const;
  int GetSiblingIndex() const;

  Vec3 position() const;
  void setPosition(Vec3 p);
  Quat rotation() const;
  void setRotation(Quat q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
  Vec3 localEulerAngles() const { return localRotation->eulerAngles(); }
  void setLocalEulerAngles(Vec3 e) { localRotation = Quat::euler(e); }
  Vec3 lossyScale() const;
  void SetPositionAndRotation(Vec3 p, Quat q) {
    setPosition(p);
    setRotation(q);
  }

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }

  Vec3 TransformPoint(Vec3 p) const;
  Vec3 InverseTransformPoint(Vec3 p) const;
  Vec3 TransformDirection(Vec3 d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(Vec3 d) const { return rotation().inverse() * d; }
  Mat4 localToWorldMatrix() const;

  void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::up());
  void Rotate(Vec3 eulerDegrees);  // about local axes
  void Translate(Vec3 delta);      // in world space

 private:
  friend class GameObject;
  friend class World;
  void detachChild(Transform* child);
  // Sets the parent link (and the parent's child list) without touching the
  // local values; stamps the change.
  void linkParent(Transform* parent);
  void stampParent() {
    parentStamp_ = nextTransformStamp();
    noteWritten();
  }
  Transform* parent_ = nullptr;
  uint64_t parentStamp_ = 0;
  int32_t writtenIndex_ = -1;  // in the written list, or -1
  std::vector<Transform*> children_;
};

template <class T>
Stamped<T>& Stamped<T>::operator=(const T& v) {
  value_ = v;
  stamp_ = nextTransformStamp();
  owner_->noteWritten();
  return *this;
}

}  // namespace engine

// Template bodies that need Component, GameObject and Transform complete.

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : nullptr;
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_ ? gameObject_->GetComponentInChildren<T>(includeInactive) : nullptr;
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_ ? gameObject_->GetComponentInParent<T>() : nullptr;
}
}  // namespace engine

namespace engine {
template <class T>
T* GameObject::AddComponent() {
  return static_cast<T*>(addComponent(std::make_unique<T>()));
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && !template_) return nullptr;
  if (auto* t = GetComponent<T>()) return t;
  for (Transform* c : transform_->children())
    if (auto* t = c->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
  return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !activeInHierarchy_ && !template_) return out;
  for (T* t : GetComponents<T>()) out.push_back(t);
  for (Transform* c : transform_->children())
    for (T* t : c->gameObject()->GetComponentsInChildren<T>(includeInactive)) out.push_back(t);
  return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject()->GetComponent<T>()) return c;
  return nullptr;
}
}  // namespace engine
