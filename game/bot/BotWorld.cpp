/*
 * Gives the bot its view of the running scene. refresh() looks up the player, the main camera's
 * orbit component and the game components the bot watches; most of the queries then read those
 * components' fields by name, so refresh() has to run first in a frame, as AutoPlayer::frame()
 * does. Level progress comes straight from ObjectiveManager, and shown(), centreOf(), byTag() and
 * clearLine() query the scene without the looked-up pointers.
 */
#include "game/bot/BotWorld.h"

#include <algorithm>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/SceneCalls.h"

namespace game::bot {
using engine::Component;
using engine::GameObject;
using engine::Vec3;

namespace {
// The caller's fallback is returned when fieldValue() yields no pointer, so each query states its
// own default. V must be the field's type as fieldValue() expects it.
template <class V>
V read(Component* c, const char* field, V otherwise) {
  V* v = engine::fieldValue<V>(c, field);
  return v ? *v : otherwise;
}
GameObject* readObject(Component* c, const char* field) {
  auto* ref = engine::fieldValue<engine::Ref<GameObject>>(c, field);
  return ref ? ref->get() : nullptr;
}
}  // namespace

// Climbs from go through its parents, so go itself counts as part of target, and a null on either
// side gives false.
bool isPartOf(const GameObject* go, const GameObject* target) {
  if (!go || !target) return false;
  for (engine::Transform* t = go->transform(); t; t = t->parent())
    if (t->gameObject() == target) return true;
  return false;
}

void BotWorld::refresh() {
  baby_ = GameObject::FindWithTag("Player");
  engine::Camera* cam = engine::Camera::main();
  orbit_ = cam ? findComponent(cam->gameObject(), "TouchOrbitCamera") : nullptr;
  grandPa_ = findInScene("GrandPa");
  picker_ = findInScene("PickAndThrow");
  second_ = findInScene("Pick_Throw_Manager");
  // A Player object counts as the baby only in a scene that also has a PickAndThrow. Otherwise
  // babyPosition() returns the origin.
  if (!picker_) baby_ = nullptr;
}

std::string BotWorld::sceneName() const { return engine::SceneManager::GetActiveScene().name; }

Vec3 BotWorld::babyPosition() const { return baby_ ? baby_->transform()->position() : Vec3::zero(); }

Angles BotWorld::cameraAngles() const { return {read(orbit_, "yaw", 0.0f), read(orbit_, "pitch", 0.0f)}; }
engine::Vec2 BotWorld::cameraSensitivity() const { return read(orbit_, "sensitivity", engine::Vec2{0, 0}); }
engine::Vec2 BotWorld::pitchLimits() const { return read(orbit_, "pitchLimits", engine::Vec2{-30, 60}); }
Vec3 BotWorld::cameraPosition() const {
  return orbit_ ? orbit_->gameObject()->transform()->position() : Vec3::zero();
}

GameObject* BotWorld::grandPa() const { return grandPa_ ? grandPa_->gameObject() : nullptr; }
Vec3 BotWorld::grandPaPosition() const {
  GameObject* g = grandPa();
  // With no GrandPa the position is very far off, so a distance test finds him out of reach.
  return g ? g->transform()->position() : Vec3{1e6f, 0, 1e6f};
}
bool BotWorld::grandPaChasing() const {
  // An angry GrandPa who is attacking counts as catching, not chasing, so the two queries are
  // never both true.
  return grandPa_ && read(grandPa_, "isAngry", false) && !read(grandPa_, "isAttacking", false);
}
bool BotWorld::grandPaCatching() const { return grandPa_ && read(grandPa_, "isAttacking", false); }

bool BotWorld::holding() const { return read(picker_, "isHolding", false); }
GameObject* BotWorld::held() const { return readObject(picker_, "heldObject"); }
GameObject* BotWorld::highlighted() const { return readObject(picker_, "currentHighlighted"); }
bool BotWorld::chestTargeted() const { return read(picker_, "isChestTargeted", false); }
bool BotWorld::ratMachineTargeted() const { return read(picker_, "isRatMachineTargeted", false); }

bool BotWorld::weaponShown(const char* field) const {
  // Either component may hold the model, and it is the model being active that counts, not the
  // reference being set.
  for (Component* c : {picker_, second_}) {
    GameObject* w = readObject(c, field);
    if (w && w->activeInHierarchy()) return true;
  }
  return false;
}

const char* BotWorld::weaponHeld() const {
  // If several models are active, the first in this list wins. The name returned is a string
  // literal, so it stays valid after the call.
  for (const char* field : {"RocketLauncher", "waterGun", "shockGun", "bowModel", "crossbow_2"})
    if (weaponShown(field)) return field;
  return nullptr;
}

bool BotWorld::isSprayWeapon(const char* field) {
  return field && (std::string_view(field) == "waterGun" || std::string_view(field) == "shockGun");
}

std::string BotWorld::objective() const { return currentObjectiveSentence(); }
int BotWorld::level() const {
  ObjectiveManager* m = ObjectiveManager::instance.get();
  // Without a manager the level is -1, which cannot be mistaken for the first level, 0.
  return m ? m->currentLevel : -1;
}
int BotWorld::levelCount() const {
  ObjectiveManager* m = ObjectiveManager::instance.get();
  return m ? static_cast<int>(m->levels.size()) : 0;
}
bool BotWorld::levelCompleted() const {
  ObjectiveManager* m = ObjectiveManager::instance.get();
  return m && m->levelCompleted;
}

GameObject* BotWorld::shown(const std::string& path) {
  GameObject* go = GameObject::Find(path);
  return go && go->activeInHierarchy() ? go : nullptr;
}

// The middle of the box around all enabled colliders, not the mean of their centres: spans of x 0
// to 2 and 4 to 10 give 5, not 4. With no enabled collider it falls back to the object's own
// position.
Vec3 BotWorld::centreOf(const GameObject& go) {
  bool any = false;
  Vec3 lo, hi;
  for (auto* c : go.GetComponentsInChildren<engine::Collider>()) {
    if (!c->enabled()) continue;
    engine::Collider::Bounds b = c->bounds();
    // The first collider sets both corners, so the box never stretches to include a starting
    // value.
    if (!any) {
      lo = b.min;
      hi = b.max;
      any = true;
      continue;
    }
    lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
    hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
  }
  return any ? (lo + hi) * 0.5f : go.transform()->position();
}

std::vector<GameObject*> BotWorld::byTag(const char* tag, Vec3 from) {
  std::vector<GameObject*> out;
  // Templates and objects already queued for destruction are left out, so the bot does not pick
  // them as goals.
  for (GameObject* go : GameObject::FindGameObjectsWithTag(tag))
    if (go->activeInHierarchy() && !go->isTemplate() && !go->destroyQueued()) out.push_back(go);
  // Nearest first; squared distances sort the same way without a square root. Objects equally far
  // away come in no fixed order.
  std::sort(out.begin(), out.end(), [from](GameObject* a, GameObject* b) {
    return (a->transform()->position() - from).sqrMagnitude() <
           (b->transform()->position() - from).sqrMagnitude();
  });
  return out;
}

bool BotWorld::clearLine(Vec3 from, Vec3 to, const GameObject* target) {
  Vec3 d = to - from;
  float length = d.magnitude();
  // Also keeps the division by length below away from zero.
  if (length < 1e-3f) return true;
  // Every hit is needed, not just the nearest, because an ignored object may stand in front of a
  // wall.
  for (const engine::RaycastHit& hit : engine::Physics::RaycastAll(from, d * (1 / length), length)) {
    GameObject* go = hit.transform ? hit.transform->gameObject() : nullptr;
    // The target's own parts, the player, pickables and flowers do not block the line. A null
    // target exempts nothing more.
    if (!go || isPartOf(go, target) || go->CompareTag("Player") || go->CompareTag("Pickable") ||
        go->CompareTag("Flower"))
      continue;
    // Hits in the last 0.3 of the line are allowed: on a line of 5, a hit at 4.8 passes and one at
    // 4.5 blocks. A line shorter than 0.3 is therefore never blocked.
    if (hit.distance < length - 0.3f) return false;
  }
  return true;
}

}  // namespace game::bot
