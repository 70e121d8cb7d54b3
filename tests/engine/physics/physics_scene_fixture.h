#pragma once
// Headless scenes of collider objects for the component tests: a World reset
// around every test, helpers that build boxes and spheres the way a scene
// load does (components set up while the object is hidden), and a behaviour
// that records its contact callbacks.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

namespace engine::test {

constexpr float kFrame = 1.0f / 60.0f;

struct Heard {
  std::string kind;   // "collision", "trigger", "particle"
  std::string other;  // name of the other object
  Vec3 relativeVelocity;
  std::vector<ContactPoint> contacts;
};

// Callbacks land in a list owned by the test, so they stay readable after
// the recorder's object is gone.
class ContactRecorder : public Behaviour {
 public:
  std::shared_ptr<std::vector<Heard>> heard = std::make_shared<std::vector<Heard>>();
  std::function<void(const Collision&)> onCollision;
  std::function<void()> onFixedUpdate;

  void FixedUpdate() override {
    if (onFixedUpdate) onFixedUpdate();
  }
  void OnCollisionEnter(const Collision& c) override {
    heard->push_back({"collision", c.gameObject ? c.gameObject->name : "?", c.relativeVelocity, c.contacts});
    if (onCollision) onCollision(c);
  }
  void OnTriggerEnter(Collider* other) override { heard->push_back({"trigger", other->gameObject()->name}); }
  void OnParticleCollision(GameObject* other) override { heard->push_back({"particle", other->name}); }
};

inline size_t countOf(const std::vector<Heard>& list, const std::string& kind,
                      const std::string& other = "") {
  size_t n = 0;
  for (const Heard& h : list) n += h.kind == kind && (other.empty() || h.other == other);
  return n;
}

class PhysicsSceneTest : public ::testing::Test {
 protected:
  PhysicsSceneTest() {
    Log::setQuiet(true);
    registerPhysicsComponents();
    World::get().reset();
    PhysicsSystem::reset();
    Time::fixedDeltaTime = 0.02f;
  }
  ~PhysicsSceneTest() override {
    World::get().reset();
    PhysicsSystem::reset();
    Log::setQuiet(false);
  }

  static void frames(int n) {
    for (int i = 0; i < n; ++i) World::get().tick(kFrame);
  }
  static void seconds(float s) { frames(static_cast<int>(s / kFrame + 0.5f)); }

  // Builds the object hidden and shows it once set up, like a scene load.
  template <class Setup>
  static GameObject* make(const std::string& name, Vec3 position, Setup&& setup,
                          Transform* parent = nullptr) {
    GameObject* go = GameObject::Create(name, parent);
    go->SetActive(false);
    if (parent) {
      go->transform()->localPosition = position;
    } else {
      go->transform()->setPosition(position);
    }
    setup(go);
    go->SetActive(true);
    return go;
  }

  static GameObject* box(const std::string& name, Vec3 position, Vec3 size, bool body = false,
                         bool trigger = false) {
    return make(name, position, [&](GameObject* go) {
      auto* c = go->AddComponent<BoxCollider>();
      c->size = size;
      c->isTrigger = trigger;
      if (body) go->AddComponent<Rigidbody>();
    });
  }

  static GameObject* floor() { return box("Floor", {0, -0.5f, 0}, {20, 1, 20}); }  // top at y = 0

  static bool rayDownHits(Vec3 above, RaycastHit* hit = nullptr) {
    RaycastHit h;
    bool any = Physics::Raycast(above, Vec3::down(), &h, 50.0f, LayerMask::everything());
    if (hit) *hit = h;
    return any;
  }
};

}  // namespace engine::test
