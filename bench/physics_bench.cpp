// What the engine's physics layer costs on top of Bullet, in a house-sized
// world: the house's static boxes, 40 small boxes and balls (0.1..0.3 m)
// resting on the floor and furniture or tumbling, and the player's capsule
// walking a circle through the loose things with Rigidbody::MovePosition.
//
// The same bodies are built twice, from bench_house's one list:
//   engine - GameObjects with colliders and Rigidbodies, stepped by
//            World::get().tick(0.02) (exactly one fixed step of 0.02 s);
//   bullet - a bare btDiscreteDynamicsWorld with the same shapes, masses,
//            gravity, sleep thresholds, CCD and broadphase settings, stepped
//            by stepSimulation(0.02, 0, 0.02), the player moved by
//            setLinearVelocity before each step.
// Both settle kSettleSteps steps off the clock before timing.
//
// Cases:
//   BM_EngineStep / BM_BulletStep - one step per iteration, each world alone;
//   BM_Interleaved                - one step of each per iteration, timed
//                                   apart, so both see the same machine load:
//                                   counters engine_us, bullet_us and ratio.
// The last line printed is "engine/bullet ratio: X", from the two cases run
// alone (the aim is at most 1.25). The interleaved ratio comes out lower:
// the engine's step leaves Bullet's data out of the caches, which doubles
// the bare step's time there, so part of the engine's cost lands on Bullet.

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_house.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/components.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/sleep_settings.h"

using namespace engine;

namespace {

constexpr float kStep = 0.02f;      // seconds, the fixed step
constexpr int kSettleSteps = 150;   // 3 s: the dropped things land and the walk gets going
const Vec3 kGravity{0, -9.81f, 0};  // the engine's default, m/s²
// The engine's body defaults (engine/physics/physics_bodies.cpp, Rigidbody);
// its sleep settings come from engine/physics/sleep_settings.h.
constexpr float kAngularDrag = 0.05f;  // 1/s

// Per-step seconds of the last run of each case (Google Benchmark calls a
// case again with more iterations until the timing settles; the last wins).
double gEngineStep = 0, gBulletStep = 0, gInterleavedRatio = 0;

double secondsSince(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// --- the engine's world ---------------------------------------------------

class PlayerWalk : public Behaviour {
 public:
  Rigidbody* body = nullptr;
  int step = 0;
  void FixedUpdate() override {
    const Vec3 v = bench::playerVelocity(step++, kStep);
    body->MovePosition(body->position() + v * kStep);
  }
};

struct EngineHouse {
  Rigidbody* player = nullptr;
  std::vector<Rigidbody*> bodies;  // the props and the player

  EngineHouse() {
    Log::setQuiet(true);
    registerPhysicsComponents();
    World::get().reset();
    PhysicsSystem::reset();
    Time::fixedDeltaTime = kStep;
    bench::spawnHouseStatics();
    int i = 0;
    for (const bench::HouseProp& p : bench::houseProps()) {
      GameObject* go = GameObject::Create("Prop" + std::to_string(i++));
      go->SetActive(false);
      go->transform()->setPosition(p.center);
      go->transform()->setRotation(Quat::euler(p.euler));
      if (p.sphere) {
        go->AddComponent<SphereCollider>()->radius = p.size * 0.5f;
      } else {
        go->AddComponent<BoxCollider>()->size = {p.size, p.size, p.size};
      }
      bodies.push_back(go->AddComponent<Rigidbody>());
      bodies.back()->mass = p.mass;
      go->SetActive(true);
    }
    GameObject* go = GameObject::Create("Player");
    go->SetActive(false);
    go->transform()->setPosition(bench::playerStart());
    auto* capsule = go->AddComponent<CapsuleCollider>();
    capsule->radius = bench::kPlayerRadius;
    capsule->height = bench::kPlayerHeight;
    player = go->AddComponent<Rigidbody>();
    player->mass = bench::kPlayerMass;
    player->freezeRotation = true;
    bodies.push_back(player);
    go->AddComponent<PlayerWalk>()->body = player;
    go->SetActive(true);
    for (int s = 0; s < kSettleSteps; ++s) step();
  }
  ~EngineHouse() {
    World::get().reset();
    PhysicsSystem::reset();
  }
  static void step() { World::get().tick(kStep); }
};

// --- the same bodies on bare Bullet -----------------------------------------

btVector3 bt(Vec3 v) { return {v.x, v.y, v.z}; }
btQuaternion bt(Quat q) { return {q.x, q.y, q.z, q.w}; }

struct BulletHouse {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btDefaultMotionState>> motions;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  btRigidBody* player = nullptr;
  int walkStep = 0;

  BulletHouse() {
    world.setGravity(bt(kGravity));
    gDeactivationTime = physics::kSleepAfter;  // Bullet's is a global
    // As the engine's world: static boxes never move, so only active bodies
    // get their bounds refreshed.
    world.setForceUpdateAllAabbs(false);
    for (const bench::HouseBox& b : bench::houseBoxes()) {
      shapes.push_back(std::make_unique<btBoxShape>(bt(b.size * 0.5f)));
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shapes.back().get());
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      o->forceActivationState(ISLAND_SLEEPING);
      o->setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(b.center)));
      world.addCollisionObject(o.get());
      statics.push_back(std::move(o));
    }
    for (const bench::HouseProp& p : bench::houseProps()) {
      if (p.sphere) {
        shapes.push_back(std::make_unique<btSphereShape>(p.size * 0.5f));
      } else {
        shapes.push_back(std::make_unique<btBoxShape>(btVector3(p.size, p.size, p.size) * 0.5f));
      }
      addBody(shapes.back().get(), p.mass, p.center, Quat::euler(p.euler), false);
    }
    const float straight = bench::kPlayerHeight - 2.0f * bench::kPlayerRadius;
    shapes.push_back(std::make_unique<btCapsuleShape>(bench::kPlayerRadius, straight));
    player = addBody(shapes.back().get(), bench::kPlayerMass, bench::playerStart(), Quat::identity(), true);
    for (int s = 0; s < kSettleSteps; ++s) step();
  }
  ~BulletHouse() {
    auto& objects = world.getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) world.removeCollisionObject(objects[i]);
  }

  btRigidBody* addBody(btCollisionShape* shape, float mass, Vec3 at, Quat rotation, bool freezeRotation) {
    btVector3 inertia(0, 0, 0);
    shape->calculateLocalInertia(mass, inertia);
    motions.push_back(std::make_unique<btDefaultMotionState>(btTransform(bt(rotation), bt(at))));
    btRigidBody::btRigidBodyConstructionInfo info(mass, motions.back().get(), shape, inertia);
    info.m_linearDamping = 0;
    info.m_angularDamping = kAngularDrag;  // Bullet's form of the engine's default angular drag
    info.m_linearSleepingThreshold = physics::kSleepLinear;
    info.m_angularSleepingThreshold = physics::kSleepAngular;
    info.m_rollingFriction = physics::kRollingFriction;
    info.m_spinningFriction = physics::kSpinningFriction;
    auto body = std::make_unique<btRigidBody>(info);
    if (freezeRotation) body->setAngularFactor(0);
    // The engine's automatic CCD: sweep once a step moves a body by more
    // than its smallest half size.
    btVector3 mn, mx;
    shape->getAabb(btTransform::getIdentity(), mn, mx);
    const btVector3 half = (mx - mn) * 0.5f;
    const float smallest = std::min({half.x(), half.y(), half.z()});
    body->setCcdMotionThreshold(smallest);
    body->setCcdSweptSphereRadius(smallest * 0.9f);
    // The engine's rolling arms: whole on rounds, a share of a thin flat body's size.
    const int type = shape->getShapeType();
    if (type != SPHERE_SHAPE_PROXYTYPE && type != CAPSULE_SHAPE_PROXYTYPE) {
      body->setRollingFriction(physics::rollingArm(physics::kRollingFriction, smallest));
      body->setSpinningFriction(physics::rollingArm(physics::kSpinningFriction, smallest));
    }
    world.addRigidBody(body.get());
    bodies.push_back(std::move(body));
    return bodies.back().get();
  }

  void step() {
    const Vec3 v = bench::playerVelocity(walkStep++, kStep);
    const btVector3 now = player->getLinearVelocity();
    player->setLinearVelocity({v.x, now.y(), v.z});
    player->activate(true);
    world.stepSimulation(kStep, 0, kStep);
  }
};

// Off the clock: how many bodies are awake, so the two worlds can be seen
// to be doing the same work.
int awakeEngine(const EngineHouse& h) {
  int n = 0;
  for (const Rigidbody* rb : h.bodies) n += !rb->IsSleeping();
  return n;
}
int awakeBullet(const BulletHouse& h) {
  int n = 0;
  for (const auto& b : h.bodies) n += b->isActive();
  return n;
}

void BM_EngineStep(benchmark::State& state) {
  EngineHouse house;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) EngineHouse::step();
  gEngineStep = secondsSince(t0) / static_cast<double>(state.iterations());
  state.counters["awake"] = awakeEngine(house);
  state.counters["statics"] = static_cast<double>(bench::houseBoxes().size());
}
BENCHMARK(BM_EngineStep)->Unit(benchmark::kMicrosecond);

void BM_BulletStep(benchmark::State& state) {
  BulletHouse house;
  const auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) house.step();
  gBulletStep = secondsSince(t0) / static_cast<double>(state.iterations());
  state.counters["awake"] = awakeBullet(house);
  state.counters["statics"] = static_cast<double>(bench::houseBoxes().size());
}
BENCHMARK(BM_BulletStep)->Unit(benchmark::kMicrosecond);

void BM_Interleaved(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  EngineHouse engineHouse;
  BulletHouse bulletHouse;
  double engineSeconds = 0, bulletSeconds = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    EngineHouse::step();
    const auto t1 = Clock::now();
    bulletHouse.step();
    const auto t2 = Clock::now();
    engineSeconds += std::chrono::duration<double>(t1 - t0).count();
    bulletSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engineSeconds / n * 1e6;
  state.counters["bullet_us"] = bulletSeconds / n * 1e6;
  gInterleavedRatio = bulletSeconds > 0 ? engineSeconds / bulletSeconds : 0;
  state.counters["ratio"] = gInterleavedRatio;
  state.counters["awake_engine"] = awakeEngine(engineHouse);
  state.counters["awake_bullet"] = awakeBullet(bulletHouse);
}
BENCHMARK(BM_Interleaved)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gInterleavedRatio > 0) std::printf("engine/bullet ratio, interleaved: %.3f\n", gInterleavedRatio);
  if (gEngineStep > 0 && gBulletStep > 0) {
    std::printf("engine step %.2f us, bullet step %.2f us\n", gEngineStep * 1e6, gBulletStep * 1e6);
    std::printf("engine/bullet ratio: %.3f\n", gEngineStep / gBulletStep);
  }
  return 0;
}
