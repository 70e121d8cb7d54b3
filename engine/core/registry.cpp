/*
 * Holds the process-wide table of component types and resolves fields and handlers in it by name
 * at run time. Types are entered through addType and found again by registered name or by C++
 * type, both leading to the same TypeInfo. Calls, queries and reference lookups start from a
 * component, take its exact dynamic type, then search that type's lists. A failed handler lookup
 * is logged and reported to the caller rather than thrown.
 */
#include "engine/core/registry.h"

#include "engine/core/component.h"
#include "engine/core/log.h"

namespace engine {

// The first match wins, so a field registered before inherits() hides a base field of the same
// name. The pointer goes into the vector and may dangle once another field is added.
const FieldInfo* TypeInfo::findField(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const HandlerInfo* TypeInfo::findHandler(std::string_view n) const {
  for (auto& h : handlers)
    if (h.name == n) return &h;
  return nullptr;
}

TypeRegistry& registry() {
  static auto* r = [] {
    auto* reg = new TypeRegistry();
    // Goes through reg, since calling registry() here would re-enter the static's own
    // initialisation. A binding whose target is gone, or for which map returns null, keeps its
    // target.
    reg->setValueRemap(typeid(std::vector<HandlerBinding>),
                       [](void* p, const std::function<Object*(Object*)>& map) {
                         for (auto& b : *static_cast<std::vector<HandlerBinding>*>(p))
                           if (Component* cur = b.target.get())
                             if (auto* n = dynamic_cast<Component*>(map(cur))) b.target = n;
                       });
    return reg;
  }();
  return *r;
}

void invokeBindings(const std::vector<HandlerBinding>& bindings, const HandlerArg& value) {
  auto copy = bindings;  // a handler may change the list
  // Each target is resolved just before its own call, so one destroyed by an earlier handler is
  // logged and skipped.
  for (auto& b : copy) callHandler(b.target.get(), b.handler, b.passValue ? value : b.arg);
}

TypeInfo* TypeRegistry::addType(std::string name, std::type_index type) {
  auto it = byName_.find(name);
  if (it != byName_.end()) {
    // Registering twice (tests, re-registration) starts the type afresh.
    it->second->fields.clear();
    it->second->handlers.clear();
    // The TypeInfo object itself is reused, so pointers to it handed out earlier stay valid.
    it->second->type = type;
    byType_[type] = it->second.get();
    return it->second.get();
  }
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->type = type;
  TypeInfo* p = info.get();
  byName_.emplace(std::move(name), std::move(info));
  byType_[type] = p;
  return p;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

// An unregistered subclass of a registered type gives null, not its base's entry.
const TypeInfo* TypeRegistry::typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }

std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [n, _] : byName_) out.push_back(n);
  return out;
}

std::string detail::typeNameFor(std::type_index t) {
  if (const TypeInfo* info = registry().find(t)) return info->name;
  if (t == typeid(GameObject)) return "GameObject";
  return t.name();
}

bool callHandler(Component* target, std::string_view handler, const HandlerArg& arg) {
  if (!target) {
    Log::warning("Handler '" + std::string(handler) + "' not called: its target is gone.");
    return false;
  }
  const TypeInfo* t = registry().typeOf(*target);
  const HandlerInfo* h = t ? t->findHandler(handler) : nullptr;
  if (!h) {
    Log::warning("No handler '" + std::string(handler) + "' on '" + target->name() + "'.");
    return false;
  }
  h->call(target, arg);
  return true;
}

void detail::misregisteredCheck(const std::string& typeName) {
  Log::error(
      "Registry: checkedBy() or expects() on " + typeName +
      " must follow the field it applies to (a value field of its type, or a reference); it is dropped.");
}

Object* referenceTarget(Component* c, std::string_view field) {
  const TypeInfo* t = c ? registry().typeOf(*c) : nullptr;
  const FieldInfo* f = t ? t->findField(field) : nullptr;
  if (!f || f->kind == FieldInfo::Kind::Value) return nullptr;
  // Empty references are left out of the list, so an array holding {empty, A} yields A.
  auto targets = f->targets(f->address(c));
  return targets.empty() ? nullptr : targets.front();
}

// Compares the exact registered name: a null object, a GameObject or a subclass registered under
// another name gives false.
bool detail::registeredAs(const Object* o, std::string_view typeName) {
  const auto* c = dynamic_cast<const Component*>(o);
  const TypeInfo* t = c ? registry().typeOf(*c) : nullptr;
  return t && t->name == typeName;
}

const HandlerInfo* detail::handlerFor(Component* target, std::string_view handler, ArgKind result) {
  if (!target) {
    Log::warning("Handler '" + std::string(handler) + "' not asked: its target is gone.");
    return nullptr;
  }
  const TypeInfo* t = registry().typeOf(*target);
  const HandlerInfo* h = t ? t->findHandler(handler) : nullptr;
  if (!h) {
    Log::warning("No handler '" + std::string(handler) + "' on '" + target->name() + "'.");
    return nullptr;
  }
  // Checked before the call, so a mismatched query never runs the handler. Nothing widens here:
  // asking an int handler for a float is refused.
  if (h->result != result) {
    Log::warning("Handler '" + std::string(handler) + "' on '" + target->name() +
                 "' answers with another kind of value than the caller expects.");
    return nullptr;
  }
  return h;
}

}  // namespace engine
