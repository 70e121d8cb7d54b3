#pragma once
// Private to engine/physics: the Bullet side of PhysicsWorld. Nothing outside
// this folder includes it.

#include <btBulletDynamicsCommon.h>

#include <BulletCollision/CollisionShapes/btTriangleInfoMap.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/node_pool.h"
#include "engine/physics/physics_world.h"

namespace engine::physics {

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Vec3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline Quat fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

// A contact point closer than this counts as touching (metres). Bullet keeps
// points up to its breaking threshold (0.02) and a strict "< 0" misses
// resting contacts.
constexpr float kTouchDistance = 0.01f;
// Steps a pair stopped short of touching keeps its closing speed waiting for
// the touch; past that they bounced apart without one.
constexpr int kApproachSteps = 3;

struct ColliderRec {
  uint32_t generation = 0;
  bool alive = false;
  uint32_t body = 0;                     // slot of the owning body
  ColliderDesc desc;                     // the mesh arrays are dropped once the shape is built
  std::unique_ptr<btTriangleMesh> mesh;  // the mesh shape points into it
  std::unique_ptr<btTriangleInfoMap> edgeInfo;
  std::unique_ptr<btCollisionShape> shape;
  btTransform local = btTransform::getIdentity();  // body frame -> shape frame
  // Own collision object: colliders of static bodies and triggers of rigid
  // bodies. Solid colliders of rigid bodies are part of the body's shape.
  std::unique_ptr<btCollisionObject> object;
  int childIndex = -1;    // in the body's compound, -1 when not a child
  bool attached = false;  // currently part of the simulation
};

struct BodyRec {
  uint32_t generation = 0;
  bool alive = false;
  BodyType type = BodyType::Static;
  uint64_t user = 0;
  bool enabled = true;
  float mass = 1.0f;
  float linearDamping = 0.0f;
  float angularDamping = 0.05f;
  bool useGravity = true;
  bool freezeRotation = false;
  btTransform pose = btTransform::getIdentity();  // static bodies; rigid ones read their btRigidBody
  std::unique_ptr<btDefaultMotionState> motion;
  std::unique_ptr<btRigidBody> rigid;
  std::unique_ptr<btCompoundShape> compound;  // used unless exactly one centred solid collider
  std::vector<uint32_t> colliders;            // every collider slot of this body
  std::vector<uint32_t> children;             // solid collider slots forming the rigid shape
  bool inWorld = false;
  bool touching = false;  // had a solid contact in the last step
  // Touching and asleep at a scan: its flag is kept and it is in no list
  // until it is awake in a step or leaves the world (see unparkTouching).
  bool touchParked = false;
  bool inRestingPair = false;  // one of restingPairs' objects (maybe no longer)
  std::optional<Vec3> moveTarget;
  bool ccdAuto = true;
  float ccdThreshold = 0.0f;
  float ccdRadius = 0.0f;
  // Recorded before each internal tick, for relative contact speeds.
  btVector3 preLinear{0, 0, 0};
  btVector3 preAngular{0, 0, 0};
  btVector3 preCentre{0, 0, 0};
  // The same one step earlier: a contact is often seen only one step after
  // the solver met it, when the pre-tick speed is already the slowed one.
  btVector3 prevLinear{0, 0, 0};
  btVector3 prevAngular{0, 0, 0};
  btVector3 prevCentre{0, 0, 0};
  bool recordsZero = true;  // the six speeds above are all zero
  // Deep sleep: asleep long enough to be handed to Bullet as a static
  // object (see physics_sleep.cpp); 0 when not, else the group it fell
  // asleep with, which wakes together.
  uint32_t deepGroup = 0;
  float asleepFor = 0;  // seconds Bullet has held it asleep
  // Made to start asleep and not woken yet: goes into deep sleep before
  // the next step.
  bool sleepPending = false;
  bool placed = false;  // kinematic, teleported since the last step
  bool isRigid() const { return rigid != nullptr; }
};

struct PairKey {
  ColliderId a, b;  // a < b
  auto operator<=>(const PairKey&) const = default;
  bool operator==(const PairKey&) const = default;
};

struct PairKeyHash {
  size_t operator()(const PairKey& k) const noexcept {
    uint64_t h = k.a.packed() * 0x9E3779B97F4A7C15ull;
    h ^= k.b.packed() + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

// A pair of colliders touching after the last step. The collision objects
// are the ones its manifold joins: a pair whose two objects both sleep was
// not looked at by Bullet and keeps touching until one of them wakes.
struct TouchingPair {
  PairKey key;
  const btCollisionObject* objects[2] = {nullptr, nullptr};
  uint32_t seen = 0;       // the scan that last found it touching
  uint32_t enterScan = 0;  // the scan it began in ...
  uint32_t enterSlot = 0;  // ... and its event's place in enters then
};

// A manifold's points as they stood when one of its bodies went into deep
// sleep. Taking a body out of Bullet's world drops its manifolds, and a new
// one starts from a single fresh query, which for boxes at rest (touching by
// a hair, not overlapping) finds nothing: the sleeper would lose its support
// for a step on waking. Handed back to the new manifold, they carry on.
struct HeldManifold {
  const btCollisionObject* objects[2] = {nullptr, nullptr};  // the manifold's body0 and body1
  int count = 0;
  btManifoldPoint points[MANIFOLD_CACHE_SIZE];
};

// Bullet's dispatcher, with a way back to the world for the near callback.
struct WorldDispatcher : btCollisionDispatcher {
  WorldDispatcher(btCollisionConfiguration* config, PhysicsWorld::Impl* impl)
      : btCollisionDispatcher(config), impl(impl) {}
  PhysicsWorld::Impl* impl;
};

struct PhysicsWorld::Impl {
  Impl();
  ~Impl();

  // Shared by every world of the thread (see sharedCollisionConfig).
  std::shared_ptr<btDefaultCollisionConfiguration> config;
  std::unique_ptr<WorldDispatcher> dispatcher;
  std::unique_ptr<btDbvtBroadphase> broadphase;
  std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  std::unique_ptr<btOverlapFilterCallback> filter;

  Vec3 gravity{0, -9.81f, 0};
  uint32_t layerMasks[kPhysicsLayerCount];  // row i: layers that layer i collides with
  float lastDt = 0.02f;
  std::vector<uint32_t> halfKick;
  uint64_t placements = 0;  // setTransform and moveKinematic calls  // step's scratch: bodies in free flight,
                            // kept for its capacity

  std::vector<BodyRec> bodies;  // slot 0 unused so a zero handle never resolves
  std::vector<ColliderRec> colliders;
  std::vector<uint32_t> freeBodies, freeColliders;

  // Pairs touching after the last step, in no order, and where each one is:
  // an index into touchingPairs, or with kRestingPair into restingPairs,
  // the pairs of two sleepers set aside (see scanContacts).
  static constexpr uint32_t kRestingPair = 0x80000000u;
  std::vector<TouchingPair> touchingPairs;
  std::vector<TouchingPair> restingPairs;
  bool restingRecheck = false;  // a body of a resting pair left the world
  NodePool touchingNodes;       // before the maps that use it, so it outlives them
  NodePool approachNodes;
  template <class V>
  using PairMap = std::unordered_map<PairKey, V, PairKeyHash, std::equal_to<PairKey>,
                                     PoolAllocator<std::pair<const PairKey, V>>>;
  PairMap<uint32_t> touchingIndex{0, PairKeyHash{}, std::equal_to<PairKey>{},
                                  PoolAllocator<std::pair<const PairKey, uint32_t>>(&touchingNodes)};
  uint32_t scanCount = 0;
  // Per body slot: the body was awake when the last tick began (it may have
  // fallen asleep in it, after Bullet last looked at its contacts).
  std::vector<uint8_t> awakeAtTick;
  std::vector<uint32_t> awakeSlots;  // the slots marked in it, to clear them at the next tick
  // Body slots whose touching flag the next scan looks at: those it set, and
  // those set aside asleep that woke or left the world since.
  std::vector<uint32_t> touchingSlots;
  // Awake bodies after the last step, by slot, and those woken since.
  std::vector<uint32_t> movedSlots;
  std::set<PairKey> ignoredPairs;
  std::vector<ContactEvent> enters, exits;
  ContactPointStore enterPoints;  // the point lists of enters, kept across steps
  // Pairs the solver stopped short of touching, with their closing speed then.
  struct Approach {
    Vec3 velocity;  // other minus this, m/s, as a ContactEvent's
    int steps = 0;  // steps since the solver last pushed them apart
  };
  PairMap<Approach> approaching{0, PairKeyHash{}, std::equal_to<PairKey>{},
                                PoolAllocator<std::pair<const PairKey, Approach>>(&approachNodes)};
  // Deep sleepers by group (bodies that fell asleep in one island), and how
  // many there are; a group wakes as one, as Bullet wakes an island.
  GroupLists<BodyId> deepGroups;
  uint32_t nextDeepGroup = 0;
  int deepCount = 0;
  std::vector<uint32_t> wakeScratch;
  std::vector<uint32_t> wakeFrom;                        // beforeStep's, beside wakeScratch
  std::vector<std::pair<uint32_t, uint32_t>> wakeOrder;  // beforeStep's, to sort them
  std::vector<BodyId> memberScratch;                     // leaveDeepSleep's, kept for its capacity
  // Contacts of deep sleepers by group, kept from the step they went in,
  // and those of groups woken since the last step, for its narrowphase.
  struct GroupHeld {
    uint32_t group = 0;
    HeldManifold contact;
  };
  std::vector<GroupHeld> heldContacts;  // in the order kept, of every group
  std::vector<HeldManifold> wakingContacts;
  btManifoldArray manifoldScratch;
  std::vector<std::pair<int, uint32_t>> settleScratch;  // island tag, body slot
  bool sleepersPending = false;                         // some body may have sleepPending set
  // A deep sleeper may have been activated round wakeBody (Bullet's
  // activate(true) wakes a static object too) or given a move: the next
  // beforeStep looks at every deep sleeper. Every such call sets it.
  bool deepCheck = false;
  std::vector<uint32_t> pendingScratch;
  // Query scratch, cleared on each use and kept so a query every step does
  // not allocate. No query runs inside another.
  std::vector<int> overlapFound;
  struct RawHit {
    int slot;
    float fraction;
    btVector3 normal;
  };
  std::vector<RawHit> rayHits;

  // --- lookups (log and return null on a stale handle) ---
  // Inline: every handle call makes one, and a live handle is the rule.
  bool live(BodyId id) const {
    return id.index != 0 && id.index < bodies.size() && bodies[id.index].alive &&
           bodies[id.index].generation == id.generation;
  }
  bool live(ColliderId id) const {
    return id.index != 0 && id.index < colliders.size() && colliders[id.index].alive &&
           colliders[id.index].generation == id.generation;
  }
  BodyRec* body(BodyId id, const char* what) { return live(id) ? &bodies[id.index] : stale(id, what); }
  const BodyRec* body(BodyId id, const char* what) const {
    return live(id) ? &bodies[id.index] : stale(id, what);
  }
  ColliderRec* collider(ColliderId id, const char* what) {
    return live(id) ? &colliders[id.index] : stale(id, what);
  }
  const ColliderRec* collider(ColliderId id, const char* what) const {
    return live(id) ? &colliders[id.index] : stale(id, what);
  }
  // The log line (when `what` names the call) for a handle that is not live.
  static BodyRec* stale(BodyId id, const char* what);
  static ColliderRec* stale(ColliderId id, const char* what);
  BodyRec* rigid(BodyId id, const char* what);
  BodyId bodyIdOf(uint32_t slot) const { return {slot, bodies[slot].generation}; }
  ColliderId colliderIdOf(uint32_t slot) const { return {slot, colliders[slot].generation}; }

  // The collider of `obj` at compound child `childIndex` (-1 = none).
  int colliderSlotOf(const btCollisionObject* obj, int childIndex) const;
  // Every collider slot behind one collision object.
  void colliderSlotsOf(const btCollisionObject* obj, std::vector<int>& out) const;
  bool objectsIgnored(const btCollisionObject* a, const btCollisionObject* b) const;

  // --- shapes (physics_shapes.cpp) ---
  bool buildShape(ColliderRec& c, bool forRigidBody);
  btTransform shapeWorld(const BodyRec& b, const ColliderRec& c) const;

  // --- membership (physics_bodies.cpp) ---
  int groupOf(int layer) const { return static_cast<int>(1u << layer); }
  int maskOf(int layer) const { return static_cast<int>(layerMasks[layer]); }
  int bodyLayer(const BodyRec& b) const;
  // Makes the collider's world membership match its state and its body's
  // (own object added or removed; solid colliders of rigid bodies need a
  // rebuildRigidShape as well).
  void syncCollider(uint32_t slot);
  void rebuildRigidShape(uint32_t bodySlot);
  void addRigidToWorld(BodyRec& b);
  void removeRigidFromWorld(BodyRec& b);
  void applyMassProps(BodyRec& b);
  void autoCcd(BodyRec& b);
  void fitRollingFriction(BodyRec& b);  // after the shape changed: see kRollingShare
  void syncFollowers(const BodyRec& b);
  void forgetPairsOf(ColliderId id);
  void cleanPairsOf(const ColliderRec& c);
  void refreshProxy(btCollisionObject* obj, int layer);
  void wakeAround(const btVector3& aabbMin, const btVector3& aabbMax);

  // --- sleeping (physics_sleep.cpp) ---
  // Wakes a dynamic body, out of deep sleep too. Every write that could move
  // a body goes through it: Bullet's own activate() does nothing to a body
  // it holds as static.
  void wakeBody(BodyRec& b);
  // Wakes sleeping and deep-sleeping dynamic bodies whose bounds meet the box
  // (awake ones keep their sleep timers), e.g. what rested on something
  // that went away; deepOnly: only those Bullet cannot wake itself.
  void wakeSleepersAround(const btVector3& aabbMin, const btVector3& aabbMax, bool deepOnly = false);
  void leaveDeepSleep(uint32_t slot);
  // Hands one dynamic body (its deepGroup set) to Bullet as a static object.
  void enterDeepSleep(uint32_t slot);
  // Bodies made to start asleep go into deep sleep, those that touch as one
  // group (they wake together, as an island would).
  void sleepPendingBodies();
  bool deepSleeper(const btCollisionObject* obj) const;
  // Keeps the contacts of bodies about to go into deep sleep (their
  // deepGroup set, still dynamic) under their groups.
  void holdContacts();
  // Forgets held contacts of an object leaving the world or changing shape:
  // its points would no longer describe it.
  void dropHeldContacts(const btCollisionObject* obj);
  // Bullet's narrowphase for one pair, then the held points of a group woken
  // for this step put back into the pair's new manifold.
  static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                           const btDispatcherInfo& info);
  void restoreHeldContacts(btBroadphasePair& pair);
  // Before Bullet's step: idle kinematic bodies stop waking what they touch,
  // and deep sleepers that a moving body could reach in the step wake.
  void beforeStep(float dt);
  // beforeStep's look at one body that can move (a kinematic one or an
  // awake dynamic one): the deep sleepers it may reach go to the finder.
  void visitBeforeStep(uint32_t slot, float dt, bool anyDeep, btBroadphaseAabbCallback& finder);
  // After it: bodies asleep long enough go into deep sleep.
  void afterStep(float dt);

  // --- stepping (physics_world.cpp, the scan physics_scan.cpp) ---
  void recordPreTick();
  void scanContacts();
  // Sizes the event lists and their point lists for a scene's contacts.
  void prepareContactBuffers();
  bool awake(const btCollisionObject* obj) const;
  void dropTouching(size_t index);
  // Swaps entry `index` out of a pair list, the index of the one moved in
  // kept right (tag: kRestingPair for restingPairs).
  void takeOut(std::vector<TouchingPair>& list, size_t index, uint32_t tag);
  BodyRec* rigidOf(const btCollisionObject* obj);  // the body whose own object it is
  bool restable(const TouchingPair& pair);
  void markResting(const TouchingPair& pair, bool resting);
  void restPair(size_t index);
  uint32_t revivePair(size_t restingIndex);  // its new index in touchingPairs
  // Resting pairs with an awake object go back to touchingPairs.
  void reviveRestingPairs();
  // A body set aside touching and asleep goes back to the next scan's look.
  void unparkTouching(BodyRec& b) {
    if (!b.touchParked) return;
    b.touchParked = false;
    touchingSlots.push_back(static_cast<uint32_t>(&b - bodies.data()));
  }
  Vec3 previousVelocityAt(const BodyRec& b, const btVector3& point) const;
  Vec3 velocityAt(const BodyRec& b, const btVector3& point) const;

  // --- queries (physics_queries.cpp) ---
  bool colliderPasses(int slot, uint32_t mask, bool includeTriggers) const;
};

std::string describe(BodyId id);
std::string describe(ColliderId id);

}  // namespace engine::physics
