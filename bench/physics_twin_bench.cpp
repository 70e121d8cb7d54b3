// The reference scene twice in one process, to show what the engine's
// physics layer adds on top of Bullet: the scene of the shared layout file
// (60 static boxes, 40 dynamic bodies of 1 kg, a kinematic capsule circling
// on the ground floor) built
//   engine - from GameObjects with colliders and Rigidbodies, the capsule
//            moved by a behaviour's Rigidbody::MovePosition, stepped by
//            World::get().tick(1/60) (one fixed step of 1/60 s a frame);
//   bare   - with direct Bullet calls and exactly what the engine hands
//            Bullet: the same shapes (sizes clamped the same way), masses,
//            inertia, damping (the engine's own 1/s form, applied before the
//            step), gravity (half before and half after the step in free
//            flight, so a throw follows the exact parabola), friction and
//            restitution (Bullet's defaults, which the engine keeps), sleep
//            thresholds (read from PhysicsWorld::tuning()), CCD from each
//            body's size, the default solver and its iterations, the dbvt
//            broadphase without forced bounds updates, the pair filter
//            that drops static-static pairs, and deep sleep with the
//            manifold points a sleeper's new pairs get back when it wakes.
// What the bare twin leaves out is the engine's own work: components,
// transforms, the push before and the write-back after each step, the
// pre-step velocity record and the contact events.
//
// Each run steps one freshly built scene for 600 frames (--frames N); the
// runs alternate between the two, engine first in odd rounds and bare first
// in even ones, for --rounds R rounds (default 6). Every frame both sides
// record broadphase pairs, contact manifolds and awake bodies; the bench
// fails (exit 1) unless those are equal in every frame of every round: the
// two do the same work or the ratio means nothing. It prints the counts every
// 60 frames (--per-frame: every frame), the frame times of both (mean,
// median, p99, the mean of the first 120 frames, in microseconds) and
// "engine/bare ratio (mean): X" against the aim of 1.10.
//
//   build/release/bench/physics_twin_bench [layout.txt] [--frames N] [--rounds R] [--per-frame]
//   taskset -c 3 build/release/bench/physics_twin_bench    # pinned: both sides on one CPU
//   valgrind --tool=callgrind build/release/bench/physics_twin_bench --only engine --rounds 1
//
// The layout defaults to /work/shared/peers/layout.txt (NH_PEER_LAYOUT or
// the first argument override it).

#include <btBulletDynamicsCommon.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;  // seconds, one frame and one fixed step
constexpr float kBoxSize = 0.5f;     // metres, the dropped boxes' edge
constexpr float kBallRadius = 0.25f;
constexpr float kCapsuleRadius = 0.4f;
constexpr float kCapsuleHeight = 1.8f;  // metres, cap to cap
constexpr float kCapsuleY = 0.9f;       // its centre stands on the ground floor
constexpr float kMinSize = 0.001f;      // the engine grows smaller shape sizes to this
constexpr double kAim = 1.10;

// --- the layout file -----------------------------------------------------

struct Layout {
  struct Box {
    Vec3 size, position;
    float tiltDeg = 0;  // about X
  };
  struct Drop {
    bool sphere = false;
    Vec3 position;
  };
  std::vector<Box> boxes;
  std::vector<Drop> drops;
  float cx = 3, cz = 3, radius = 3, speed = 3;  // the capsule's circle, metres and m/s
};

bool readLayout(const std::string& path, Layout* out, std::string* error) {
  std::ifstream in(path);
  if (!in) {
    *error = "cannot read " + path + " (pass the reference layout as the first argument)";
    return false;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::istringstream ss(line);
    std::string tag;
    ss >> tag;
    bool ok = true;
    if (tag == "box") {
      Layout::Box b;
      std::string group;
      ok = static_cast<bool>(ss >> group >> b.size.x >> b.size.y >> b.size.z >> b.position.x >>
                             b.position.y >> b.position.z >> b.tiltDeg);
      out->boxes.push_back(b);
    } else if (tag == "dyn") {
      Layout::Drop d;
      std::string kind;
      ok = static_cast<bool>(ss >> kind >> d.position.x >> d.position.y >> d.position.z);
      d.sphere = kind == "sphere";
      out->drops.push_back(d);
    } else if (tag == "kin") {
      ok = static_cast<bool>(ss >> out->cx >> out->cz >> out->radius >> out->speed);
    }
    if (!ok) {
      *error = path + ":" + std::to_string(number) + ": cannot read '" + line + "'";
      return false;
    }
  }
  if (out->boxes.empty() || out->drops.empty() || !(out->radius > 0)) {
    *error = path + " holds no static boxes, no dropped bodies or no capsule circle";
    return false;
  }
  return true;
}

// Where the capsule is after `step` steps. Both sides call this one function
// so they see the same floats.
Vec3 capsuleAt(const Layout& l, int step) {
  const float a = l.speed / l.radius * kDt * static_cast<float>(step);
  return {l.cx + l.radius * std::cos(a), kCapsuleY, l.cz + l.radius * std::sin(a)};
}

struct Counts {
  int pairs = 0, manifolds = 0, awake = 0;
  bool operator==(const Counts&) const = default;
};

// --- the engine's side -----------------------------------------------------

class Circler : public Behaviour {
 public:
  const Layout* layout = nullptr;
  Rigidbody* body = nullptr;
  int step = 0;
  void FixedUpdate() override { body->MovePosition(capsuleAt(*layout, ++step)); }
};

struct EngineScene {
  std::vector<Rigidbody*> drops;

  explicit EngineScene(const Layout& l) {
    World::get().reset();
    PhysicsSystem::reset();
    Time::fixedDeltaTime = kDt;
    int i = 0;
    for (const Layout::Box& b : l.boxes) {
      GameObject* go = GameObject::Create("Static" + std::to_string(i++));
      go->SetActive(false);
      go->transform()->setPosition(b.position);
      go->transform()->setRotation(Quat::euler(b.tiltDeg, 0, 0));
      go->AddComponent<BoxCollider>()->size = b.size;
      go->SetActive(true);
    }
    i = 0;
    for (const Layout::Drop& d : l.drops) {
      GameObject* go = GameObject::Create("Drop" + std::to_string(i++));
      go->SetActive(false);
      go->transform()->setPosition(d.position);
      drops.push_back(go->AddComponent<Rigidbody>());
      if (d.sphere) {
        go->AddComponent<SphereCollider>()->radius = kBallRadius;
      } else {
        go->AddComponent<BoxCollider>()->size = {kBoxSize, kBoxSize, kBoxSize};
      }
      go->SetActive(true);
    }
    GameObject* go = GameObject::Create("Capsule");
    go->SetActive(false);
    go->transform()->setPosition(capsuleAt(l, 0));
    auto* body = go->AddComponent<Rigidbody>();
    body->isKinematic = true;
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->radius = kCapsuleRadius;
    capsule->height = kCapsuleHeight;
    auto* circler = go->AddComponent<Circler>();
    circler->layout = &l;
    circler->body = body;
    go->SetActive(true);
  }
  ~EngineScene() {
    World::get().reset();
    PhysicsSystem::reset();
  }
  static void frame() { World::get().tick(kDt); }
  static Counts counts() {
    const physics::PhysicsWorld::Counters c = PhysicsSystem::instance().world().counters();
    return {c.broadphasePairs, c.manifolds, c.awakeBodies};
  }
  int onUpperFloor() const {
    return static_cast<int>(std::count_if(
        drops.begin(), drops.end(), [](Rigidbody* rb) { return rb->transform()->position().y > 3.0f; }));
  }
};

// --- the bare twin ------------------------------------------------------------

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
// As the engine builds a pose: the transform's rotation, normalised once more.
btTransform pose(Vec3 p, Quat q) {
  const Quat n = q.normalized();
  return btTransform(btQuaternion(n.x, n.y, n.z, n.w), bt(p));
}

// The engine's broadphase filter for a scene of one layer and no ignored
// pairs: the layer masks, then never two static colliders.
class TwinFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!a || !b) return true;
    return !(a->isStaticObject() && b->isStaticObject());
  }
};

struct Twin;

// The engine's dispatcher: Bullet's narrowphase for a pair, then the points
// a woken deep sleeper's manifold had put back into its new one.
struct TwinDispatcher : btCollisionDispatcher {
  TwinDispatcher(btCollisionConfiguration* config, Twin* twin) : btCollisionDispatcher(config), twin(twin) {}
  Twin* twin;
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
};

struct Twin {
  // As the engine holds them: a manifold's points from the step its body
  // went into deep sleep.
  struct Held {
    const btCollisionObject* objects[2] = {nullptr, nullptr};
    int count = 0;
    btManifoldPoint points[MANIFOLD_CACHE_SIZE];
  };
  struct Body {
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> rigid;
    bool dynamic = true;
    bool touching = false;   // had a contact point within the touch distance after the last step
    uint32_t deepGroup = 0;  // held as a static object, with the bodies it fell asleep with
    float asleepFor = 0;
  };

  const Layout& layout;
  const physics::PhysicsWorld::Tuning tuning = physics::PhysicsWorld::tuning();
  btVector3 gravity;
  float angularDamping;  // 1/s, the engine's default Rigidbody's
  // The engine's layer 0: group bit 0, every layer in the mask.
  static constexpr int kGroup = 1;
  static constexpr int kMask = -1;

  static btDefaultCollisionConstructionInfo pools(const physics::PhysicsWorld::Tuning& t) {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = t.manifoldPool;
    info.m_defaultMaxCollisionAlgorithmPoolSize = t.algorithmPool;
    return info;
  }
  btDefaultCollisionConfiguration config{pools(tuning)};
  TwinDispatcher dispatcher{&config, this};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  TwinFilter filter;
  std::vector<std::unique_ptr<btCollisionShape>> staticShapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<Body> bodies;  // the dropped ones in file order, then the capsule
  std::vector<Body*> halfKick;
  int step = 0;
  // Deep sleep as the engine does it: after tuning.deepSleepAfter asleep an
  // island's bodies turn static for Bullet, and wake (back to the dynamic
  // body) when a moving body's bounds for the coming step reach one of them.
  int deepCount = 0;
  uint32_t nextGroup = 0;
  std::vector<size_t> wake;
  std::vector<std::pair<int, size_t>> ready;
  std::vector<std::pair<uint32_t, Held>> held;  // by group
  std::vector<Held> waking;                     // of groups woken for the coming step

  Twin(const Layout& l, Vec3 g, float angularDrag) : layout(l), gravity(bt(g)), angularDamping(angularDrag) {
    dispatcher.setNearCallback(TwinDispatcher::nearCallback);
    world.setGravity(gravity);
    gDeactivationTime = tuning.sleepAfter;  // Bullet's global: the engine sets the same
    world.setForceUpdateAllAabbs(false);
    world.getPairCache()->setOverlapFilterCallback(&filter);
    auto size = [](float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinSize) : kMinSize; };
    for (const Layout::Box& b : l.boxes) {
      const Vec3 he = b.size * 0.5f;
      staticShapes.push_back(std::make_unique<btBoxShape>(btVector3(size(he.x), size(he.y), size(he.z))));
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(staticShapes.back().get());
      obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      obj->forceActivationState(ISLAND_SLEEPING);
      obj->setWorldTransform(pose(b.position, Quat::euler(b.tiltDeg, 0, 0).normalized()));
      world.addCollisionObject(obj.get(), kGroup, kMask);
      statics.push_back(std::move(obj));
    }
    bodies.reserve(l.drops.size() + 1);
    for (const Layout::Drop& d : l.drops) {
      const float h = size(kBoxSize * 0.5f);
      addBody(d.sphere ? std::unique_ptr<btCollisionShape>(std::make_unique<btSphereShape>(size(kBallRadius)))
                       : std::make_unique<btBoxShape>(btVector3(h, h, h)),
              d.position, true);
    }
    const float r = size(kCapsuleRadius);
    addBody(std::make_unique<btCapsuleShape>(r, std::max(0.0f, size(kCapsuleHeight) - 2.0f * r)),
            capsuleAt(l, 0), false);
  }
  ~Twin() {
    for (Body& b : bodies) world.removeRigidBody(b.rigid.get());
    for (auto& s : statics) world.removeCollisionObject(s.get());
  }

  void addBody(std::unique_ptr<btCollisionShape> shape, Vec3 at, bool dynamic) {
    Body b;
    b.shape = std::move(shape);
    b.dynamic = dynamic;
    b.motion = std::make_unique<btDefaultMotionState>(pose(at, Quat::identity()));
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, b.motion.get(), b.shape.get());
    info.m_linearDamping = 0;  // the engine damps in its own form, before the step
    info.m_angularDamping = 0;
    info.m_linearSleepingThreshold = tuning.linearSleep;
    info.m_angularSleepingThreshold = tuning.angularSleep;
    info.m_rollingFriction = tuning.rollingFriction;
    info.m_spinningFriction = tuning.spinningFriction;
    b.rigid = std::make_unique<btRigidBody>(info);
    btRigidBody& rb = *b.rigid;
    const int flags = rb.getCollisionFlags() &
                      ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (dynamic) {
      setDynamic(rb);
      // CCD once a step moves the body by more than its smallest half size.
      btVector3 mn, mx;
      rb.getCollisionShape()->getAabb(btTransform::getIdentity(), mn, mx);
      const btVector3 half = (mx - mn) * 0.5f;
      const float smallest = std::min({half.x(), half.y(), half.z()});
      rb.setCcdMotionThreshold(smallest);
      rb.setCcdSweptSphereRadius(smallest * 0.9f);
    } else {
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      rb.forceActivationState(DISABLE_DEACTIVATION);
      rb.setCcdMotionThreshold(0);
      rb.setCcdSweptSphereRadius(0);
    }
    if (!dynamic) finishMassProps(rb);
    world.addRigidBody(&rb, kGroup, kMask);
    rb.setGravity(gravity);
    bodies.push_back(std::move(b));
    bodies.back().rigid->setUserPointer(&bodies.back());
  }

  // The engine's mass properties of a dynamic body of 1 kg.
  void setDynamic(btRigidBody& rb) {
    btVector3 inertia(0, 0, 0);
    rb.getCollisionShape()->calculateLocalInertia(1.0f, inertia);
    rb.setMassProps(1.0f, inertia);
    rb.setCollisionFlags(rb.getCollisionFlags() &
                         ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    rb.forceActivationState(ACTIVE_TAG);
    rb.activate(true);
    finishMassProps(rb);
  }
  void finishMassProps(btRigidBody& rb) {
    rb.updateInertiaTensor();
    rb.setAngularFactor(1.0f);
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(gravity);
  }

  size_t indexOf(const btCollisionObject* o) const {
    return static_cast<size_t>(static_cast<const Body*>(o->getUserPointer()) - bodies.data());
  }

  struct DeepFinder : btBroadphaseAabbCallback {
    Twin& twin;
    explicit DeepFinder(Twin& t) : twin(t) {}
    bool process(const btBroadphaseProxy* proxy) override {
      auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
      if (auto* b = static_cast<const Body*>(o->getUserPointer()); b && b->deepGroup != 0)
        twin.wake.push_back(twin.indexOf(o));
      return true;
    }
  };

  void wakeGroup(size_t index) {
    const uint32_t group = bodies[index].deepGroup;
    if (group == 0) return;
    // The engine wakes a group in the order its bodies went to sleep: by index.
    for (Body& b : bodies) {
      if (b.deepGroup != group) continue;
      b.deepGroup = 0;
      b.asleepFor = 0;
      --deepCount;
      world.removeRigidBody(b.rigid.get());
      setDynamic(*b.rigid);
      world.addRigidBody(b.rigid.get(), kGroup, kMask);
      b.rigid->setGravity(gravity);
    }
    for (auto it = held.begin(); it != held.end();) {
      if (it->first != group) {
        ++it;
        continue;
      }
      waking.push_back(it->second);
      it = held.erase(it);
    }
  }

  void restoreHeld(btBroadphasePair& pair) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    btManifoldArray fresh;
    for (Held& h : waking) {
      if (h.count == 0 ||
          !((h.objects[0] == a && h.objects[1] == b) || (h.objects[0] == b && h.objects[1] == a)))
        continue;
      if (fresh.size() == 0) pair.m_algorithm->getAllContactManifolds(fresh);
      if (fresh.size() != 1) continue;  // single shapes: one manifold a pair
      btPersistentManifold* into = fresh[0];
      const bool swapped = into->getBody0() != h.objects[0];
      for (int p = 0; p < h.count; ++p) {
        btManifoldPoint pt = h.points[p];
        if (swapped) {
          std::swap(pt.m_localPointA, pt.m_localPointB);
          std::swap(pt.m_positionWorldOnA, pt.m_positionWorldOnB);
          std::swap(pt.m_partId0, pt.m_partId1);
          std::swap(pt.m_index0, pt.m_index1);
          pt.m_normalWorldOnB = -pt.m_normalWorldOnB;
          pt.m_lateralFrictionDir1 = -pt.m_lateralFrictionDir1;
          pt.m_lateralFrictionDir2 = -pt.m_lateralFrictionDir2;
        }
        if (into->getCacheEntry(pt) < 0) into->addManifoldPoint(pt);
      }
      into->refreshContactPoints(into->getBody0()->getWorldTransform(),
                                 into->getBody1()->getWorldTransform());
      h.count = 0;
    }
  }

  // Before the step: deep sleepers a moving body may reach in it wake.
  void wakeReached() {
    wake.clear();
    if (deepCount == 0) return;
    DeepFinder finder(*this);
    for (Body& b : bodies) {
      btRigidBody& r = *b.rigid;
      if (!b.dynamic) {
        btTransform target;
        b.motion->getWorldTransform(target);
        btVector3 mn, mx, tmn, tmx;
        r.getCollisionShape()->getAabb(r.getWorldTransform(), mn, mx);
        r.getCollisionShape()->getAabb(target, tmn, tmx);
        mn.setMin(tmn);
        mx.setMax(tmx);
        const float m = gContactBreakingThreshold + tuning.wakeReach;
        broadphase.aabbTest(mn - btVector3(m, m, m), mx + btVector3(m, m, m), finder);
        continue;
      }
      if (b.deepGroup != 0 || !r.isActive()) continue;
      // Slow ones wake what they touch after the step instead (deepenSleepers).
      if (r.getLinearVelocity().length2() < tuning.linearSleep * tuning.linearSleep &&
          r.getAngularVelocity().length2() < tuning.angularSleep * tuning.angularSleep)
        continue;
      const btBroadphaseProxy* h = r.getBroadphaseHandle();
      btVector3 v = (r.getLinearVelocity() + gravity * kDt) * kDt;
      btVector3 lo = v, hi = v;
      lo.setMin(btVector3(0, 0, 0));
      hi.setMax(btVector3(0, 0, 0));
      const float reach =
          r.getAngularVelocity().length() * kDt * 0.5f * (h->m_aabbMax - h->m_aabbMin).length() +
          tuning.wakeReach;
      const btVector3 grow(reach, reach, reach);
      broadphase.aabbTest(h->m_aabbMin + lo - grow, h->m_aabbMax + hi + grow, finder);
    }
    for (size_t i : wake) wakeGroup(i);
  }

  // After the step: islands asleep long enough turn static, one group each.
  void deepenSleepers() {
    if (deepCount > 0) {
      // An awake body touching a deep sleeper wakes it for the next step.
      wake.clear();
      const int n = dispatcher.getNumManifolds();
      for (int m = 0; m < n; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0) continue;
        auto deepOf = [](const btCollisionObject* o) {
          auto* b = static_cast<const Body*>(o->getUserPointer());
          return b && b->deepGroup != 0;
        };
        const bool deep0 = deepOf(manifold->getBody0());
        if (deep0 == deepOf(manifold->getBody1())) continue;
        const btCollisionObject* deep = deep0 ? manifold->getBody0() : manifold->getBody1();
        const btCollisionObject* other = deep0 ? manifold->getBody1() : manifold->getBody0();
        if (!other->isActive() || !other->hasContactResponse()) continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
          if (manifold->getContactPoint(p).getDistance() <= tuning.touchDistance) {
            wake.push_back(indexOf(deep));
            break;
          }
        }
      }
      for (size_t i : wake) wakeGroup(i);
    }
    ready.clear();
    for (size_t i = 0; i < bodies.size(); ++i) {
      Body& b = bodies[i];
      if (!b.dynamic || b.deepGroup != 0) continue;
      if (b.rigid->getActivationState() != ISLAND_SLEEPING) {
        b.asleepFor = 0;
        continue;
      }
      b.asleepFor += kDt;
      if (b.asleepFor >= tuning.deepSleepAfter) ready.emplace_back(b.rigid->getIslandTag(), i);
    }
    std::sort(ready.begin(), ready.end());
    int lastTag = 0;
    for (size_t k = 0; k < ready.size(); ++k) {
      const auto [tag, i] = ready[k];
      if (k == 0 || tag != lastTag || tag < 0) ++nextGroup;
      lastTag = tag;
      bodies[i].deepGroup = nextGroup;
    }
    if (!ready.empty()) {
      // Their manifolds' points, before the first leaves the world.
      const int n = dispatcher.getNumManifolds();
      for (int m = 0; m < n; ++m) {
        const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
        if (manifold->getNumContacts() == 0) continue;
        uint32_t kept = 0;
        for (const btCollisionObject* o : {manifold->getBody0(), manifold->getBody1()}) {
          auto* b = static_cast<const Body*>(o->getUserPointer());
          if (!b || b->deepGroup == 0 || o->isStaticObject() || b->deepGroup == kept) continue;
          kept = b->deepGroup;
          Held h;
          h.objects[0] = manifold->getBody0();
          h.objects[1] = manifold->getBody1();
          h.count = manifold->getNumContacts();
          for (int p = 0; p < h.count; ++p) h.points[p] = manifold->getContactPoint(p);
          held.emplace_back(kept, h);
        }
      }
    }
    for (const auto& [tag, i] : ready) {
      btRigidBody& r = *bodies[i].rigid;
      world.removeRigidBody(&r);
      r.setLinearVelocity(btVector3(0, 0, 0));
      r.setAngularVelocity(btVector3(0, 0, 0));
      r.clearForces();
      r.setMassProps(0, btVector3(0, 0, 0));
      r.updateInertiaTensor();
      world.addRigidBody(&r, kGroup, kMask);
      ++deepCount;
    }
  }

  [[gnu::noinline]] void frame() {
    Body& capsule = bodies.back();
    capsule.motion->setWorldTransform(pose(capsuleAt(layout, ++step), Quat::identity()));
    wakeReached();
    halfKick.clear();
    for (Body& b : bodies) {
      btRigidBody& r = *b.rigid;
      if (!b.dynamic || !r.isActive()) continue;
      if (angularDamping > 0) r.setAngularVelocity(r.getAngularVelocity() / (1.0f + kDt * angularDamping));
      if (b.touching) {
        r.setGravity(gravity);
      } else {
        r.setGravity(gravity * 0.5f);
        halfKick.push_back(&b);
      }
    }
    world.stepSimulation(kDt, 0, kDt);
    waking.clear();
    for (Body* b : halfKick) {
      btRigidBody& r = *b->rigid;
      if (r.isActive()) r.setLinearVelocity(r.getLinearVelocity() + gravity * (0.5f * kDt));
    }
    // Bounds after the move, as the engine keeps them for queries between steps.
    for (Body& b : bodies)
      if (b.rigid->isActive()) world.updateSingleAabb(b.rigid.get());
    // As the engine's: a body asleep keeps its flag for when it wakes.
    for (Body& b : bodies)
      if (b.rigid->isActive()) b.touching = false;
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      bool touch = false;
      for (int p = 0; p < manifold->getNumContacts() && !touch; ++p)
        touch = manifold->getContactPoint(p).getDistance() <= tuning.touchDistance;
      if (!touch) continue;
      for (const btCollisionObject* o : {manifold->getBody0(), manifold->getBody1()})
        if (auto* b = static_cast<Body*>(o->getUserPointer())) b->touching = true;
    }
    deepenSleepers();
  }

  Counts counts() {
    Counts c;
    c.pairs = world.getPairCache()->getNumOverlappingPairs();
    c.manifolds = dispatcher.getNumManifolds();
    for (const Body& b : bodies) c.awake += b.dynamic && b.rigid->isActive();
    return c;
  }
  int onUpperFloor() const {
    return static_cast<int>(std::count_if(bodies.begin(), bodies.end(), [](const Body& b) {
      return b.dynamic && b.rigid->getWorldTransform().getOrigin().y() > 3.0f;
    }));
  }
};

void TwinDispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d,
                                  const btDispatcherInfo& info) {
  btCollisionDispatcher::defaultNearCallback(pair, d, info);
  Twin* twin = static_cast<TwinDispatcher&>(d).twin;
  if (!twin->waking.empty() && pair.m_algorithm) twin->restoreHeld(pair);
}

// --- timing -------------------------------------------------------------------

using Clock = std::chrono::steady_clock;

struct Run {
  std::vector<double> us;  // per frame
  std::vector<Counts> counts;
  int upper = 0;  // dropped bodies on the upper floor at the end
};

template <class Scene>
Run runFrames(Scene& scene, int frames) {
  Run r;
  r.us.reserve(static_cast<size_t>(frames));
  r.counts.reserve(static_cast<size_t>(frames));
  for (int f = 0; f < frames; ++f) {
    const auto t0 = Clock::now();
    scene.frame();
    const auto t1 = Clock::now();
    r.us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    r.counts.push_back(scene.counts());
  }
  r.upper = scene.onUpperFloor();
  return r;
}

Run runEngine(const Layout& l, int frames) {
  EngineScene scene(l);
  return runFrames(scene, frames);
}

Run runBare(const Layout& l, int frames, Vec3 gravity, float angularDrag) {
  Twin twin(l, gravity, angularDrag);
  return runFrames(twin, frames);
}

struct Stats {
  double mean = 0, median = 0, p99 = 0, first120 = 0;
};

Stats statsOf(const std::vector<Run>& runs) {
  std::vector<double> all;
  double first = 0;
  size_t firstCount = 0;
  for (const Run& r : runs) {
    all.insert(all.end(), r.us.begin(), r.us.end());
    for (size_t i = 0; i < std::min<size_t>(120, r.us.size()); ++i, ++firstCount) first += r.us[i];
  }
  Stats s;
  if (all.empty()) return s;
  s.mean = std::accumulate(all.begin(), all.end(), 0.0) / static_cast<double>(all.size());
  std::sort(all.begin(), all.end());
  s.median = all[all.size() / 2];
  s.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
  s.first120 = firstCount ? first / static_cast<double>(firstCount) : 0;
  return s;
}

double meanOf(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

std::string loadNote() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? CPU_COUNT(&set) : -1;
  return "load average " + (one.empty() ? std::string("?") : one) + ", " + std::to_string(cpus) +
         " CPU(s) allowed" + (cpus == 1 ? " (pinned)" : " (not pinned: run under taskset -c N)");
}

}  // namespace

int main(int argc, char** argv) {
  std::string path =
      std::getenv("NH_PEER_LAYOUT") ? std::getenv("NH_PEER_LAYOUT") : "/work/shared/peers/layout.txt";
  int frames = 600, rounds = 6;
  bool perFrame = false;
  std::string only;  // "engine" or "bare": one side alone, for a profiler (no ratio)
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto number = [&](int* out) {
      if (i + 1 >= argc || (*out = std::atoi(argv[++i])) <= 0) {
        std::fprintf(stderr, "%s needs a positive number\n", a.c_str());
        std::exit(2);
      }
    };
    if (a == "--frames") {
      number(&frames);
    } else if (a == "--rounds") {
      number(&rounds);
    } else if (a == "--per-frame") {
      perFrame = true;
    } else if (a == "--only" && i + 1 < argc) {
      only = argv[++i];
    } else if (!a.empty() && a[0] != '-') {
      path = a;
    } else {
      std::fprintf(stderr,
                   "usage: %s [layout.txt] [--frames N] [--rounds R] [--per-frame] [--only engine|bare]\n",
                   argv[0]);
      return 2;
    }
  }
  Layout layout;
  std::string error;
  if (!readLayout(path, &layout, &error)) {
    std::fprintf(stderr, "physics_twin_bench: %s\n", error.c_str());
    return 2;
  }
  Log::setQuiet(true);
  registerPhysicsComponents();
  Rigidbody defaults;  // the engine's default body settings, which the scene keeps
  const Vec3 gravity = PhysicsSystem::instance().world().gravity();
  const float angularDrag = defaults.angularDrag;
  if (defaults.drag != 0) {
    std::fprintf(stderr, "physics_twin_bench: the twin has no linear damping but Rigidbody's default is %g\n",
                 defaults.drag);
    return 1;
  }

  std::printf(
      "physics twin: %s, %zu static boxes, %zu dynamic bodies, 1 kinematic capsule, %d frames of 1/60 s, "
      "%d rounds; %s\n",
      path.c_str(), layout.boxes.size(), layout.drops.size(), frames, rounds, loadNote().c_str());
  if (only == "engine" || only == "bare") {
    // One side alone under a profiler: no alternation, no comparison.
    Stats s = statsOf(std::vector<Run>{only == "engine" ? runEngine(layout, frames)
                                                        : runBare(layout, frames, gravity, angularDrag)});
    for (int round = 1; round < rounds; ++round)
      s = statsOf(std::vector<Run>{only == "engine" ? runEngine(layout, frames)
                                                    : runBare(layout, frames, gravity, angularDrag)});
    std::printf("%s alone: mean %.2f us, median %.2f us (last round)\n", only.c_str(), s.mean, s.median);
    return 0;
  }
  if (!only.empty()) {
    std::fprintf(stderr, "--only takes engine or bare\n");
    return 2;
  }
  std::vector<Run> engineRuns, bareRuns;
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      engineRuns.push_back(runEngine(layout, frames));
      bareRuns.push_back(runBare(layout, frames, gravity, angularDrag));
    } else {
      bareRuns.push_back(runBare(layout, frames, gravity, angularDrag));
      engineRuns.push_back(runEngine(layout, frames));
    }
    const Run& e = engineRuns.back();
    const Run& b = bareRuns.back();
    for (int f = 0; f < frames; ++f) {
      const Counts& ce = e.counts[static_cast<size_t>(f)];
      const Counts& cb = b.counts[static_cast<size_t>(f)];
      if (ce != cb) {
        std::printf(
            "MISMATCH round %d frame %d: engine pairs %d manifolds %d awake %d, bare pairs %d manifolds %d "
            "awake %d; the twin no longer does the engine's work\n",
            round + 1, f, ce.pairs, ce.manifolds, ce.awake, cb.pairs, cb.manifolds, cb.awake);
        return 1;
      }
      if (round == 0 && (perFrame || f % 60 == 0 || f == frames - 1))
        std::printf("frame %3d  pairs %3d  manifolds %3d  awake %2d  (both)\n", f, ce.pairs, ce.manifolds,
                    ce.awake);
    }
    std::printf(
        "round %d: engine %.2f us/frame, bare %.2f us/frame, ratio %.3f; on the upper floor: engine %d, bare "
        "%d\n",
        round + 1, meanOf(e.us), meanOf(b.us), meanOf(e.us) / meanOf(b.us), e.upper, b.upper);
  }
  const Stats se = statsOf(engineRuns), sb = statsOf(bareRuns);
  std::printf("%-7s %10s %10s %10s %14s\n", "us", "mean", "median", "p99", "first 120");
  std::printf("%-7s %10.2f %10.2f %10.2f %14.2f\n", "engine", se.mean, se.median, se.p99, se.first120);
  std::printf("%-7s %10.2f %10.2f %10.2f %14.2f\n", "bare", sb.mean, sb.median, sb.p99, sb.first120);
  const double ratio = se.mean / sb.mean;
  std::printf("engine/bare ratio (mean): %.3f (median %.3f, first 120 %.3f); aim <= %.2f: %s\n", ratio,
              se.median / sb.median, se.first120 / sb.first120, kAim, ratio <= kAim ? "met" : "NOT met");
  return 0;
}
