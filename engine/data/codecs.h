#pragma once
// How field values are read from scene files. Each value type has a codec;
// engine modules register codecs for their own types (clips, materials,
// sounds) from their register functions. References are resolved by the
// loader after every object exists, so a codec that holds one defers it.

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <typeindex>

#include "engine/core/object.h"

namespace engine {
class GameObject;
class Component;
}  // namespace engine

namespace engine::data {

class LoadContext {
 public:
  virtual ~LoadContext() = default;
  // Records a fault at a JSON pointer of the current file.
  virtual void error(const std::string& pointer, const std::string& message) = 0;
  // Resolves "@path" or "@path:Type" once all objects exist; `assign` returns
  // false when the target has the wrong type.
  virtual void deferRef(const std::string& pointer, const std::string& path,
                        std::function<bool(Object*)> assign, const std::string& expectedType) = 0;
  // Loads (once per scene) a prefab file as a template for Instantiate.
  virtual GameObject* loadTemplate(const std::string& pointer, const std::string& prefabPath) = 0;
  // Resolves a path under assets/ (for clip, sound and texture files).
  virtual std::string assetPath(const std::string& relative) const = 0;
  virtual const std::string& file() const = 0;
};

// Parses `j` into the field at `out`; reports faults through ctx and returns false.
using Codec =
    std::function<bool(const nlohmann::json& j, void* out, LoadContext& ctx, const std::string& pointer)>;

void registerCodec(std::type_index type, Codec codec);
const Codec* findCodec(std::type_index type);

template <class T>
void registerCodec(std::function<bool(const nlohmann::json&, T&, LoadContext&, const std::string&)> fn) {
  registerCodec(typeid(T), [fn](const nlohmann::json& j, void* out, LoadContext& ctx,
                                const std::string& ptr) { return fn(j, *static_cast<T*>(out), ctx, ptr); });
}

// A readable name of a JSON value's type for messages ("a string", "an array").
std::string describe(const nlohmann::json& j);

}  // namespace engine::data
