#include "engine/core/object.h"

#include <unordered_map>

namespace engine {
namespace {
uint64_t gNextId = 1;
std::unordered_map<uint64_t, Object*>& live() {
  // Leaked on purpose: objects may outlive static destruction order at exit.
  static auto* m = new std::unordered_map<uint64_t, Object*>();
  return *m;
}
}  // namespace

Object::Object() : id_(gNextId++) { live()[id_] = this; }
Object::Object(const Object&) : Object() {}
Object::~Object() { live().erase(id_); }

bool Object::isAlive(uint64_t id) { return live().count(id) != 0; }
Object* Object::find(uint64_t id) {
  auto it = live().find(id);
  return it == live().end() ? nullptr : it->second;
}
size_t Object::liveCount() { return live().size(); }

}  // namespace engine
