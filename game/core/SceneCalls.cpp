/*
 * Looks components up by registered type name, on one object or across the live scene.
 */
#include "game/core/SceneCalls.h"

#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"

namespace game {
using namespace engine;

Component* findComponent(const GameObject* go, std::string_view typeName) {
  if (!go) return nullptr;
  for (auto& c : go->components())
    if (detail::registeredAs(c.get(), typeName)) return c.get();
  return nullptr;
}

Component* findInScene(std::string_view typeName) {
  for (auto& go : World::get().objects()) {
    // Skips objects about to be destroyed, templates and hidden ones; findComponent itself makes
    // no such test on its object.
    if (go->destroyQueued() || go->isTemplate() || !go->activeInHierarchy()) continue;
    if (Component* c = findComponent(go.get(), typeName)) return c;
  }
  return nullptr;
}

}  // namespace game
