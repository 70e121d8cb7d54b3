/*
 * Builds and drives the small world the player tests run in. SetUp empties the world, registers
 * the component types, clears state that outlives a test, then makes the floor, baby, canvas,
 * managers and camera inside one batch, wiring them by reference. Tests then feed scripted input
 * and step the world with tick, and TearDown empties it again. The object helpers open their own
 * batch, so that a component wakes with its fields already set. SceneObjectives adds up
 * completions over a series of one-sentence levels.
 */
#include "tests/game/player/player_scene.h"

#include "game/core/PlayerInventory.h"
#include "game/core/Registration.h"

#include <memory>

#include "engine/anim/animation_clip.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "game/player/Registration.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {

namespace {
// Awake and OnEnable wait until every field of the objects made inside is set.
struct Batch {
  Batch() { World::get().beginBatch(); }
  ~Batch() { World::get().endBatch(); }
  // A copy would call endBatch a second time for one beginBatch, so copying is ruled out.
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

std::string fixture(const char* file) {
  return std::string(NH_SOURCE_DIR) + "/tests/fixtures/player/" + file;
}

ClipRef namedClip(const char* name) {
  auto clip = std::make_shared<AnimationClip>();
  clip->name = name;
  return clip;
}
}  // namespace

// Obj_escapedFromGranny is static and outlives the world's reset, so it is cleared here for the
// next test.
void SceneObjectives::create() {
  manager_ = GameObject::Create("Objectives")->AddComponent<game::ObjectiveManager>();
  before_ = 0;
  game::ObjectiveManager::Obj_escapedFromGranny = false;
}

// Swaps in a level with one sentence. The total is saved before the index goes back to 0: with one
// sentence done, before_ becomes 1 and currentObjective 0, so completed() still returns 1. Without
// a manager nothing changes.
void SceneObjectives::set(std::string_view sentence) {
  if (!manager_) return;
  before_ = completed();
  manager_->levels = {game::Level{{std::string(sentence)}, 0}};
  manager_->currentLevel = 0;
  manager_->currentObjective = 0;
  manager_->levelCompleted = false;
}

// Counts from the captured trace, which SetUp clears, so the number covers the current test only.
// Refusals for "not aimed at" are left out, because those never got as far as a try.
int PlayerScene::chestOpenAttempts() {
  int n = 0;
  for (const TraceEvent& e : Trace::captured())
    if (e.type == "chest_opened" || (e.type == "chest_refused" && e.str("reason") != "not aimed at")) ++n;
  return n;
}

int SceneObjectives::completed() const { return manager_ ? before_ + manager_->currentObjective : 0; }

void PlayerScene::SetUp() {
  World::get().reset();
  Log::setQuiet(true);
  registerPhysicsComponents();
  registerAnimComponents();
  registerRenderComponents();
  registerAudioComponents();
  game::registerPlayerComponents();
  static bool dummyRegistered = false;
  if (!dummyRegistered) {
    registry().add<HitDummy>("HitDummy").handler("GetHit", &HitDummy::GetHit);
    registry().add<StepCounter>("StepCounter");
    registry()
        .add<RatMachineDummy>("RatMachine")
        .field("isPlayerNearby", &RatMachineDummy::isPlayerNearby)
        .handler("ReleaseRats", &RatMachineDummy::ReleaseRats);
    dummyRegistered = true;
  }
  Layers::setName(kPlayerLayer, "Player");
  Layers::setName(kPickableLayer, "Pickable");
  Time::timeScale = 1;
  Time::fixedDeltaTime = 0.02f;
  game::registerCoreComponents();
  World::get().addSystem(&InputSystem::instance());
  Input::resetForTests();
  Trace::setCapture(true);
  Trace::clearCaptured();
  // These statics could still refer to the previous test's objects. They are cleared before the
  // new components wake.
  PickAndThrow::instance = nullptr;
  AnimationStyleSwitcher::Instance = nullptr;

  Batch batch;
  // Floor: its top at y = 0, on the default layer (the ground mask).
  makeBox("Floor", {0, -0.5f, 0}, {80, 1, 80}, false);

  player = GameObject::Create("Player");
  player->tag = "Player";
  player->layer = kPlayerLayer;
  // Half the capsule's 1 m height is 0.5, so a centre at 0.52 starts the baby 2 cm above the
  // floor's top at y = 0.
  player->transform()->setPosition({0, 0.52f, 0});
  playerBody = player->AddComponent<Rigidbody>();
  auto* capsule = player->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 1.0f;
  animator = player->AddComponent<Animator>();
  animator->controller = fixture("baby.controller.json");
  GameObject* feet = GameObject::Create("GroundCheck", player->transform());
  // Puts the ground probe at the capsule's bottom, world y 0.02 at the start, which is well inside
  // the 0.15 m groundDistance set below.
  feet->transform()->localPosition = {0, -0.5f, 0};
  GameObject* handObj = GameObject::Create("Hand", player->transform());
  handObj->transform()->localPosition = {0, 0.3f, 0.7f};
  hand = handObj->transform();

  controller = player->AddComponent<AnimalController>();
  controller->walkSpeed = 2;
  controller->runSpeed = 4;
  controller->rotationSpeed = 5;
  controller->jumpForce = 5;
  controller->groundDistance = 0.15f;
  controller->groundCheck = feet->transform();
  // Only layer 0 counts as ground. The floor is on it; the baby (layer 8) and the pickables (layer
  // 9) are not, so a pickable box is no ground to jump from.
  controller->groundMask = LayerMask(1u << 0);

  styles = player->AddComponent<AnimationStyleSwitcher>();
  styles->animator = animator;
  styles->overrideController = std::make_shared<AnimatorOverrideController>();
  styles->crawlIdle1 = namedClip("crawl_idle1");
  styles->crawlWalk = namedClip("crawl_walk");
  styles->crawlRun = namedClip("crawl_run");
  styles->newIdle = namedClip("carry_idle");
  styles->newWalk = namedClip("carry_walk");
  styles->newRun = namedClip("carry_run");

  GameObject* arcObj = GameObject::Create("ThrowArc");
  arcLine = arcObj->AddComponent<LineRenderer>();
  arc = arcObj->AddComponent<TrajectoryRenderer>();

  GameObject* canvas = GameObject::Create("Canvas");
  pickButton = GameObject::Create("PickButtonHighlighter", canvas->transform());
  // Starts hidden, so a test that finds it active knows the picker has shown it.
  pickButton->SetActive(false);
  aimDot = GameObject::Create("AimDot", canvas->transform());

  audio = player->AddComponent<AudioSource>();
  picker = player->AddComponent<PickAndThrow>();
  picker->pickButtonHighlighter = pickButton;
  picker->aimDot = aimDot;
  picker->verticalCurve.keys = {{0, 1}};  // a flat curve: 1 x curveHeightMultiplier 5 = 5 m/s up
  // The baby's own layer is in the mask too, so the picker has to cope with its own body lying
  // between the camera and a prop.
  picker->pickableLayer = LayerMask((1u << kPickableLayer) | (1u << kPlayerLayer));
  picker->hand = hand;
  picker->styleSwitcher = styles;
  picker->thirdPersonScript = controller;
  picker->trajectoryRenderer = arc;
  picker->audioSource = audio;
  stepCounter = player->AddComponent<StepCounter>();

  objectives.create();
  hub = GameObject::Create("GameManager")->AddComponent<game::GameManager>();
  hub->pickThrowManager = picker;
  GameObject::Create("Inventory")->AddComponent<game::PlayerInventory>();

  camera = GameObject::Create("Main Camera");
  camera->tag = "MainCamera";
  camera->AddComponent<Camera>();
  orbit = camera->AddComponent<TouchOrbitCamera>();
  orbit->target = player->transform();
}

// The time scale, the input script and the trace capture are global. They are put back here so
// that a test which changed them does not affect the next.
void PlayerScene::TearDown() {
  Time::timeScale = 1;
  Input::resetForTests();
  Trace::setCapture(false);
  World::get().reset();
}

// A frame is shorter than the 0.02 s fixed step: 6 frames cover the time of 5 steps. A test that
// depends on physics having run should count steps with StepCounter.
void PlayerScene::tick(int frames) {
  for (int i = 0; i < frames; ++i) World::get().tick(kFrame);
}

// An unknown axis name fails the test but only returns from this helper; the test body runs on.
// The same holds for an unknown button in press.
void PlayerScene::setAxis(const char* name, float value) {
  InputAxis axis;
  ASSERT_TRUE(axisFromName(name, &axis)) << name;
  InputSystem::instance().script().setAxis(axis, value);
}
void PlayerScene::press(const char* button) {
  InputButton b;
  ASSERT_TRUE(buttonFromName(button, &b)) << button;
  InputSystem::instance().script().pressButton(b);
}
void PlayerScene::holdKeyShift(bool held) {
  InputSystem::instance().script().holdKey(KeyCode::LeftShift, held);
}

// A box that is not dynamic gets a collider and no Rigidbody, and its mass argument is then
// ignored.
GameObject* PlayerScene::makeBox(const std::string& name, Vec3 position, Vec3 size, bool dynamic,
                                 float mass) {
  Batch batch;
  GameObject* go = GameObject::Create(name);
  go->transform()->setPosition(position);
  if (dynamic) {
    auto* body = go->AddComponent<Rigidbody>();
    body->mass = mass;
  }
  go->AddComponent<BoxCollider>()->size = size;
  return go;
}

GameObject* PlayerScene::makePickable(const std::string& name, Vec3 position, float size, int layer) {
  // makeBox opens a batch of its own inside this one. The outer batch keeps the box from waking
  // before its tag, layer and impact source are set.
  Batch batch;
  GameObject* go = makeBox(name, position, {size, size, size}, true);
  go->tag = "Pickable";
  go->layer = layer;
  go->AddComponent<Outline>()->setEnabled(false);
  // Heard through the baby's source, as the scene hands it to every prop.
  go->AddComponent<ThrowableObject>()->impactSource = audio;
  return go;
}

// Pieces are 0.1 m cubes spaced 0.1 m apart along x, so three of them stand at 0, 0.1 and 0.2 with
// their faces touching. A count of 0 gives a bare root.
GameObject* PlayerScene::makeBrokenTemplate(int pieces) {
  GameObject* root = World::get().createTemplate("BrokenFlower");
  for (int i = 0; i < pieces; ++i) {
    GameObject* piece = World::get().createTemplate("Piece" + std::to_string(i));
    piece->transform()->SetParent(root->transform(), false);
    piece->transform()->localPosition = {0.1f * static_cast<float>(i), 0.1f, 0};
    piece->AddComponent<Rigidbody>();
    piece->AddComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.1f};
  }
  return root;
}

void PlayerScene::placeCamera(Vec3 eye, Vec3 forward) {
  // Left enabled, the orbit camera would move the view back on the next frame. It stays off for
  // the rest of the test.
  orbit->setEnabled(false);
  camera->transform()->setPosition(eye);
  camera->transform()->setRotation(Quat::lookRotation(forward, Vec3::up()));
}

}  // namespace player_test
