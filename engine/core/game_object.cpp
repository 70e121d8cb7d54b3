/*
 * Handles an object's activation, component ownership, message sending and lookup, with the World
 * as owner and receiver of notices. Effective activity is cached per object and recomputed down
 * the tree when a flag changes. Messages find their handlers through the registry's type data, not
 * through virtual calls. The finders scan the World's list in its order and pass over entries
 * queued for destruction.
 */
#include "engine/core/game_object.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"

namespace engine {

GameObject::GameObject() = default;

GameObject::~GameObject() {
  // Components other than the transform go first, newest first.
  while (components_.size() > 1) components_.pop_back();
  components_.clear();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return World::get().createObject(std::move(name), parent);
}

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // Recorded before the callbacks so the trace reads cause, then effects.
  if (!template_ && Trace::active()) Trace::record(active ? "shown" : "hidden", {{"path", path()}});
  refreshActive(true);
}

std::string GameObject::path() const {
  std::string out = name;
  for (Transform* p = transform_ ? transform_->parent() : nullptr; p; p = p->parent())
    out = p->gameObject()->name + "/" + out;
  return out;
}

void GameObject::refreshActive(bool notify) {
  Transform* p = transform_ ? transform_->parent() : nullptr;
  // A root counts as having an active parent. Templates and objects queued for destruction are
  // inactive whatever their own flag says.
  bool now = activeSelf_ && !template_ && !destroyQueued_ && (p ? p->gameObject()->activeInHierarchy_ : true);
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    if (notify) World::get().activationChanged(this, now);
  }
  // Children come after this object's cache is set, because each reads its parent's value. They
  // are visited even when nothing changed here.
  if (transform_)
    for (Transform* c : transform_->children()) c->gameObject()->refreshActive(notify);
}

Component* GameObject::addComponent(std::unique_ptr<Component> component) {
  Component* c = component.get();
  // The owner and the list entry are in place before the World is told, so whatever it calls on
  // the component can already reach its object.
  c->gameObject_ = this;
  components_.push_back(std::move(component));
  World::get().componentAdded(c);
  return c;
}

namespace {
template <class Arg>
bool send(const GameObject* go, std::string_view handler, const Arg& arg) {
  bool any = false;
  // Copy: a handler may add components.
  std::vector<Component*> list;
  for (auto& c : go->components()) list.push_back(c.get());
  for (Component* c : list) {
    // Components whose class has no registry entry are skipped and do not count as having taken
    // the message.
    const TypeInfo* t = registry().typeOf(*c);
    if (!t) continue;
    if (const HandlerInfo* h = t->findHandler(handler)) {
      h->call(c, HandlerArg(arg));
      any = true;
    }
  }
  return any;
}
}  // namespace

bool GameObject::SendMessage(std::string_view handler) const { return send(this, handler, std::monostate{}); }
bool GameObject::SendMessage(std::string_view handler, int arg) const { return send(this, handler, arg); }
bool GameObject::SendMessage(std::string_view handler, float arg) const { return send(this, handler, arg); }
bool GameObject::SendMessage(std::string_view handler, const std::string& arg) const {
  return send(this, handler, arg);
}

// A plain name matches at any depth, but a path must start at a root: "Root/Arm/Hand" gives head
// "Root" and rest "Arm/Hand". If one matching root has no active object at that path, the scan
// goes on to the next root of the same name. "Root/" leaves rest empty and acts like "Root".
GameObject* GameObject::Find(std::string_view name) {
  std::string_view head = name, rest;
  if (auto slash = name.find('/'); slash != std::string_view::npos) {
    head = name.substr(0, slash);
    rest = name.substr(slash + 1);
  }
  for (auto& go : World::get().objects()) {
    if (go->destroyQueued_ || go->name != head) continue;
    if (rest.empty()) {
      if (go->activeInHierarchy_) return go.get();
      continue;
    }
    if (go->transform_->parent()) continue;  // a path starts at a root
    if (Transform* t = go->transform_->Find(rest))
      if (t->gameObject()->activeInHierarchy_) return t->gameObject();
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (auto& go : World::get().objects())
    if (!go->destroyQueued_ && go->activeInHierarchy_ && go->tag == tag) return go.get();
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (auto& go : World::get().objects())
    if (!go->destroyQueued_ && go->activeInHierarchy_ && go->tag == tag) out.push_back(go.get());
  return out;
}

}  // namespace engine
