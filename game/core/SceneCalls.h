#pragma once
// How a feature finds a component of another feature folder that it may not
// include: by the name its type is registered under, the scene contract. Act
// on what is found through engine::callHandler / askHandler / fieldValue
// (engine/core/registry.h). Nothing found is an empty answer; callers skip.

#include <string_view>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

namespace game {

// The first component of `go` registered as `typeName`; null when none.
engine::Component* findComponent(const engine::GameObject* go, std::string_view typeName);
// The first component registered as `typeName` on a shown object of the live
// scene (the one instance of a manager); null when none.
engine::Component* findInScene(std::string_view typeName);

}  // namespace game
