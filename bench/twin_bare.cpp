/*
 * Steps a layout of static boxes, dropped balls and cubes, and one moving capsule directly on
 * Bullet, with the same extra work around each step that the engine does. BareTwin only forwards
 * to Twin, whose constructor fills the world and whose frame() advances it by kDt. A frame sets
 * the capsule's target, wakes deep sleepers that may be reached, steps Bullet, records contacts
 * and puts long-sleeping islands into deep sleep. Those phases share each body's deepGroup and the
 * saved contact points, which go from held to waking and back into Bullet during the next
 * narrowphase.
 */
#include "bench/twin_bare.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.h"

namespace twin {
namespace {
using namespace engine;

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
    // Both sides must accept each other. With kGroup 1 and kMask -1 the test is 1 & -1 = 1 both
    // ways, so objects added by Twin pass it.
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* a = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* b = static_cast<const btCollisionObject*>(p1->m_clientObject);
    if (!a || !b) return true;
    // Deep sleepers count as static here because their mass is 0, so they form no pairs with the
    // boxes or with each other. The capsule is kinematic, not static, and still pairs with both.
    return !(a->isStaticObject() && b->isStaticObject());
  }
};

// The dispatcher needs a pointer to Twin while Twin holds the dispatcher by value, so nearCallback
// is defined only after Twin is complete.
struct Twin;

// The engine's dispatcher: Bullet's narrowphase for a pair, then the points
// a woken deep sleeper's manifold had put back into its new one.
struct TwinDispatcher : btCollisionDispatcher {
  TwinDispatcher(btCollisionConfiguration* config, Twin* twin) : btCollisionDispatcher(config), twin(twin) {}
  Twin* twin;
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);
};

// The world is declared after the dispatcher, broadphase, solver and configuration it uses, so it
// is destroyed before them. The shapes and bodies come after the world and die first, which is why
// the destructor takes them out of it.
struct Twin {
  // As the engine holds them: a manifold's points from the step its body
  // went into deep sleep.
  struct Held {
    // In the manifold's own order, body 0 then body 1. The A and B sides of the points mean
    // nothing without it.
    const btCollisionObject* objects[2] = {nullptr, nullptr};
    int count = 0;
    btManifoldPoint points[MANIFOLD_CACHE_SIZE];
  };
  struct Body {
    // Declared before rigid so that the shape and motion state, which the rigid body points to,
    // are destroyed after it.
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btRigidBody> rigid;
    bool dynamic = true;
    bool touching = false;   // had a contact point within the touch distance after the last step
    // 0 means not in deep sleep. Groups are numbered from 1, since nextGroup is raised before use.
    uint32_t deepGroup = 0;  // held as a static object, with the bodies it fell asleep with
    float asleepFor = 0;
  };

  // Held by reference and read again in every frame for the capsule's path, so the layout must
  // outlive the twin.
  const Layout& layout;
  const physics::PhysicsWorld::Tuning tuning = physics::PhysicsWorld::tuning();
  btVector3 gravity;
  float angularDamping;  // 1/s, the engine's default Rigidbody's
  // The engine's layer 0: group bit 0, every layer in the mask.
  static constexpr int kGroup = 1;
  static constexpr int kMask = -1;

  // Called from config's initialiser, so tuning has to stay declared above config.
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
  // Indices into bodies, possibly repeated: wakeGroup does nothing for a body whose group has
  // already been woken.
  std::vector<size_t> wake;
  // Island tag and body index of the bodies due for deep sleep after this step.
  std::vector<std::pair<int, size_t>> ready;
  std::vector<std::pair<uint32_t, Held>> held;  // by group
  std::vector<Held> waking;                     // of groups woken for the coming step

  Twin(const Layout& l, Vec3 g, float angularDrag) : layout(l), gravity(bt(g)), angularDamping(angularDrag) {
    dispatcher.setNearCallback(TwinDispatcher::nearCallback);
    world.setGravity(gravity);
    // Being global, this also changes the sleep delay of any other Bullet world in the process.
    gDeactivationTime = tuning.sleepAfter;  // Bullet's global: the engine sets the same
    world.setForceUpdateAllAabbs(false);
    // Set before any object is added, since Bullet asks the filter when a pair is formed and not
    // again while the pair lasts.
    world.getPairCache()->setOverlapFilterCallback(&filter);
    // Cleans a half size: NaN or infinity becomes kMinSize, and a negative value loses its sign,
    // so -0.5 gives 0.5 unless kMinSize is larger.
    auto size = [](float v) { return std::isfinite(v) ? std::max(std::fabs(v), kMinSize) : kMinSize; };
    for (const Layout::Box& b : l.boxes) {
      const Vec3 he = b.size * 0.5f;
      staticShapes.push_back(std::make_unique<btBoxShape>(btVector3(size(he.x), size(he.y), size(he.z))));
      auto obj = std::make_unique<btCollisionObject>();
      obj->setCollisionShape(staticShapes.back().get());
      obj->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      // Makes isActive() false for the boxes. They also have no user pointer, which is how later
      // code tells them from the entries of bodies.
      obj->forceActivationState(ISLAND_SLEEPING);
      obj->setWorldTransform(pose(b.position, Quat::euler(b.tiltDeg, 0, 0).normalized()));
      world.addCollisionObject(obj.get(), kGroup, kMask);
      statics.push_back(std::move(obj));
    }
    // Room for every drop plus the capsule. User pointers and indexOf rely on the elements'
    // addresses, so the vector must not reallocate while it is filled.
    bodies.reserve(l.drops.size() + 1);
    for (const Layout::Drop& d : l.drops) {
      const float h = size(kBoxSize * 0.5f);
      addBody(d.sphere ? std::unique_ptr<btCollisionShape>(std::make_unique<btSphereShape>(size(kBallRadius)))
                       : std::make_unique<btBoxShape>(btVector3(h, h, h)),
              d.position, true);
    }
    const float r = size(kCapsuleRadius);
    // Bullet's capsule height leaves out the two round ends: a radius of 0.3 and a full height of
    // 1.8 would give 1.8 - 0.6 = 1.2. A height below two radii gives 0, in effect a sphere. The
    // capsule is added last because frame() finds it with bodies.back().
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
    // Read before setMassProps(0) below marks the body static. Writing these flags back with only
    // the kinematic bit added leaves the capsule kinematic, so it can still pair with the static
    // boxes.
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
      // Slightly smaller than the body so the swept sphere stays inside it: a smallest half size
      // of 0.25 gives a radius of 0.225.
      rb.setCcdSweptSphereRadius(smallest * 0.9f);
    } else {
      rb.setMassProps(0, btVector3(0, 0, 0));
      rb.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
      // The capsule must never fall asleep, or Bullet would stop reading its target from the
      // motion state.
      rb.forceActivationState(DISABLE_DEACTIVATION);
      rb.setCcdMotionThreshold(0);
      rb.setCcdSweptSphereRadius(0);
    }
    if (!dynamic) finishMassProps(rb);
    world.addRigidBody(&rb, kGroup, kMask);
    rb.setGravity(gravity);
    bodies.push_back(std::move(b));
    // Set only after the move into the vector, because the address of the local b would dangle.
    bodies.back().rigid->setUserPointer(&bodies.back());
  }

  // The engine's mass properties of a dynamic body of 1 kg.
  void setDynamic(btRigidBody& rb) {
    // Serves new bodies and woken ones alike. A deep sleeper has mass 0 and the static flag, so
    // mass, inertia, flags and activation all have to be put back.
    btVector3 inertia(0, 0, 0);
    rb.getCollisionShape()->calculateLocalInertia(1.0f, inertia);
    rb.setMassProps(1.0f, inertia);
    rb.setCollisionFlags(rb.getCollisionFlags() &
                         ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT));
    rb.forceActivationState(ACTIVE_TAG);
    // Also zeroes Bullet's own deactivation timer, so a woken body must be slow for the whole
    // sleep delay before it sleeps again.
    rb.activate(true);
    finishMassProps(rb);
  }
  void finishMassProps(btRigidBody& rb) {
    rb.updateInertiaTensor();
    rb.setAngularFactor(1.0f);
    rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    rb.setGravity(gravity);
  }

  // Valid only for objects whose user pointer leads into bodies. A static box has a null one, so
  // callers check first.
  size_t indexOf(const btCollisionObject* o) const {
    return static_cast<size_t>(static_cast<const Body*>(o->getUserPointer()) - bodies.data());
  }

  // Only collects indices. Waking a group removes and re-adds broadphase proxies, which must not
  // happen while the broadphase is being walked.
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
    // Copied first, because the loop clears deepGroup on this very body before it has reached the
    // rest of the group.
    const uint32_t group = bodies[index].deepGroup;
    if (group == 0) return;
    // The engine wakes a group in the order its bodies went to sleep: by index.
    for (Body& b : bodies) {
      if (b.deepGroup != group) continue;
      b.deepGroup = 0;
      b.asleepFor = 0;
      --deepCount;
      // Removed and added again rather than changed in place, so that the broadphase forms the
      // pairs the filter refused while the body was static.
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

  // Runs after Bullet's narrowphase for the pair, when the new manifold already exists. The held
  // points carry the impulses the solver had built up, so a woken heap starts from those rather
  // than from zero.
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
      // The new manifold may list the same two bodies the other way round. Points held as (A, B)
      // then need their sides exchanged and their directions negated before they fit (B, A).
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
        // Skips a point the narrowphase has just found, or one already restored from a second
        // group's copy of the same manifold.
        if (into->getCacheEntry(pt) < 0) into->addManifoldPoint(pt);
      }
      // Recomputes positions and distances from the current poses and drops points that have
      // drifted too far apart.
      into->refreshContactPoints(into->getBody0()->getWorldTransform(),
                                 into->getBody1()->getWorldTransform());
      // Marks the entry as used, so it is not restored twice.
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
        // The motion state already holds this step's target while the rigid body still has the old
        // pose. The union of both bounds, plus a margin, covers the capsule's move.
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
      // The travel expected in this step, gravity included. Falling at 6 m/s with gravity 10 and a
      // step of 1/60 s, that is about 0.103 m down.
      btVector3 v = (r.getLinearVelocity() + gravity * kDt) * kDt;
      btVector3 lo = v, hi = v;
      // Stretches the bounds only in the direction of travel: for v = (0.1, -0.2, 0), lo becomes
      // (0, -0.2, 0) and hi becomes (0.1, 0, 0).
      lo.setMin(btVector3(0, 0, 0));
      hi.setMax(btVector3(0, 0, 0));
      // Spin can carry a corner by at most angular speed times half the diagonal: at 10 rad/s, a
      // diagonal of 1 m and a step of 1/60 s, about 0.083 m.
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
        // Equal answers mean both are deep or neither is, so there is nothing to wake.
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
      // Done after the manifold loop, since removing bodies from the world frees manifolds and
      // reorders the list being read.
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
    // Sorting brings each island together with its bodies in index order: (7,2), (3,5), (3,1)
    // becomes (3,1), (3,5), (7,2), which takes two new groups.
    std::sort(ready.begin(), ready.end());
    int lastTag = 0;
    for (size_t k = 0; k < ready.size(); ++k) {
      const auto [tag, i] = ready[k];
      // The first entry needs its own test because lastTag starts at 0, which may be a real tag. A
      // negative tag means no island, so such a body gets a group to itself.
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
          // Bodies newly chosen are not static yet, so this passes over earlier deep sleepers. A
          // manifold inside one group is saved once, and one between two new groups is saved once
          // for each.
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
      // Out of the world before the mass becomes 0 and back in afterwards, so Bullet files the
      // body as static and the filter drops its pairs with other static objects.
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
    // The constructor placed the capsule at step 0, so the first frame aims for step 1. This comes
    // first because both wakeReached and Bullet's step read the target.
    capsule.motion->setWorldTransform(pose(capsuleAt(layout, ++step), Quat::identity()));
    wakeReached();
    halfKick.clear();
    for (Body& b : bodies) {
      btRigidBody& r = *b.rigid;
      if (!b.dynamic || !r.isActive()) continue;
      // Dividing can slow the spin but never reverse it: with damping 6 and a step of 1/60 s, 11
      // rad/s becomes 11 / 1.1 = 10.
      if (angularDamping > 0) r.setAngularVelocity(r.getAngularVelocity() / (1.0f + kDt * angularDamping));
      // A body in the air gets half of gravity in the step and half after it, which makes free
      // fall exact. From rest with gravity 10 and a step of 0.1 s, it moves at 0.5 m/s for 0.05 m,
      // which is half of 10 times 0.1 squared, and ends at 1 m/s. A touching body gets it all at
      // once, so the contacts can cancel it.
      if (b.touching) {
        r.setGravity(gravity);
      } else {
        r.setGravity(gravity * 0.5f);
        halfKick.push_back(&b);
      }
    }
    // With 0 substeps allowed, Bullet takes exactly one step of the given length and neither
    // accumulates nor interpolates time.
    world.stepSimulation(kDt, 0, kDt);
    // Cleared here and not at the end of the frame, because deepenSleepers below may wake groups
    // whose points the next step has to restore.
    waking.clear();
    for (Body* b : halfKick) {
      btRigidBody& r = *b->rigid;
      // A body that fell asleep during the step gets no second half, which would leave it asleep
      // with a velocity.
      if (r.isActive()) r.setLinearVelocity(r.getLinearVelocity() + gravity * (0.5f * kDt));
    }
    // Bounds after the move, as the engine keeps them for queries between steps.
    for (Body& b : bodies)
      if (b.rigid->isActive()) world.updateSingleAabb(b.rigid.get());
    // As the engine's: a body asleep keeps its flag for when it wakes.
    for (Body& b : bodies)
      if (b.rigid->isActive()) b.touching = false;
    // Read before deepenSleepers, which can remove bodies and their manifolds.
    const int n = dispatcher.getNumManifolds();
    for (int m = 0; m < n; ++m) {
      const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(m);
      bool touch = false;
      // A manifold can keep points that are still apart, so having a point is not enough: one must
      // lie within the touch distance.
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
    // The capsule is always active, so the dynamic test keeps it out of the count.
    for (const Body& b : bodies) c.awake += b.dynamic && b.rigid->isActive();
    return c;
  }
  // Goes by the body's centre, so one that merely reaches above 3 is not counted.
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
  // m_algorithm stays null when Bullet decided the pair needs no collision test, and then there is
  // no manifold to restore into.
  if (!twin->waking.empty() && pair.m_algorithm) twin->restoreHeld(pair);
}

}  // namespace

struct BareTwin::Impl {
  Impl(const Layout& l, Vec3 g, float angularDrag) : twin(l, g, angularDrag) {}
  Twin twin;
};

BareTwin::BareTwin(const Layout& layout, Vec3 gravity, float angularDrag)
    : impl_(std::make_unique<Impl>(layout, gravity, angularDrag)) {}
// Defined here, where Impl is complete, as the unique_ptr needs in order to delete it.
BareTwin::~BareTwin() = default;
void BareTwin::frame() { impl_->twin.frame(); }
Counts BareTwin::counts() { return impl_->twin.counts(); }
int BareTwin::onUpperFloor() const { return impl_->twin.onUpperFloor(); }

}  // namespace twin
