// The PhysicsSystem's bookkeeping: which component is which body or
// collider, and keeping that mapping right as components come and go.

#include "engine/physics/physics_system.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/physics/system_detail.h"

namespace engine {

using physics::detail::findAs;
using physics::detail::layerOf;
using physics::detail::samePosition;
using physics::detail::sameRotation;

namespace {

// A child collider whose pose relative to its body drifts by less than this
// is not rebuilt: float noise from walking the hierarchy must not start its
// contacts anew (metres, and 1 - |cos| of half the angle).
constexpr float kLocalDrift = 1e-3f;
// About half a degree: 1 - cos of half the angle reaches 1e-5 at 0.0045 rad, so the whole turn is
// near 0.009 rad.
constexpr float kLocalTurn = 1e-5f;
// Relative above 1 and absolute below it (see closeScale): a scale of 50 may differ by 0.005, one
// of 0.1 by 0.0001.
constexpr float kScaleDrift = 1e-4f;  // relative
// Particle copies kept from destroyed ParticleSystems, at most.
constexpr size_t kSpareCopies = 16;

// The second argument is the reference that sets the tolerance; one axis outside it is enough to
// return false.
bool closeScale(Vec3 a, Vec3 b) {
  for (int i = 0; i < 3; ++i)
    if (std::fabs(a[i] - b[i]) > kScaleDrift * std::max(1.0f, std::fabs(b[i]))) return false;
  return true;
}

// The gate of addBody, addCollider and addEmitter: a null component, one with no object, one on a
// template or one whose object is queued for destruction gets nothing in the world.
bool usable(const Component* c) {
  const GameObject* go = c ? c->gameObject() : nullptr;
  return go && !go->isTemplate() && !go->destroyQueued();
}

}  // namespace

PhysicsSystem& PhysicsSystem::instance() {
  // Never destroyed: components destroyed at exit still find it.
  static PhysicsSystem* system = [] {
    // Runs inside the static's initialisation, so nothing reached from here may call instance()
    // again: re-entering it is undefined behaviour.
    auto* s = new PhysicsSystem();
    World::get().addSystem(s);
    return s;
  }();
  return *system;
}

// Beyond making the world, this only sets storage aside, so that the first contacts and effects in
// play need not allocate.
PhysicsSystem::PhysicsSystem() : world_(std::make_unique<physics::PhysicsWorld>()) {
  // As many as the world keeps ready, of as many points as it reports.
  contactPoints_.prepare(64, 8);
  spareEmitters_.reserve(16);
  // Two emitters ready for effects switched on in play, with room for a
  // burst of 64 (an emitter's first use would allocate otherwise).
  physics::ParticleEmitterDesc roomy;
  roomy.rate = 0;
  roomy.burst = 63;
  for (int i = 0; i < 2; ++i) {
    EmitterState es;
    es.applied = roomy;
    es.emitter = std::make_unique<physics::ParticleEmitter>(roomy, 0);
    // A map node can only be had by inserting and extracting. Key 0 is a placeholder, free again
    // for the second round once the node is out; addEmitter writes the real instance id into it.
    emitters_.emplace(0, std::move(es));
    spareEmitters_.push_back(emitters_.extract(0));
  }
  // Contact delivery's lists, for a step in which everything lands at once.
  pendingContacts_.reserve(64);
  deliveringContacts_.reserve(64);
  calls_.reserve(128);
  callPoints_.reserve(256);
  spareCopies_.reserve(kSpareCopies);
  for (int i = 0; i < 2; ++i) spareCopies_.emplace_back().reserve(64);
}

// ---- world lifetime ---------------------------------------------------------

void PhysicsSystem::rebuildWorld(bool keepSettings) {
  // Built beside the old world, which is still needed for its gravity and layer matrix; world_ is
  // replaced further down.
  auto fresh = std::make_unique<physics::PhysicsWorld>();
  if (keepSettings) {
    fresh->setGravity(world_->gravity());
    // Starting b at a visits an unordered layer pair once. Only the pairs that do not collide are
    // copied; the others stay as the fresh world has them.
    for (int a = 0; a < physics::kPhysicsLayerCount; ++a)
      for (int b = a; b < physics::kPhysicsLayerCount; ++b)
        if (!world_->layersCollide(a, b)) fresh->setLayerCollision(a, b, false);
  }
  // The components to bring back are gathered before the maps are emptied: the add calls refuse an
  // id that is still listed, and they insert into the maps walked here.
  std::vector<Rigidbody*> liveBodies;
  std::vector<Collider*> liveColliders;
  std::vector<ParticleSystem*> liveEmitters;
  for (auto& [id, st] : bodies_)
    if (auto* rb = findAs<Rigidbody>(id)) {
      // Cleared even for a component that is not added again, since the id it holds belongs to the
      // world about to go.
      rb->nativeId = 0;
      if (rb->enabledInWorld() && usable(rb)) liveBodies.push_back(rb);
    }
  for (auto& [id, st] : colliders_)
    if (auto* c = findAs<Collider>(id)) {
      c->nativeId = 0;
      if (c->enabledInWorld() && usable(c)) liveColliders.push_back(c);
    }
  for (auto& [id, st] : emitters_)
    if (auto* ps = findAs<ParticleSystem>(id)) {
      ps->particles_.clear();
      if (ps->enabledInWorld() && usable(ps)) liveEmitters.push_back(ps);
    }
  // From here to the emitters, lists go together with the maps they point into: writeList_,
  // askedBodies_ and bySlot_ hold addresses of bodies_ entries, which would dangle. The walk lists
  // are marked stale instead and made again on their next use.
  bodies_.clear();
  bodyWalkStale_ = true;
  writeList_.clear();
  askedBodies_.clear();
  bySlot_.clear();
  bodyOwners_.clear();
  colliders_.clear();
  colliderWalkStale_ = true;
  emitters_.clear();
  // Undelivered contacts and hits came from the old world, so they are dropped and not delivered
  // against the new one.
  pendingContacts_.clear();
  pendingParticleHits_.clear();
  // Counting starts over, so emitters added again in the same order get the same seeds.
  emittersMade_ = 0;
  world_ = std::move(fresh);
  // Bodies go first, because a collider looks for its body when it is built. addBody already takes
  // in the enabled colliders below it, so the collider loop mostly adds the static ones and
  // returns early for the rest.
  for (Rigidbody* rb : liveBodies) addBody(rb);
  for (Collider* c : liveColliders) addCollider(c);
  for (ParticleSystem* ps : liveEmitters) addEmitter(ps);
}

void PhysicsSystem::reset() {
  PhysicsSystem& s = instance();
  // Must come before the rebuild: addCollider applies the pairs found in ignored_ to the new
  // world, and rebuildWorld itself leaves the set alone.
  s.ignored_.clear();
  s.rebuildWorld(false);
}

void PhysicsSystem::sceneUnloaded() {
  // Components normally leave through OnDisable; anything still listed
  // whose component is gone is dropped here.
  for (auto it = colliders_.begin(); it != colliders_.end();) {
    if (findAs<Collider>(it->first)) {
      ++it;
      continue;
    }
    // Colliders are dropped before bodies, while the bodies carrying them still exist in the
    // world; dropCollider also copes with one that is already gone.
    dropCollider(it->first, it->second);
    it = colliders_.erase(it);
    colliderWalkStale_ = true;
  }
  for (auto it = bodies_.begin(); it != bodies_.end();) {
    if (findAs<Rigidbody>(it->first)) {
      ++it;
      continue;
    }
    world_->destroyBody(it->second.id);
    // Searched by value: with the component gone there is no way to ask for its object, which is
    // the key.
    std::erase_if(bodyOwners_, [id = it->first](const auto& o) { return o.second == id; });
    // Has to precede the erase, since the lists are searched for this entry's address.
    unlistBody(it->second);
    it = bodies_.erase(it);
    bodyWalkStale_ = true;
  }
  std::erase_if(emitters_, [](const auto& e) { return !findAs<ParticleSystem>(e.first); });
  // An ignored pair is of no use once either collider is dead, even if the other lives on.
  std::erase_if(ignored_,
                [](const auto& p) { return !Object::isAlive(p.first) || !Object::isAlive(p.second); });
  if (bodies_.empty() && colliders_.empty() && emitters_.empty()) rebuildWorld(true);
}

// ---- bodies -----------------------------------------------------------------

void PhysicsSystem::addBody(Rigidbody* rb) {
  // A second call for a listed component does nothing, so callers need not check first.
  if (!rb || !usable(rb) || bodies_.count(rb->instanceId())) return;
  Transform* t = rb->transform();
  physics::BodyDesc d;
  d.type = rb->isKinematic ? physics::BodyType::Kinematic : physics::BodyType::Dynamic;
  d.position = t->position();
  d.rotation = t->rotation();
  // Both tests are needed: infinity passes the comparison with 0, and a negative mass is finite.
  if (std::isfinite(rb->mass) && rb->mass > 0) {
    d.mass = rb->mass;
  } else {
    Log::warning("Rigidbody on '" + rb->gameObject()->path() + "': mass " + std::to_string(rb->mass) +
                 " must be above 0 kg; using 1");
    d.mass = 1;
  }
  d.linearDamping = rb->drag;
  d.angularDamping = rb->angularDrag;
  d.useGravity = rb->useGravity;
  d.freezeRotation = rb->freezeRotation;
  d.user = rb->instanceId();
  if (rb->startAsleep && rb->isKinematic) {
    Log::warning("Rigidbody on '" + rb->gameObject()->path() +
                 "': startAsleep is for dynamic bodies; a kinematic one never sleeps");
  } else if (rb->startAsleep && !rb->startedAsleep_) {
    // Given once per component: the flag stays set, so disabling and enabling it, or rebuilding
    // the world, makes an awake body.
    d.startAsleep = true;
    rb->startedAsleep_ = true;
  }

  BodyState st;
  st.id = world_->createBody(d);
  st.component = rb;
  st.transform = t;
  // The pose was just read, so the next push finds nothing new unless the transform is written
  // after this.
  st.seenStamp = t->worldStamp();
  st.kinematic = rb->isKinematic;
  // The component's own value, not the one put in its place: mass 0 builds a body of 1 kg but
  // stores 0 here, so the comparison in unchangedSettings holds and the warning is not repeated at
  // each look.
  st.mass = rb->mass;
  st.drag = rb->drag;
  st.angularDrag = rb->angularDrag;
  st.useGravity = rb->useGravity;
  st.freezeRotation = rb->freezeRotation;
  // Written, previous and current pose start out equal, so drawing between the last two poses does
  // not sweep in from the origin.
  st.written = {d.position, d.rotation};
  st.prev = st.curr = st.written;
  st.key = rb->instanceId();
  rb->nativeId = st.id.packed();
  // The lists below need the address of the map's entry, not of the local st. Entries of a
  // std::map stay put while others come and go, so that address holds until this one is erased.
  BodyState& listed = bodies_[rb->instanceId()] = st;
  bodyWalkStale_ = true;
  // Slots come from the world and may skip ahead: slot 5 in an empty table makes six entries, with
  // null in the five before it.
  if (bySlot_.size() <= st.id.index) bySlot_.resize(st.id.index + 1, nullptr);
  bySlot_[st.id.index] = &listed;
  listForWrite(listed);
  // Must be in place before reattachUnder, whose nearestBody finds bodies through this map.
  bodyOwners_.emplace(rb->gameObject(), rb->instanceId());

  reattachUnder(rb->gameObject());

  // Velocities set before the body existed (Awake of a fresh copy).
  if (rb->pendingVelocity_) world_->setVelocity(st.id, *rb->pendingVelocity_);
  if (rb->pendingAngularVelocity_) world_->setAngularVelocity(st.id, *rb->pendingAngularVelocity_);
  // Applied after the velocities above so that it adds to them: a pending velocity of 3 and a
  // change of 2 along one axis give 5. The other order would overwrite the change.
  if (rb->pendingVelocityChange_ != Vec3{})
    world_->addForce(st.id, rb->pendingVelocityChange_, physics::ForceMode::VelocityChange);
  // Used up here, so that enabling the component again later does not apply them a second time.
  rb->pendingVelocity_.reset();
  rb->pendingAngularVelocity_.reset();
  rb->pendingVelocityChange_ = {};
}

// Takes the body and its colliders out of the world and, where the object stays up, builds those
// colliders again on whatever now lies above them. The body must have left bodyOwners_ by then, or
// nearestBody would hand it out again.
void PhysicsSystem::removeBody(Rigidbody* rb, bool moveColliders) {
  if (!rb) return;
  const uint64_t id = rb->instanceId();
  rb->nativeId = 0;
  auto it = bodies_.find(id);
  if (it == bodies_.end()) return;
  // Copied out because the entry is erased before the world is told.
  const physics::BodyId body = it->second.id;
  unlistBody(it->second);
  bodies_.erase(it);
  bodyWalkStale_ = true;
  std::erase_if(bodyOwners_, [id](const auto& o) { return o.second == id; });
  // Ids are gathered first, since the loop further down erases from colliders_ and adds to it.
  std::vector<uint64_t> orphans;
  for (auto& [cid, cs] : colliders_)
    if (cs.rigidbody == id) orphans.push_back(cid);
  world_->destroyBody(body);  // its colliders go with it
  // When the body's object stays up (the Rigidbody alone was disabled or
  // removed), its colliders carry on: on a body further up, or static.
  const GameObject* go = moveColliders ? rb->gameObject() : nullptr;
  // An object going down or being destroyed takes its colliders with it, so building them again
  // would be wasted work.
  const bool subtreeStays = go && go->activeInHierarchy() && !go->destroyQueued();
  for (uint64_t cid : orphans) {
    // Erased directly, not through removeCollider: the world's side went with the body. It must
    // happen before addCollider, which refuses a listed id.
    colliders_.erase(cid);
    colliderWalkStale_ = true;
    Collider* c = findAs<Collider>(cid);
    if (!c) continue;
    c->nativeId = 0;
    if (subtreeStays && c->enabledInWorld() && usable(c) && c->gameObject()->activeInHierarchy())
      addCollider(c);
  }
}

// Brings the colliders below a new body up to date: unlisted ones are added, and those whose
// nearest body changed are built again. One under a nearer body keeps it: with body 7 between the
// collider and new body 12, nearestBody still returns 7.
void PhysicsSystem::reattachUnder(GameObject* root) {
  if (!root) return;
  for (Collider* c : root->GetComponentsInChildren<Collider>()) {
    if (!c->enabledInWorld()) continue;
    auto it = colliders_.find(c->instanceId());
    if (it == colliders_.end()) {
      addCollider(c);
      continue;
    }
    Rigidbody* want = nearestBody(c);
    // Zero stands for no body, as in ColliderState, so a static collider matches when nothing is
    // found above it.
    if (it->second.rigidbody != (want ? want->instanceId() : 0)) {
      // Removed first because addCollider ignores a listed collider. The new one is attached to
      // its body from the start and gets its ignored pairs back.
      removeCollider(c);
      addCollider(c);
    }
  }
}

void PhysicsSystem::syncBody(Rigidbody* rb) {
  if (!rb) return;
  auto it = bodies_.find(rb->instanceId());
  if (it != bodies_.end()) syncBody(rb, it->second);
}

// Compares the component with the values last taken and passes on only the groups that differ, so
// calling it with nothing changed leaves the world alone.
void PhysicsSystem::syncBody(Rigidbody* rb, BodyState& st) {
  if (rb->isKinematic != st.kinematic) {
    world_->setKinematic(st.id, rb->isKinematic);
    st.kinematic = rb->isKinematic;
    // The body stays where it was last placed; a transform moved since then
    // is taken at the next push like any other move by game code.
    physics::Pose p = world_->getTransform(st.id);
    st.written = {p.position, p.rotation};
    st.prev = st.curr = st.written;
    // A velocity kept for a dynamic move must not be restored after the body has changed kind.
    st.velocityBeforeMove.reset();
    // No transform has this stamp, so the next push reads the pose even if the transform was not
    // written since.
    st.seenStamp = kUnseen;
    st.restWritten = false;
    listForWrite(st);
    askPush(st);
  }
  if (rb->mass != st.mass) {
    // Stored before the check, so a bad value warns when it is set and not again on later looks;
    // the world keeps the last valid mass.
    st.mass = rb->mass;
    if (std::isfinite(rb->mass) && rb->mass > 0) {
      world_->setMass(st.id, rb->mass);
    } else {
      Log::warning("Rigidbody on '" + rb->gameObject()->path() + "': mass " + std::to_string(rb->mass) +
                   " must be above 0 kg; mass left as it was");
    }
  }
  if (rb->drag != st.drag || rb->angularDrag != st.angularDrag) {
    st.drag = rb->drag;
    st.angularDrag = rb->angularDrag;
    // Negative and non-finite damping reach the world as 0: a drag of -0.5 becomes 0. The
    // component keeps what it was given.
    world_->setDamping(st.id, std::isfinite(rb->drag) ? std::max(0.0f, rb->drag.get()) : 0.0f,
                       std::isfinite(rb->angularDrag) ? std::max(0.0f, rb->angularDrag.get()) : 0.0f);
  }
  if (rb->useGravity != st.useGravity) {
    st.useGravity = rb->useGravity;
    world_->setUseGravity(st.id, rb->useGravity);
  }
  if (rb->freezeRotation != st.freezeRotation) {
    st.freezeRotation = rb->freezeRotation;
    world_->freezeRotation(st.id, rb->freezeRotation);
  }
}

physics::BodyId PhysicsSystem::bodyOf(const Rigidbody* rb) const {
  if (!rb) return {};
  auto it = bodies_.find(rb->instanceId());
  return it == bodies_.end() ? physics::BodyId{} : it->second.id;
}

// Only notes the target; the next push applies it. A second call before then replaces the first,
// and the body is still listed once in askedBodies_. Without a body in the world the request is
// dropped.
void PhysicsSystem::queueMove(Rigidbody* rb, Vec3 position) {
  if (!rb) return;
  auto it = bodies_.find(rb->instanceId());
  if (it == bodies_.end()) return;
  it->second.movePosition = position;
  askPush(it->second);
}

void PhysicsSystem::queueRotation(Rigidbody* rb, Quat rotation) {
  if (!rb) return;
  auto it = bodies_.find(rb->instanceId());
  if (it == bodies_.end()) return;
  // Normalised on the way in, so game code may pass a quaternion that has drifted from unit
  // length.
  it->second.moveRotation = rotation.normalized();
  askPush(it->second);
}

// ---- colliders ----------------------------------------------------------------

Rigidbody* PhysicsSystem::nearestBody(const Collider* c) const {
  // Starts at the collider's own object and climbs to the root, so a body on the same object wins
  // over one further up.
  for (Transform* t = c ? c->transform() : nullptr; t; t = t->parent()) {
    auto it = bodyOwners_.find(t->gameObject());
    // An owner entry whose component is no longer found does not end the search; the walk goes on
    // to the parent.
    if (it != bodyOwners_.end())
      if (Rigidbody* rb = findAs<Rigidbody>(it->second)) return rb;
  }
  return nullptr;
}

PhysicsSystem::ShapeKey PhysicsSystem::keyOf(const Collider* c, const Rigidbody* rb) const {
  ShapeKey k;
  Transform* t = c->transform();
  if (auto* mesh = dynamic_cast<const MeshCollider*>(c)) {
    // Mesh data is only copied when the collider is built.
    k.type = physics::ShapeType::Mesh;
    // Only the name and the counts stand for the mesh data: a changed count alters the key, while
    // moving vertices in place does not.
    k.mesh = mesh->mesh;
    k.meshVertices = mesh->vertices.size();
    k.meshIndices = mesh->indices.size();
  } else {
    physics::ShapeDesc s;
    c->describe(s);
    k.type = s.type;
    k.halfExtents = s.halfExtents;
    k.center = s.center;
    k.radius = s.radius;
    k.height = s.height;
    k.axis = static_cast<int>(s.axis);
  }
  k.scale = t->lossyScale();
  if (rb) {
    Transform* bt = rb->transform();
    // The collider's pose seen from the body: with an unturned body at (10, 0, 0) and the collider
    // at (10, 1, 0), local is (0, 1, 0). It stays the same when both move together, so a moving
    // body does not rebuild its colliders. Static colliders keep the default here; their place is
    // tracked in pushed.
    Quat inv = bt->rotation().inverse();
    k.local = {inv * (t->position() - bt->position()), (inv * t->rotation()).normalized()};
  }
  return k;
}

// Checks the shape settings alone, without scale or place, and reads known classes directly to
// spare the describe() call. The comparisons are exact: a value written by game code counts
// however small the change.
bool PhysicsSystem::sameShape(const ColliderState& st) {
  const Collider* c = st.component;
  const ShapeKey& k = st.key;
  using Kind = ColliderState::Kind;
  switch (st.kind) {
    case Kind::Box:
      // The key holds half extents, the component the full size: a size of (2, 1, 4) matches (1,
      // 0.5, 2).
      return static_cast<const BoxCollider*>(c)->size.get() * 0.5f == k.halfExtents && c->center == k.center;
    case Kind::Sphere:
      return static_cast<const SphereCollider*>(c)->radius == k.radius && c->center == k.center;
    case Kind::Capsule: {
      const auto* cap = static_cast<const CapsuleCollider*>(c);
      const int axis = cap->direction == 0 ? 0 : cap->direction == 2 ? 2 : 1;  // as describe() reads it
      return cap->radius == k.radius && cap->height == k.height && axis == k.axis && c->center == k.center;
    }
    case Kind::Mesh: {
      const auto* mesh = static_cast<const MeshCollider*>(c);
      return mesh->mesh == k.mesh && mesh->vertices.size() == k.meshVertices &&
             mesh->indices.size() == k.meshIndices;
    }
    case Kind::Other:
      break;
  }
  // Reached by classes derived from MeshCollider, which are of kind Other but have mesh keys.
  if (k.type == physics::ShapeType::Mesh) {
    // keyOf makes mesh keys for MeshColliders (and classes made from them) only.
    const auto* mesh = static_cast<const MeshCollider*>(c);
    return mesh->mesh == k.mesh && mesh->vertices.size() == k.meshVertices &&
           mesh->indices.size() == k.meshIndices;
  }
  // Every field keyOf reads, reset first: describe() fills only its own.
  physics::ShapeDesc& s = shapeScratch_;
  static const physics::ShapeDesc fresh;
  s.type = fresh.type;
  s.halfExtents = fresh.halfExtents;
  s.radius = fresh.radius;
  s.height = fresh.height;
  s.axis = fresh.axis;
  s.center = fresh.center;
  c->describe(s);
  return s.type == k.type && s.halfExtents == k.halfExtents && s.center == k.center && s.radius == k.radius &&
         s.height == k.height && static_cast<int>(s.axis) == k.axis;
}

// Settings must match exactly, while scale and local pose get a tolerance, because those two are
// computed through the hierarchy and carry rounding.
bool PhysicsSystem::sameKey(const ShapeKey& a, const ShapeKey& b) {
  return a.type == b.type && a.halfExtents == b.halfExtents && a.center == b.center && a.radius == b.radius &&
         a.height == b.height && a.axis == b.axis && a.mesh == b.mesh && a.meshVertices == b.meshVertices &&
         a.meshIndices == b.meshIndices && closeScale(a.scale, b.scale) &&
         samePosition(a.local.position, b.local.position, kLocalDrift) &&
         sameRotation(a.local.rotation, b.local.rotation, kLocalTurn);
}

// Builds the world's side and fills out, but lists nothing: addCollider does that on success.
// After false, out may be half filled and must be thrown away.
bool PhysicsSystem::makeCollider(Collider* c, ColliderState* out) {
  physics::ColliderDesc d;
  if (!c->describe(d.shape)) return false;
  GameObject* go = c->gameObject();
  Transform* t = c->transform();
  if (go->layer < 0 || go->layer >= physics::kPhysicsLayerCount)
    Log::warning("Collider on '" + go->path() + "': layer " + std::to_string(go->layer) +
                 " is outside 0..31; it collides as layer 0");
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(c); cap && (cap->direction < 0 || cap->direction > 2))
    Log::warning("CapsuleCollider on '" + go->path() + "': direction " + std::to_string(cap->direction) +
                 " is not 0 (X), 1 (Y) or 2 (Z); using Y");
  d.scale = t->lossyScale();
  d.isTrigger = c->isTrigger;
  d.layer = layerOf(go);
  d.user = c->instanceId();

  Rigidbody* rb = nearestBody(c);
  physics::BodyId body;
  if (rb) {
    // at() throws when the id is missing, so bodyOwners_ may only name bodies that are in bodies_;
    // adding and removing a body keep the two in step.
    const BodyState& bs = bodies_.at(rb->instanceId());
    Transform* bt = rb->transform();
    Quat inv = bt->rotation().inverse();
    d.localPosition = inv * (t->position() - bt->position());
    d.localRotation = (inv * t->rotation()).normalized();
    body = bs.id;
    out->rigidbody = rb->instanceId();
  } else {
    // With no Rigidbody above, the collider gets a static body to itself, at its own pose, leaving
    // the local pose at its default.
    physics::BodyDesc bd;
    bd.type = physics::BodyType::Static;
    bd.position = t->position();
    bd.rotation = t->rotation();
    out->ownBody = world_->createBody(bd);
    out->pushed = {bd.position, bd.rotation};
    body = out->ownBody;
  }
  out->id = world_->addCollider(body, d);
  if (!out->id.valid()) {
    Log::warning("Collider on '" + go->path() + "' could not be built; it takes no part in physics");
    // Otherwise a static body with no collider would stay behind in the world.
    if (out->ownBody.valid()) world_->destroyBody(out->ownBody);
    return false;
  }
  out->trigger = c->isTrigger;
  out->layer = d.layer;
  // The raw field, beside the layer the world got: an object on layer 40 collides as 0, yet 40 is
  // stored, so unchangedSettings compares like with like.
  out->objectLayer = go->layer;
  if (auto* box = dynamic_cast<const BoxCollider*>(c)) out->size = box->size;
  if (auto* cap = dynamic_cast<const CapsuleCollider*>(c)) out->direction = cap->direction;
  out->key = keyOf(c, rb);
  out->center = out->key.center;
  out->radius = out->key.radius;
  out->height = out->key.height;
  out->component = c;
  out->body = rb;
  out->transform = t;
  out->bodyTransform = rb ? rb->transform() : nullptr;
  using Kind = ColliderState::Kind;
  // The exact class is wanted, not a dynamic_cast: a class derived from BoxCollider may describe
  // itself differently, so it becomes Other and goes through describe().
  const std::type_info& type = typeid(*c);
  out->kind = type == typeid(BoxCollider)       ? Kind::Box
              : type == typeid(SphereCollider)  ? Kind::Sphere
              : type == typeid(CapsuleCollider) ? Kind::Capsule
              : type == typeid(MeshCollider)    ? Kind::Mesh
                                                : Kind::Other;
  // Taken against the same body the collider was just built on, so the next push sees a change
  // only if something in the chain is written later.
  out->seenStamp = placeStamp(t, rb ? rb->transform() : nullptr);
  return true;
}

void PhysicsSystem::addCollider(Collider* c) {
  if (!c || !usable(c) || colliders_.count(c->instanceId())) return;
  ColliderState st;
  // A failed build leaves the component unlisted, so a later addCollider tries again.
  if (!makeCollider(c, &st)) return;
  const uint64_t id = c->instanceId();
  c->nativeId = st.id.packed();
  colliders_[id] = st;
  colliderWalkStale_ = true;
  // A new world collider knows nothing of earlier IgnoreCollision calls. If the partner is not in
  // the world yet, nothing is done here and the partner's own addCollider applies the pair.
  for (const auto& [a, b] : ignored_) {
    if (a != id && b != id) continue;
    auto other = colliders_.find(a == id ? b : a);
    if (other != colliders_.end()) world_->ignoreCollision(st.id, other->second.id, true);
  }
}

// Undoes the world's side only; the caller erases the map entry and marks the walk stale. A static
// collider goes with its own body, while one on a Rigidbody may already have gone with it, hence
// the isAlive test.
void PhysicsSystem::dropCollider(uint64_t id, ColliderState& st) {
  if (st.ownBody.valid()) {
    world_->destroyBody(st.ownBody);
  } else if (world_->isAlive(st.id)) {
    world_->removeCollider(st.id);
  }
  if (auto* c = findAs<Collider>(id)) c->nativeId = 0;
}

void PhysicsSystem::removeCollider(Collider* c) {
  if (!c) return;
  auto it = colliders_.find(c->instanceId());
  c->nativeId = 0;
  if (it == colliders_.end()) return;
  dropCollider(it->first, it->second);
  colliders_.erase(it);
  colliderWalkStale_ = true;
}

void PhysicsSystem::syncCollider(Collider* c) {
  if (!c) return;
  auto it = colliders_.find(c->instanceId());
  if (it != colliders_.end()) syncCollider(c, it->second);
}

// Covers the trigger flag and layer, which the world can change in place; shape, scale and local
// pose call for a rebuild.
void PhysicsSystem::syncCollider(Collider* c, ColliderState& st) {
  if (c->isTrigger != st.trigger) {
    world_->setTrigger(st.id, c->isTrigger);
    st.trigger = c->isTrigger;
  }
  // Updated even when the world's layer stays the same: going from 40 to 50 is layer 0 both times,
  // but the quick look must see 50 from now on.
  st.objectLayer = c->gameObject()->layer;
  int layer = layerOf(c->gameObject());
  if (layer != st.layer) {
    world_->setColliderLayer(st.id, layer);
    st.layer = layer;
  }
}

// Must run while the entry still exists. The flags spare a search of lists the body is not in;
// bodyWalk_ is not touched, so callers also set bodyWalkStale_.
void PhysicsSystem::unlistBody(BodyState& st) {
  if (st.inWriteList) {
    std::erase(writeList_, &st);
    st.inWriteList = false;
  }
  if (st.asked) {
    std::erase(askedBodies_, &st);
    st.asked = false;
  }
  // The slot is cleared only if it still points here, so an entry another body has since taken
  // over is left alone.
  if (st.id.index < bySlot_.size() && bySlot_[st.id.index] == &st) bySlot_[st.id.index] = nullptr;
}

const std::vector<PhysicsSystem::BodyState*>& PhysicsSystem::bodyWalk() {
  if (bodyWalkStale_) {
    bodyWalk_.clear();
    for (auto& [id, st] : bodies_) bodyWalk_.push_back(&st);
    bodyWalkStale_ = false;
    // The watches point at the same entries, so they have to be made again after the walk is.
    watchesStale_ = true;
  }
  return bodyWalk_;
}

// Holds whole map entries, so whoever walks it has the instance id beside the state. The pointers
// are good until colliders_ loses an entry, which is why erasing one has to set the stale flag.
const std::vector<std::pair<const uint64_t, PhysicsSystem::ColliderState>*>& PhysicsSystem::colliderWalk() {
  if (colliderWalkStale_) {
    colliderWalk_.clear();
    for (auto& entry : colliders_) colliderWalk_.push_back(&entry);
    colliderWalkStale_ = false;
    watchesStale_ = true;
  }
  return colliderWalk_;
}

physics::ColliderId PhysicsSystem::colliderOf(const Collider* c) const {
  if (!c) return {};
  auto it = colliders_.find(c->instanceId());
  return it == colliders_.end() ? physics::ColliderId{} : it->second.id;
}

Rigidbody* PhysicsSystem::attachedBody(const Collider* c) const {
  if (!c) return nullptr;
  auto it = colliders_.find(c->instanceId());
  // For a listed collider this is the body it was built on, null when static, even if the
  // hierarchy has changed since.
  if (it != colliders_.end()) return it->second.body;
  // Not in the world (disabled): the body it would join.
  return c->GetComponentInParent<Rigidbody>();
}

Collider* PhysicsSystem::colliderByUser(uint64_t user) const {
  auto it = colliders_.find(user);
  return it != colliders_.end() ? it->second.component : nullptr;
}

void PhysicsSystem::ignorePair(Collider* a, Collider* b, bool ignore) {
  if (!a || !b || a == b) {
    Log::warning("Physics::IgnoreCollision needs two different colliders; nothing changed");
    return;
  }
  const uint64_t ida = a->instanceId(), idb = b->instanceId();
  // Lower id first, so that (9, 4) and (4, 9) are one entry and either order can undo the other.
  const std::pair<uint64_t, uint64_t> key = ida < idb ? std::pair{ida, idb} : std::pair{idb, ida};
  if (ignore) {
    ignored_.insert(key);
  } else {
    ignored_.erase(key);
  }
  // The pair is remembered even when one of them is not in the world; addCollider applies it once
  // both are.
  physics::ColliderId ia = colliderOf(a), ib = colliderOf(b);
  if (ia.valid() && ib.valid()) world_->ignoreCollision(ia, ib, ignore);
}

// ---- emitters -------------------------------------------------------------------

namespace {

// The product is meant to wrap at 64 bits. Reading bytes as unsigned keeps those above 127 from
// being sign-extended into the upper bits of the hash.
uint64_t fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : s) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return h;
}

// The seed is left out, so it alone does not cause a setDesc. A field added to the description has
// to be added here too, or changing it during play goes unnoticed.
bool sameDesc(const physics::ParticleEmitterDesc& a, const physics::ParticleEmitterDesc& b) {
  return a.rate == b.rate && a.burst == b.burst && a.startSpeed == b.startSpeed && a.lifetime == b.lifetime &&
         a.gravityModifier == b.gravityModifier && a.spreadAngle == b.spreadAngle &&
         a.startSize == b.startSize && a.color == b.color && a.maxParticles == b.maxParticles &&
         a.collide == b.collide && a.collisionMask == b.collisionMask &&
         a.collideWithTriggers == b.collideWithTriggers && a.bounce == b.bounce;
}

// Share of speed a bouncing particle keeps.
constexpr float kParticleBounce = 0.5f;

}  // namespace

physics::ParticleEmitterDesc PhysicsSystem::emitterDesc(const ParticleSystem* ps) const {
  physics::ParticleEmitterDesc d;
  d.rate = ps->rateOverTime;
  d.burst = ps->burstCount;
  d.startSpeed = ps->startSpeed;
  d.lifetime = ps->startLifetime;
  d.gravityModifier = ps->gravityModifier;
  d.spreadAngle = ps->coneAngle;
  d.startSize = ps->startSize;
  d.color = ps->startColor;
  d.maxParticles = ps->maxParticles;
  d.collide = ps->collision;
  d.collisionMask = ps->collidesWith.value;
  d.bounce = ps->bounce ? kParticleBounce : 0.0f;
  d.seed = ps->rng_;
  return d;
}

void PhysicsSystem::addEmitter(ParticleSystem* ps) {
  if (!ps || !usable(ps) || emitters_.count(ps->instanceId())) return;
  // Stable across runs: where the emitter sits in the scene, and how many
  // came before it since the last reset.
  ps->rng_ = fnv1a(ps->gameObject()->path()) ^ (0x9E3779B97F4A7C15ull * ++emittersMade_);
  // Read after rng_ is set, because the description carries it as the seed. The count mixed in
  // sets apart two emitters whose objects share a path.
  const physics::ParticleEmitterDesc desc = emitterDesc(ps);
  if (spareEmitters_.empty()) {
    EmitterState es;
    es.applied = desc;
    es.emitter = std::make_unique<physics::ParticleEmitter>(desc, ps->instanceId());
    es.emitter->setPose(ps->transform()->position(), ps->transform()->rotation());
    emitters_[ps->instanceId()] = std::move(es);
  } else {
    // A node's key may be changed while it is outside the map. Inserting it back allocates
    // nothing, and reset() refits the emitter it already owns.
    auto node = std::move(spareEmitters_.back());
    spareEmitters_.pop_back();
    node.key() = ps->instanceId();
    node.mapped().applied = desc;
    node.mapped().emitter->reset(desc, ps->instanceId());
    node.mapped().emitter->setPose(ps->transform()->position(), ps->transform()->rotation());
    emitters_.insert(std::move(node));
  }
  // The component's copy of the particles has room for the emitter's.
  const size_t room = emitters_[ps->instanceId()].emitter->particles().capacity();
  // The swap puts the component's smaller buffer in the spare's place, and pop_back then frees it.
  if (ps->particles_.capacity() < room && !spareCopies_.empty()) {
    ps->particles_.swap(spareCopies_.back());
    spareCopies_.pop_back();
  }
  ps->particles_.reserve(room);
  // Read before playing_ is cleared: an emitter that was running when the world was rebuilt starts
  // again even without playOnAwake. Play() comes last, when the emitter is listed and posed.
  const bool play = ps->playing_ || ps->playOnAwake;
  ps->playing_ = false;
  ps->cycleTime_ = 0;
  if (play) ps->Play();
}

// Storage is taken only when there is some and the pool has room; otherwise the vector is left
// with the caller. The particles are cleared, which keeps the capacity.
void PhysicsSystem::keepParticleCopy(std::vector<ParticleSource::Particle>&& copy) {
  if (copy.capacity() == 0 || spareCopies_.size() >= kSpareCopies) return;
  copy.clear();
  spareCopies_.push_back(std::move(copy));
}

void PhysicsSystem::removeEmitter(ParticleSystem* ps) {
  if (!ps) return;
  // Extracting an id that is not listed gives an empty node, which tests false, so removing twice
  // is harmless. The emitter keeps its old contents until addEmitter resets it.
  if (auto node = emitters_.extract(ps->instanceId())) spareEmitters_.push_back(std::move(node));
  ps->particles_.clear();
  ps->playing_ = false;
  ps->cycleTime_ = 0;
}

// Setting changes reach the emitter here, on request: the description is built afresh and sent on
// only if it differs from the one last applied. Null means the component has no emitter at the
// moment.
physics::ParticleEmitter* PhysicsSystem::emitterOf(const ParticleSystem* ps) {
  if (!ps) return nullptr;
  auto it = emitters_.find(ps->instanceId());
  if (it == emitters_.end()) return nullptr;
  physics::ParticleEmitterDesc d = emitterDesc(ps);
  if (!sameDesc(d, it->second.applied)) {
    it->second.emitter->setDesc(d);
    it->second.applied = d;
  }
  return it->second.emitter.get();
}

// Unlike its neighbours this takes a non-null component for granted. With no emitter the copy is
// emptied, so old particles are not drawn.
void PhysicsSystem::syncParticles(ParticleSystem* ps) {
  auto it = emitters_.find(ps->instanceId());
  if (it == emitters_.end()) {
    ps->particles_.clear();
    return;
  }
  const auto& src = it->second.emitter->particles();
  // Stays within the room addEmitter reserved unless the emitter has outgrown it, so copying
  // normally allocates nothing.
  ps->particles_.resize(src.size());
  for (size_t i = 0; i < src.size(); ++i) {
    ParticleSystem::Particle& p = ps->particles_[i];
    p.position = src[i].position;
    p.velocity = src[i].velocity;
    p.age = src[i].age;
    p.lifetime = src[i].lifetime;
    p.size = src[i].size;
    p.color = src[i].color;
  }
}

}  // namespace engine
