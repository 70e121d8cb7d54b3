/*
 * Forwards the player's calls to whichever std::function slots are filled, and reaches components'
 * bool fields by registered name. The slots are static, so the whole program shares them and they
 * stay filled until their owner or reset() empties them.
 */
#include "game/player/SceneLinks.h"

#include <typeindex>

#include "engine/core/game_object.h"
#include "engine/core/registry.h"

using namespace engine;

void SceneLinks::reset() {
  getCurrentObjective = nullptr;
  completeObjective = nullptr;
  setEscapedFromGranny = nullptr;
  openChest = nullptr;
  releaseRats = nullptr;
}

std::string SceneLinks::currentObjective() {
  return getCurrentObjective ? getCurrentObjective() : std::string();
}

bool SceneLinks::isCurrentObjective(std::string_view sentence) {
  // An empty sentence is turned away first: with no objective manager currentObjective() is empty
  // as well, and the two would compare equal.
  return !sentence.empty() && currentObjective() == sentence;
}

void SceneLinks::CompleteObjective() {
  if (completeObjective) completeObjective();
}

void SceneLinks::markEscapedFromGranny() {
  if (setEscapedFromGranny) setEscapedFromGranny();
}

void SceneLinks::OpenChest() {
  if (openChest) openChest();
}

void SceneLinks::ReleaseRats() {
  if (releaseRats) releaseRats();
}

Component* SceneLinks::componentOfType(const GameObject* go, std::string_view typeName) {
  if (!go) return nullptr;
  for (auto& c : go->components()) {
    const TypeInfo* t = registry().typeOf(*c);
    if (t && t->name == typeName) return c.get();
  }
  return nullptr;
}

namespace {
bool* boolField(Component* c, std::string_view field) {
  if (!c) return nullptr;
  const TypeInfo* t = registry().typeOf(*c);
  const FieldInfo* f = t ? t->findField(field) : nullptr;
  // The field must be a plain value of exactly type bool before its address is cast; another type
  // would be read or overwritten as if it were one.
  if (!f || f->kind != FieldInfo::Kind::Value || f->type != std::type_index(typeid(bool))) return nullptr;
  return static_cast<bool*>(f->address(c));
}
}  // namespace

bool SceneLinks::readBool(Component* c, std::string_view field, bool fallback) {
  bool* p = boolField(c, field);
  return p ? *p : fallback;
}

bool SceneLinks::writeBool(Component* c, std::string_view field, bool value) {
  bool* p = boolField(c, field);
  if (!p) return false;
  *p = value;
  return true;
}
