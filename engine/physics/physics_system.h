#pragma once
// The frame side of physics: one PhysicsWorld, kept in step with the
// Rigidbody, Collider and ParticleSystem components (components.h).
//
// Mapping: a Rigidbody is a dynamic or kinematic body (body user = the
// component's instance id); each Collider is a collider of the nearest live
// Rigidbody at or above its object, at its pose relative to that body, or
// else a static body of its own (collider user = the component's instance
// id). Hits and contacts are resolved back through Object::find, so a
// destroyed component is never touched.
//
// Each fixed step (after FixedUpdate):
//  1. push: trigger flags, layers and shape sizes that game code changed;
//     static colliders whose world pose moved are placed there; kinematic
//     bodies are moved to their transforms; dynamic bodies whose transform
//     game code moved since the last write-back are teleported there
//     (velocity kept); pending MovePosition / MoveRotation are applied;
//  2. one world step;
//  3. every playing ParticleSystem follows its object and advances, its
//     particles tested against the world;
//  4. dynamic poses are written back to their objects' world position and
//     rotation (and kinematic ones moved by MovePosition).
// What did not change costs next to nothing: the push reads a transform's
// pose only when its change stamp (transform.h) moved since the last look,
// so a static collider reaches the world once and again only when it (or a
// parent) is moved, and an idle kinematic body is not moved at all; a body
// that sleeps is written back once when it falls asleep and then left
// alone, so its transform keeps its stamp: the write-back visits only the
// bodies the world had awake in the step and those code placed or changed.
// Nor does the push look at what nobody touched: unless a setting was
// written (shape sizes, trigger flags, layers, body settings: Settings, see
// engine/core/setting.h) or a component came or went, it visits only the
// colliders and bodies under the transforms written since the last step
// (Transform::writtenList), the bodies given a move, and mesh colliders.
// Then deliverContacts calls, on components still alive: OnCollisionEnter
// on the behaviours of both objects (the object owning the Rigidbody, else
// the collider's object); OnTriggerEnter(other) on both sides (the trigger's
// own object as well when it differs from its body's); OnParticleCollision
// once per step per emitter and object hit, on the hit object (with the
// emitter's object) and on the emitter (with the hit object).
//
// Particle seeds: FNV-1a of the emitter object's path mixed with how many
// emitters were enabled since the last reset, so a scene replays the same
// sprays run after run.
//
// Static geometry (World::staticGeometry, what the navigation mesh is built
// from): every enabled, solid BoxCollider and MeshCollider on an active
// object with no Rigidbody on it or above it, as world-space triangles.
// Objects are walked in creation order, so a scene gives the same triangles
// (and the same navigation cache hash) on every load. Choices:
//  - Kinematic bodies count as moving (doors, lifts): they are left out like
//    dynamic ones, so the mesh never walls off a doorway that opens.
//  - Every static box counts, thin furniture too: a table becomes an
//    obstacle to walk around, and its top an island too high to climb onto.
//  - Sphere and capsule colliders are left out: nothing static in a house is
//    round enough to matter, and they would only add triangles.
//  - A MeshCollider's own vertices win; without them its mesh name is read
//    as a primitive ("cube", "plane", "quad", "sphere", "capsule",
//    "cylinder", "cone"). Other names (mesh files) are skipped with a log
//    line, once per name.
//
// Game code uses the components; this header is for the engine and tests.
// The renderer reads the interpolated poses through World::drawPose and the
// particles through ParticleSource, and the navigation the static geometry
// through World::staticGeometry, never through this header.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/physics/particles_sim.h"
#include "engine/physics/physics_world.h"

namespace engine {

class PhysicsSystem : public System {
 public:
  // The one system (never destroyed, so components may leave it at exit).
  // Made on first use and added to the World then.
  static PhysicsSystem& instance();

  int order() const override { return 0; }
  void fixedStep(float dt) override;
  void deliverContacts() override;
  // A scene change that left no physics component alive starts a fresh
  // world (layer matrix and gravity kept); survivors keep theirs.
  void sceneUnloaded() override;

  // A fresh world with the default layer matrix and gravity (tests). Live
  // components are added to it again.
  static void reset();
  // Where to draw `t` this frame: between the last two fixed-step poses of
  // the dynamic body at or above it, `alpha` (0..1) of the way. False when no
  // dynamic body moves it, or game code placed it since the last step: draw
  // the transform as it is.
  static bool interpolatedPose(const Transform* t, float alpha, Vec3* position, Quat* rotation);
  // The same, for the renderer through World::drawPose.
  bool drawPose(const Transform* t, float alpha, Vec3* position, Quat* rotation) const override {
    return interpolatedPose(t, alpha, position, rotation);
  }
  // The static colliders' triangles (see the top of this header).
  void staticGeometry(StaticGeometry* out) const override;

  physics::PhysicsWorld& world() { return *world_; }
  const physics::PhysicsWorld& world() const { return *world_; }

  // --- the components' side -------------------------------------------------
  void addBody(Rigidbody* rb);
  // moveColliders: its colliders join a body further up or turn static when
  // its object stays up (false from destructors: the hierarchy may be half gone).
  void removeBody(Rigidbody* rb, bool moveColliders = true);
  void addCollider(Collider* c);
  void removeCollider(Collider* c);
  void addEmitter(ParticleSystem* ps);
  void removeEmitter(ParticleSystem* ps);
  // A ParticleSystem going away hands in its particle copy's storage.
  void keepParticleCopy(std::vector<ParticleSource::Particle>&& copy);

  physics::BodyId bodyOf(const Rigidbody* rb) const;  // invalid when it has none
  physics::ColliderId colliderOf(const Collider* c) const;
  Rigidbody* attachedBody(const Collider* c) const;
  Collider* colliderByUser(uint64_t user) const;
  void queueMove(Rigidbody* rb, Vec3 position);
  void queueRotation(Rigidbody* rb, Quat rotation);
  // Takes the component's settings (kinematic, mass, drag, gravity,
  // rotation freeze; trigger flag and layer) into the world now.
  void syncBody(Rigidbody* rb);
  void syncCollider(Collider* c);
  void ignorePair(Collider* a, Collider* b, bool ignore);
  physics::ParticleEmitter* emitterOf(const ParticleSystem* ps);
  // Copies the emitter's particles into the component for drawing.
  void syncParticles(ParticleSystem* ps);

  size_t bodyCount() const { return bodies_.size(); }
  size_t colliderCount() const { return colliders_.size(); }

 private:
  PhysicsSystem();
  void rebuildWorld(bool keepSettings);

  struct Pose {
    Vec3 position;
    Quat rotation;
  };
  // A stamp no transform has: the next look reads the pose whatever it holds.
  static constexpr uint64_t kUnseen = ~uint64_t{0};
  struct BodyState {
    // What the push looks at every step comes first, so that a body that
    // is left alone costs a cache line or two.
    // The component (listed only while alive: its OnDisable and destructor
    // take it out of the system).
    Rigidbody* component = nullptr;
    Transform* transform = nullptr;  // its object's, which lives as long as it
    uint64_t seenStamp = kUnseen;    // the transform's world stamp at the last push or write-back
    float mass = 1, drag = 0, angularDrag = 0;
    bool kinematic = false;
    bool useGravity = true, freezeRotation = false;
    bool restWritten = false;  // asleep at the last write-back: nothing to write until it wakes
    bool inWriteList = false;  // in writeList_
    bool movedByCode = false;  // kinematic: placed by MovePosition/MoveRotation this step
    bool inVisit = false;      // in visitBodies_
    bool asked = false;        // in askedBodies_
    std::optional<Vec3> movePosition;
    std::optional<Quat> moveRotation;
    physics::BodyId id;
    uint64_t key = 0;                        // the component's instance id (bodies_'s key)
    Pose written;                            // the transform's world pose as the system last left it
    Pose prev, curr;                         // body poses after the last two steps (drawing)
    std::optional<Vec3> velocityBeforeMove;  // dynamic: restored (horizontally) after the step
  };
  // What the collider was built from; a change rebuilds it.
  struct ShapeKey {
    physics::ShapeType type = physics::ShapeType::Box;
    Vec3 halfExtents, center;
    float radius = 0, height = 0;
    int axis = 1;
    std::string mesh;
    size_t meshVertices = 0, meshIndices = 0;
    Vec3 scale{1, 1, 1};
    Pose local;  // relative to its body (rigid bodies only)
  };
  static bool sameKey(const ShapeKey& a, const ShapeKey& b);
  struct ColliderState {
    // What the push looks at every step comes first (see BodyState).
    Collider* component = nullptr;       // listed only while alive, like BodyState's
    Transform* transform = nullptr;      // the collider's object's
    Transform* bodyTransform = nullptr;  // the body's object's, null when static
    // placeStamp() at the last push: while it holds, the collider's place
    // on its body (or in the world) and its scale are as they were.
    uint64_t seenStamp = kUnseen;
    // The component's exact class, so the per-step look at its sizes reads
    // them directly; Other (a class of the game's own) goes through describe().
    // Mesh and Other hold settings that are not Settings: looked at every step.
    enum class Kind : uint8_t { Box, Sphere, Capsule, Mesh, Other } kind = Kind::Other;
    bool trigger = false;
    bool inVisit = false;  // in visitColliders_
    int objectLayer = 0;   // the object's own layer field when last read (layer: what the world got)
    // The settings as the component held them when built, for the quick
    // look: its centre, a box's size, a radius, a capsule's height and
    // direction (the same as key's).
    int direction = 1;
    Vec3 size, center;
    float radius = 0, height = 0;
    physics::ColliderId id;
    physics::BodyId ownBody;    // the static body of a collider with no Rigidbody
    uint64_t rigidbody = 0;     // the Rigidbody's instance id, 0 when static
    Rigidbody* body = nullptr;  // the Rigidbody's component, null when static
    int layer = 0;
    Pose pushed;  // world pose of a static collider's object at the last push
    ShapeKey key;
  };
  struct EmitterState {
    std::unique_ptr<physics::ParticleEmitter> emitter;
    physics::ParticleEmitterDesc applied;
  };

  Rigidbody* nearestBody(const Collider* c) const;
  bool makeCollider(Collider* c, ColliderState* out);
  ShapeKey keyOf(const Collider* c, const Rigidbody* rb) const;
  // The collider's own settings (not its transform's) still match the key.
  bool sameShape(const ColliderState& st);
  // The quick look of every step: true when the component's sizes, trigger
  // flag and layer are exactly as they were last taken into the world, so
  // neither sameShape nor syncCollider has anything to do. False sends the
  // collider down that longer road (mesh colliders and classes of the
  // game's own always take it).
  static bool unchangedSettings(const ColliderState& st) {
    const Collider* c = st.component;
    if (c->isTrigger != st.trigger || c->gameObject()->layer != st.objectLayer || !(c->center == st.center))
      return false;
    using Kind = ColliderState::Kind;
    switch (st.kind) {
      case Kind::Box:
        return static_cast<const BoxCollider*>(c)->size == st.size;
      case Kind::Sphere:
        return static_cast<const SphereCollider*>(c)->radius == st.radius;
      case Kind::Capsule: {
        const auto* cap = static_cast<const CapsuleCollider*>(c);
        return cap->radius == st.radius && cap->height == st.height && cap->direction == st.direction;
      }
      default:
        return false;
    }
  }
  // The listed colliders in instance id order, as a flat list for the walk
  // of every step (made again after the map changed).
  const std::vector<std::pair<const uint64_t, ColliderState>*>& colliderWalk();
  // The newest change stamp that can move a collider relative to what it
  // is placed by: a static one's whole chain of transforms; a body's
  // collider, the transforms from its own up to the body's and the scale and
  // parent links from the body's up (the body's own moves leave it alone).
  // Inline: the push asks it of every collider every step.
  static uint64_t placeStamp(const Transform* t, const Transform* bodyTransform) {
    uint64_t stamp = 0;
    const Transform* cur = t;
    for (; cur && cur != bodyTransform; cur = cur->parent()) stamp = std::max(stamp, cur->localStamp());
    for (; cur; cur = cur->parent()) stamp = std::max({stamp, cur->localScale.stamp(), cur->parentStamp()});
    return stamp;
  }
  void syncBody(Rigidbody* rb, BodyState& st);
  // The quick look of every step: the settings syncBody takes are as it
  // last took them.
  static bool unchangedSettings(const Rigidbody& rb, const BodyState& st) {
    return rb.isKinematic == st.kinematic && rb.mass == st.mass && rb.drag == st.drag &&
           rb.angularDrag == st.angularDrag && rb.useGravity == st.useGravity &&
           rb.freezeRotation == st.freezeRotation;
  }
  // The listed bodies in instance id order, flat like colliderWalk().
  const std::vector<BodyState*>& bodyWalk();
  // The next write-back looks at the body (it may have moved, or has
  // something to finish). Everything else it leaves alone: a body asleep
  // and written at rest stays so until the world reports it awake.
  void listForWrite(BodyState& st) {
    if (st.inWriteList) return;
    st.inWriteList = true;
    writeList_.push_back(&st);
  }
  // Takes a body about to leave bodies_ out of the lists that point at it.
  void unlistBody(BodyState& st);
  void syncCollider(Collider* c, ColliderState& st);
  void dropCollider(uint64_t id, ColliderState& st);
  void reattachUnder(GameObject* root);
  using ColliderEntry = std::pair<const uint64_t, ColliderState>;
  // The push of one step, over every listed collider and body (full) or
  // over those gathered from the transforms written since the last push.
  void pushColliders(const std::vector<ColliderEntry*>& walk);
  void pushBodies(const std::vector<BodyState*>& walk);
  // Fills visitColliders_ and visitBodies_ (see watches_), in the walks' order.
  void gatherWritten();
  void visitUnder(const Transform* root);
  void rebuildWatches();
  // The next push looks at the body whatever its transform did (a queued
  // move, a change that forgot where it stood).
  void askPush(BodyState& st) {
    if (st.asked) return;
    st.asked = true;
    askedBodies_.push_back(&st);
  }
  void stepParticles(float dt);
  void writeBack();
  // One body's write-back; false when it has nothing left to write until
  // it is listed again.
  bool writeBack(BodyState& st);
  physics::ParticleEmitterDesc emitterDesc(const ParticleSystem* ps) const;

  std::unique_ptr<physics::PhysicsWorld> world_;
  std::map<uint64_t, BodyState> bodies_;  // by component instance id: creation order
  // The object that owns each body, for the per-step lookup of a collider's body.
  std::unordered_map<const GameObject*, uint64_t> bodyOwners_;
  std::map<uint64_t, ColliderState> colliders_;
  std::map<uint64_t, EmitterState> emitters_;
  // Entries of emitters disabled since, emitter and map node kept: an effect
  // switched on and off in play (a hit's burst) makes no allocation.
  std::vector<std::map<uint64_t, EmitterState>::node_type> spareEmitters_;
  // Particle copies of destroyed ParticleSystems, for those enabled later.
  std::vector<std::vector<ParticleSource::Particle>> spareCopies_;
  std::set<std::pair<uint64_t, uint64_t>> ignored_;  // collider instance ids, lower first
  uint64_t emittersMade_ = 0;

  // The settings clock at the last push, and whether it has moved since
  // (see engine/core/setting.h): the push's look at each one's settings.
  uint64_t settingsSeen_ = 0;
  bool settingsWritten_ = true;

  std::vector<BodyState*> bodyWalk_;
  bool bodyWalkStale_ = true;  // bodies_ changed since bodyWalk_ was made
  // Bodies the next write-back looks at (see listForWrite), and every
  // listed body by its world slot (BodyId::index), for the world's lists of
  // the bodies awake in a step.
  std::vector<BodyState*> writeList_;
  std::vector<BodyState*> bySlot_;
  std::vector<std::pair<const uint64_t, ColliderState>*> colliderWalk_;
  bool colliderWalkStale_ = true;  // colliders_ changed since colliderWalk_ was made

  // What a step's push visits when no setting was written and no component
  // came or went since the last one: the colliders and bodies whose
  // transforms lie under a transform written since (Transform::writtenList),
  // the bodies that asked (askPush), and the colliders whose settings are
  // compared every step (mesh and the game's own classes). The others have
  // nothing to push: their stamps cannot have moved. Each listed transform
  // carries, in its watch tag, the index of its Watch; the table is made
  // again after the walks were.
  struct Watch {
    BodyState* body = nullptr;
    uint32_t firstCollider = 0, colliderCount = 0;  // in watchColliders_
  };
  std::vector<Watch> watches_;
  std::vector<ColliderEntry*> watchColliders_;
  std::vector<ColliderEntry*> alwaysColliders_;
  uint32_t watchGeneration_ = 0;
  bool watchesStale_ = true;
  std::vector<BodyState*> askedBodies_;
  std::vector<ColliderEntry*> visitColliders_;
  std::vector<BodyState*> visitBodies_;
  std::vector<const Transform*> subtreeScratch_;
  std::vector<uint64_t> rebuildScratch_;  // colliders to build again after the push walk
  physics::ShapeDesc shapeScratch_;       // sameShape's, kept for its capacity

  std::vector<physics::ContactEvent> pendingContacts_;
  physics::ContactPointStore contactPoints_;  // for pendingContacts_ and deliveringContacts_
  std::vector<physics::ParticleHit> pendingParticleHits_;
  std::vector<physics::ParticleHit> hitScratch_;

  // Contact delivery's lists. Each is swapped out for the walk and back
  // after, so a step with contacts reuses their storage (and a delivery
  // started from inside a callback would get fresh ones).
  struct ContactCall {
    enum class Kind { Collision, Trigger, Particle } kind;
    uint64_t behaviour;
    uint64_t self = 0;   // Collision: the receiving side's collider
    uint64_t other = 0;  // Collision/Trigger: the other collider; Particle: the object to pass
    Vec3 relativeVelocity;
    size_t firstPoint = 0, pointCount = 0;  // Collision: its points in callPoints_
  };
  std::vector<physics::ContactEvent> deliveringContacts_;
  std::vector<physics::ParticleHit> deliveringHits_;
  std::vector<ContactCall> calls_;
  std::vector<ContactPoint> callPoints_;
  std::vector<uint64_t> targets_;
  std::vector<std::pair<uint64_t, uint64_t>> particleSeen_;
  std::vector<ContactPoint> collisionPoints_;
};

}  // namespace engine
