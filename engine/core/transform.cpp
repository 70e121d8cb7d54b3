#include "engine/core/transform.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine {

Transform::Transform(const Transform& o) : Component(o) {
  // A copy is a fresh write of each value (stamped and listed).
  localPosition = o.localPosition.get();
  localRotation = o.localRotation.get();
  localScale = o.localScale.get();
}

Transform::~Transform() {
  if (parent_) parent_->detachChild(this);
  for (Transform* c : children_) {
    c->parent_ = nullptr;
    c->stampParent();
  }
  if (writtenIndex_ >= 0) {
    auto& list = transform_detail::written;
    list[static_cast<size_t>(writtenIndex_)] = nullptr;
    // Closed up once half of it is holes: each destroy pays for at most one
    // move, and a process without a reader keeps no more than twice its
    // transforms listed.
    if (++transform_detail::writtenHoles * 2 > list.size()) {
      size_t kept = 0;
      for (Transform* t : list) {
        if (!t) continue;
        t->writtenIndex_ = static_cast<int32_t>(kept);
        list[kept++] = t;
      }
      list.resize(kept);
      transform_detail::writtenHoles = 0;
    }
  }
}

void Transform::clearWrittenList() {
  for (Transform* t : transform_detail::written)
    if (t) t->writtenIndex_ = -1;
  transform_detail::written.clear();
  transform_detail::writtenHoles = 0;
}

void Transform::detachChild(Transform* child) {
  // From the back: a destroyed tree frees its children last first, so each is found at once.
  auto it = std::find(children_.rbegin(), children_.rend(), child);
  if (it != children_.rend()) children_.erase(std::next(it).base());
}

void Transform::linkParent(Transform* parent) {
  if (parent_) parent_->detachChild(this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  stampParent();
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && (parent == this || parent->IsChildOf(this))) {
    Log::error("SetParent on '" + name() + "' refused: the new parent is inside its own hierarchy.");
    return;
  }
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  linkParent(parent);
  if (worldPositionStays) {
    setPosition(wp);
    setRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : a; };
    localScale = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  if (gameObject()) gameObject()->refreshActive(true);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) {
    Log::error("GetChild(" + std::to_string(index) + ") on '" + name() + "' is out of range (" +
               std::to_string(childCount()) + " children).");
    return nullptr;
  }
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  std::string_view head = path, rest;
  if (auto slash = path.find('/'); slash != std::string_view::npos) {
    head = path.substr(0, slash);
    rest = path.substr(slash + 1);
  }
  for (Transform* c : children_) {
    if (c->name() != head) continue;
    if (rest.empty()) return c;
    if (Transform* t = c->Find(rest)) return t;
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

bool Transform::IsChildOf(const Transform* other) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == other) return true;
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition) : localPosition.get();
}

void Transform::setPosition(Vec3 p) { localPosition = parent_ ? parent_->InverseTransformPoint(p) : p; }

Quat Transform::rotation() const {
  return parent_ ? (parent_->rotation() * localRotation).normalized() : localRotation.get();
}

void Transform::setRotation(Quat q) {
  localRotation = parent_ ? (parent_->rotation().inverse() * q).normalized() : q.normalized();
}

Vec3 Transform::lossyScale() const {
  return parent_ ? engine::scale(parent_->lossyScale(), localScale) : localScale.get();
}

// Points go through the full chain of parent matrices: with a non-uniformly
// scaled parent the world scale is not a plain per-axis product, and a
// rotated child under it would land in the wrong place otherwise.
Vec3 Transform::TransformPoint(Vec3 p) const {
  // With uniform scale all the way up, scale commutes with rotation and the
  // cheap form is exact; the matrix chain is only needed otherwise.
  bool uniform = true;
  for (const Transform* t = this; t && uniform; t = t->parent_) {
    const Vec3& s = t->localScale;
    uniform = std::fabs(s.x - s.y) <= kEpsilon && std::fabs(s.y - s.z) <= kEpsilon;
  }
  if (uniform) return position() + rotation() * (p * lossyScale().x);
  return localToWorldMatrix().transformPoint(p);
}

Vec3 Transform::InverseTransformPoint(Vec3 p) const {
  Vec3 s = lossyScale();
  if (std::fabs(s.x) > kEpsilon && std::fabs(s.y) > kEpsilon && std::fabs(s.z) > kEpsilon)
    return localToWorldMatrix().inverse().transformPoint(p);
  // A flattened axis has no inverse: undo rotation and the scale that is left.
  Vec3 local = rotation().inverse() * (p - position());
  auto div = [](float a, float b) { return std::fabs(b) > kEpsilon ? a / b : 0.0f; };
  return {div(local.x, s.x), div(local.y, s.y), div(local.z, s.z)};
}

Mat4 Transform::localToWorldMatrix() const {
  Mat4 local = Mat4::trs(localPosition, localRotation, localScale);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

void Transform::LookAt(Vec3 target, Vec3 up) {
  Vec3 d = target - position();
  if (d.sqrMagnitude() < kEpsilon * kEpsilon) return;
  setRotation(Quat::lookRotation(d, up));
}

void Transform::Rotate(Vec3 e) { localRotation = (localRotation.get() * Quat::euler(e)).normalized(); }

void Transform::Translate(Vec3 delta) { setPosition(position() + delta); }

}  // namespace engine
