#pragma once
// The component type registry: every component type registers once with its
// fields and its named handlers. The scene loader uses the fields to read
// files (and to report unknown types and fields), Instantiate uses them to
// copy components and re-point references into the copy, and buttons, slider
// bindings and clip events call handlers by name.
//
//   registry().add<GameManager>("GameManager")
//       .field("LoadingPanel", &GameManager::LoadingPanel)
//       .field("arcHeight", &GameManager::arcHeight)
//       .handler("onclickRestart", &GameManager::onclickRestart);
//
// Registration is explicit (a register function per module called by the
// app), never by static initialisers that the linker may drop.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/setting.h"

namespace engine {

class Component;
class GameObject;

using HandlerArg = std::variant<std::monostate, int, float, bool, std::string>;
enum class ArgKind { None, Int, Float, Bool, String };

struct FieldInfo {
  enum class Kind { Value, Ref, RefArray };
  std::string name;
  Kind kind = Kind::Value;
  std::type_index type = typeid(void);  // the C++ type of the field (a Ref<T> for a reference)
  std::string refType;                  // for references: the target type's name, for messages
  std::function<void*(Component*)> address;
  // References: point the field (or append to the array) at `target`;
  // false when the target has the wrong type.
  std::function<bool(void* field, Object* target)> assignRef;
  std::function<void(void* field)> clearRefs;
  // Arrays of references: size the array (empty slots), then fill slot i.
  std::function<void(void* field, size_t n)> resizeRefs;
  std::function<bool(void* field, size_t index, Object* target)> assignRefAt;
  // Re-points references through `map` (Instantiate); null keeps the old target.
  std::function<void(void* field, const std::function<Object*(Object*)>& map)> remap;
  // Every object the field refers to (dump, validation).
  std::function<std::vector<Object*>(void* field)> targets;
  // Value fields, optional: a check of the value a scene file gave, run once
  // the file has set it. "" when sound, else the fault; `at` may point the
  // message at an element ("/2").
  std::function<std::string(const void* field, std::string* at)> check;
};

// A persistent call bound in a scene file: a button's click, a slider's change.
struct HandlerBinding {
  Ref<Component> target;
  std::string handler;
  HandlerArg arg;          // the constant argument, if the binding has one
  bool passValue = false;  // slider bindings: pass the new value instead of `arg`
};

struct HandlerInfo {
  std::string name;
  ArgKind arg = ArgKind::None;
  ArgKind result = ArgKind::None;  // None: the handler returns nothing (monostate)
  std::function<HandlerArg(Component*, const HandlerArg&)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::function<std::unique_ptr<Component>(const Component&)> clone;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;
  // Optional: a check of the whole component once its file has loaded and
  // every reference points at its target, for faults that lie between
  // fields or objects (a list too short for the data beside it). `roots`
  // are the file's root objects. "" when sound, else the fault; `at` names
  // the field ("/arrows").
  std::function<std::string(Component* c, const std::vector<GameObject*>& roots, std::string* at)>
      loadedCheck;
  // Optional: work done once a scene file has loaded without a fault, for
  // every component of the type whether its object is shown or not, so that
  // an object first shown in the middle of play does not pay for it then.
  std::function<void(Component* c)> afterSceneLoad;

  const FieldInfo* findField(std::string_view n) const;
  const HandlerInfo* findHandler(std::string_view n) const;
};

namespace detail {
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsRefVector : std::false_type {};
template <class T>
struct IsRefVector<std::vector<Ref<T>>> : std::true_type {
  using Target = T;
};
std::string typeNameFor(std::type_index t);
// A checkedBy() or expects() that follows no field it fits: a registration bug, logged.
void misregisteredCheck(const std::string& typeName);
// True when `o` is a component whose registered type is `typeName`.
bool registeredAs(const Object* o, std::string_view typeName);

template <class A>
constexpr ArgKind argKind() {
  if constexpr (std::is_same_v<A, int>)
    return ArgKind::Int;
  else if constexpr (std::is_same_v<A, float>)
    return ArgKind::Float;
  else if constexpr (std::is_same_v<A, bool>)
    return ArgKind::Bool;
  else if constexpr (std::is_same_v<A, std::string>)
    return ArgKind::String;
  else
    static_assert(sizeof(A) == 0, "a handler takes no argument or one int, float, bool or string");
}
template <class R>
constexpr ArgKind resultKind() {
  if constexpr (std::is_void_v<R>)
    return ArgKind::None;
  else
    return argKind<std::remove_cvref_t<R>>();
}
// A missing or mismatched argument reads as the kind's zero; an int widens to
// a float (a scene may write 1 for 1.0).
template <class A>
A argAs(const HandlerArg& a) {
  if constexpr (std::is_same_v<A, float>) {
    if (auto* f = std::get_if<float>(&a)) return *f;
    if (auto* i = std::get_if<int>(&a)) return static_cast<float>(*i);
    return 0.0f;
  } else {
    if (auto* v = std::get_if<A>(&a)) return *v;
    return A{};
  }
}
template <class F>
HandlerArg wrapResult(F&& f) {
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    return std::monostate{};
  } else {
    return HandlerArg(f());
  }
}
}  // namespace detail

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo* info) : info_(info) {}

  template <class M, class B>
  TypeBuilder& field(std::string name, M B::*member) {
    static_assert(std::is_base_of_v<B, T>);
    FieldInfo f;
    f.name = std::move(name);
    f.address = [member](Component* c) -> void* { return &(static_cast<T*>(c)->*member); };
    if constexpr (detail::IsRef<M>::value) {
      using Target = typename detail::IsRef<M>::Target;
      f.kind = FieldInfo::Kind::Ref;
      f.type = typeid(M);
      f.refType = detail::typeNameFor(typeid(Target));
      f.assignRef = [](void* p, Object* o) {
        auto* t = dynamic_cast<Target*>(o);
        if (o && !t) return false;
        *static_cast<M*>(p) = Ref<Target>(t);
        return true;
      };
      f.clearRefs = [](void* p) { static_cast<M*>(p)->reset(); };
      f.remap = [](void* p, const std::function<Object*(Object*)>& map) {
        auto& r = *static_cast<M*>(p);
        if (Target* cur = r.get())
          if (Object* n = map(cur)) r = Ref<Target>(dynamic_cast<Target*>(n));
      };
      f.targets = [](void* p) -> std::vector<Object*> {
        auto* t = static_cast<M*>(p)->get();
        return t ? std::vector<Object*>{t} : std::vector<Object*>{};
      };
    } else if constexpr (detail::IsRefVector<M>::value) {
      using Target = typename detail::IsRefVector<M>::Target;
      f.kind = FieldInfo::Kind::RefArray;
      f.type = typeid(M);
      f.refType = detail::typeNameFor(typeid(Target));
      f.assignRef = [](void* p, Object* o) {
        auto* t = dynamic_cast<Target*>(o);
        if (o && !t) return false;
        static_cast<M*>(p)->push_back(Ref<Target>(t));
        return true;
      };
      f.clearRefs = [](void* p) { static_cast<M*>(p)->clear(); };
      f.resizeRefs = [](void* p, size_t n) { static_cast<M*>(p)->assign(n, Ref<Target>()); };
      f.assignRefAt = [](void* p, size_t i, Object* o) {
        auto& v = *static_cast<M*>(p);
        auto* t = dynamic_cast<Target*>(o);
        if (i >= v.size() || (o && !t)) return false;
        v[i] = Ref<Target>(t);
        return true;
      };
      f.remap = [](void* p, const std::function<Object*(Object*)>& map) {
        for (auto& r : *static_cast<M*>(p))
          if (Target* cur = r.get())
            if (Object* n = map(cur)) r = Ref<Target>(dynamic_cast<Target*>(n));
      };
      f.targets = [](void* p) {
        std::vector<Object*> out;
        for (auto& r : *static_cast<M*>(p))
          if (auto* t = r.get()) out.push_back(t);
        return out;
      };
    } else if constexpr (IsSetting<M>::value) {
      // Read and written as the value it holds; every write is counted.
      f.kind = FieldInfo::Kind::Value;
      f.type = typeid(typename IsSetting<M>::Value);
      f.address = [member](Component* c) -> void* { return (static_cast<T*>(c)->*member).writable(); };
    } else {
      f.kind = FieldInfo::Kind::Value;
      f.type = typeid(M);
    }
    info_->fields.push_back(std::move(f));
    return *this;
  }

  // A handler takes no argument or one int, float, bool or string, and
  // returns nothing or one of those: a query another feature asks by name
  // ("areAllRatsDisabled") is a handler like a button's click.
  template <class R, class B>
  TypeBuilder& handler(std::string name, R (B::*m)()) {
    return addHandler(std::move(name), ArgKind::None, detail::resultKind<R>(),
                      [m](Component* c, const HandlerArg&) {
                        return detail::wrapResult([&] { return (static_cast<T*>(c)->*m)(); });
                      });
  }
  template <class R, class B>
  TypeBuilder& handler(std::string name, R (B::*m)() const) {
    return addHandler(std::move(name), ArgKind::None, detail::resultKind<R>(),
                      [m](Component* c, const HandlerArg&) {
                        return detail::wrapResult([&] { return (static_cast<const T*>(c)->*m)(); });
                      });
  }
  template <class R, class B, class A>
  TypeBuilder& handler(std::string name, R (B::*m)(A)) {
    using Arg = std::remove_cvref_t<A>;
    return addHandler(
        std::move(name), detail::argKind<Arg>(), detail::resultKind<R>(),
        [m](Component* c, const HandlerArg& a) {
          return detail::wrapResult([&] { return (static_cast<T*>(c)->*m)(detail::argAs<Arg>(a)); });
        });
  }
  template <class R, class B, class A>
  TypeBuilder& handler(std::string name, R (B::*m)(A) const) {
    using Arg = std::remove_cvref_t<A>;
    return addHandler(
        std::move(name), detail::argKind<Arg>(), detail::resultKind<R>(),
        [m](Component* c, const HandlerArg& a) {
          return detail::wrapResult([&] { return (static_cast<const T*>(c)->*m)(detail::argAs<Arg>(a)); });
        });
  }

  // Checks the value a scene file gives the field registered just before;
  // `fn` returns "" when the value is sound, else what is wrong with it (and
  // may set `at` to the element's pointer, "/2"). The loader and the
  // validator report the fault with the file and the field.
  template <class M>
  TypeBuilder& checkedBy(std::function<std::string(const M& value, std::string* at)> fn) {
    if (info_->fields.empty() || info_->fields.back().kind != FieldInfo::Kind::Value ||
        info_->fields.back().type != std::type_index(typeid(M))) {
      detail::misregisteredCheck(info_->name);
      return *this;
    }
    info_->fields.back().check = [fn](const void* p, std::string* at) {
      return fn(*static_cast<const M*>(p), at);
    };
    return *this;
  }

  // Narrows the reference field registered just before to components
  // registered as `typeName`: a feature holds a component of another folder
  // by its base (Ref<Behaviour>) without including it, and the loader still
  // refuses a reference to the wrong kind of component.
  TypeBuilder& expects(std::string typeName) {
    if (info_->fields.empty() || info_->fields.back().kind == FieldInfo::Kind::Value) {
      detail::misregisteredCheck(info_->name);
      return *this;
    }
    FieldInfo& f = info_->fields.back();
    f.refType = typeName;
    if (auto inner = f.assignRef)
      f.assignRef = [inner, typeName](void* p, Object* o) {
        return (!o || detail::registeredAs(o, typeName)) && inner(p, o);
      };
    if (auto inner = f.assignRefAt)
      f.assignRefAt = [inner, typeName](void* p, size_t i, Object* o) {
        return (!o || detail::registeredAs(o, typeName)) && inner(p, i, o);
      };
    return *this;
  }

  // Checks the component as a whole once its file has loaded (see
  // TypeInfo::loadedCheck); the loader and the validator report the fault
  // with the file and the field.
  TypeBuilder& checkedAfterLoad(
      std::function<std::string(const T& c, const std::vector<GameObject*>& roots, std::string* at)> fn) {
    info_->loadedCheck = [fn](Component* c, const std::vector<GameObject*>& roots, std::string* at) {
      return fn(*static_cast<const T*>(c), roots, at);
    };
    return *this;
  }

  // Prepares the component once its scene file has loaded (TypeInfo::afterSceneLoad).
  TypeBuilder& preparedAfterSceneLoad(std::function<void(T& c)> fn) {
    info_->afterSceneLoad = [fn](Component* c) { fn(*static_cast<T*>(c)); };
    return *this;
  }

  // Takes over the fields and handlers registered for a base type.
  TypeBuilder& inherits(std::string_view baseName);

 private:
  TypeBuilder& addHandler(std::string name, ArgKind kind, ArgKind result,
                          std::function<HandlerArg(Component*, const HandlerArg&)> fn) {
    info_->handlers.push_back(HandlerInfo{std::move(name), kind, result, std::move(fn)});
    return *this;
  }
  TypeInfo* info_;
};

class TypeRegistry {
 public:
  template <class T>
  TypeBuilder<T> add(std::string name) {
    TypeInfo* info = addType(std::move(name), typeid(T));
    info->create = [] { return std::unique_ptr<Component>(new T()); };
    if constexpr (std::is_copy_constructible_v<T>) {
      info->clone = [](const Component& c) {
        return std::unique_ptr<Component>(new T(static_cast<const T&>(c)));
      };
    }
    return TypeBuilder<T>(info);
  }
  // Abstract bases: fields and handlers only, for inherits().
  template <class T>
  TypeBuilder<T> addAbstract(std::string name) {
    return TypeBuilder<T>(addType(std::move(name), typeid(T)));
  }

  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  // Value fields that hold references inside (handler bindings) re-point them here on Instantiate.
  using ValueRemap = std::function<void(void* field, const std::function<Object*(Object*)>& map)>;
  void setValueRemap(std::type_index type, ValueRemap fn) { valueRemaps_[type] = std::move(fn); }
  const ValueRemap* valueRemap(std::type_index type) const {
    auto it = valueRemaps_.find(type);
    return it == valueRemaps_.end() ? nullptr : &it->second;
  }
  const TypeInfo* typeOf(const Component& c) const;
  std::vector<std::string> names() const;

 private:
  TypeInfo* addType(std::string name, std::type_index type);
  std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName_;
  std::map<std::type_index, TypeInfo*> byType_;
  std::map<std::type_index, ValueRemap> valueRemaps_;
};

// Calls every binding in order (slider bindings with passValue get `value`).
void invokeBindings(const std::vector<HandlerBinding>& bindings, const HandlerArg& value = {});

TypeRegistry& registry();

// Calls a registered handler; logs and returns false when the component has none by that name
// or the argument kind does not fit.
bool callHandler(Component* target, std::string_view handler, const HandlerArg& arg);

// Calls a registered handler that returns a value and hands back the value;
// empty (with a log line) when the target is gone, has no such handler, or
// the handler returns another kind than R.
template <class R>
std::optional<R> askHandler(Component* target, std::string_view handler, const HandlerArg& arg = {});

// A registered field by name, when the component has one of type V (a value,
// or a reference as Ref<T>): how one feature reads or sets another's field
// without including it.
template <class V>
V* fieldValue(Component* c, std::string_view field) {
  if (!c) return nullptr;
  const TypeInfo* t = registry().typeOf(*c);
  const FieldInfo* f = t ? t->findField(field) : nullptr;
  if (!f || f->type != std::type_index(typeid(V))) return nullptr;
  return static_cast<V*>(f->address(c));
}
// What a registered reference field points at (the first target of an
// array), whatever type the field holds; null when it has none by that name.
Object* referenceTarget(Component* c, std::string_view field);

template <class V>
bool setFieldValue(Component* c, std::string_view field, V value) {
  V* p = fieldValue<V>(c, field);
  if (!p) return false;
  *p = std::move(value);
  return true;
}

namespace detail {
// The handler, or null with a log line saying why.
const HandlerInfo* handlerFor(Component* target, std::string_view handler, ArgKind result);
}  // namespace detail

template <class R>
std::optional<R> askHandler(Component* target, std::string_view handler, const HandlerArg& arg) {
  const HandlerInfo* h = detail::handlerFor(target, handler, detail::argKind<R>());
  if (!h) return std::nullopt;
  HandlerArg out = h->call(target, arg);
  if (auto* v = std::get_if<R>(&out)) return *v;
  return std::nullopt;
}

template <class T>
TypeBuilder<T>& TypeBuilder<T>::inherits(std::string_view baseName) {
  if (const TypeInfo* base = registry().find(baseName)) {
    for (auto& f : base->fields) info_->fields.push_back(f);
    for (auto& h : base->handlers) info_->handlers.push_back(h);
  }
  return *this;
}

}  // namespace engine
