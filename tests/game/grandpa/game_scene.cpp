/*
 * Builds the scene the GrandPa tests play in and collects pointers to its parts. `loadScene`
 * enters `buildScene` in the build table and loads it, which makes the house, waypoints, HUD,
 * GrandPa, baby and hub in one batch. `loadGameScene` tries the scene file first and falls back on
 * the scene made in code when the file can't be used. `registerEverything` comes before either,
 * since it sets the asset root and registers the component types. `SceneParts::find` runs after a
 * load and must be run again after the next one, because its pointers belong to the loaded
 * objects.
 */
#include "tests/game/grandpa/game_scene.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/audio_source.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/ui/canvas.h"
#include "engine/ui/register_ui.h"
#include "game/core/Registration.h"
#include "game/grandpa/Registration.h"
#include "game/menus/Registration.h"
#include "game/player/AnimalController.h"
#include "game/player/AnimationStyleSwitcher.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Registration.h"
#include "game/player/ThrowableObject.h"
#include "game/player/TouchOrbitCamera.h"
#include "game/player/TrajectoryRenderer.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace grandpa_test {

namespace {
// Awake and OnEnable wait until every field of the objects made inside is set.
struct Batch {
  Batch() { World::get().beginBatch(); }
  // Ending the batch in the destructor keeps begin and end paired on whatever path leaves the
  // scope.
  ~Batch() { World::get().endBatch(); }
  // A copy would end the same batch a second time.
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// The environment variable wins over the path compiled in, so a built test can be pointed at
// another source tree. With neither, the working directory is used.
std::string sourceDir() {
  if (const char* s = std::getenv("NH_SOURCE_DIR")) return s;
#ifdef NH_SOURCE_DIR
  return NH_SOURCE_DIR;
#else
  return ".";
#endif
}

// An unknown name falls back to layer 0, so that masks such as `1u << layer("Pickable")` never
// shift by a negative number. The cost is that unknown layers all merge into layer 0.
int layer(const char* name) {
  int l = Layers::nameToLayer(name);
  return l < 0 ? 0 : l;
}

// `local` is relative to the parent, unlike the world positions given to `setPosition` elsewhere.
GameObject* child(const std::string& name, Transform* parent, Vec3 local = {}) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->localPosition = local;
  return go;
}

// The parts GrandPa's clips move, so that every track finds its part.
void grandpaRig(GameObject* g, Transform* holdPoint, RigWeight** left, RigWeight** right) {
  Transform* root = g->transform();
  child("Body", root, {0, 1.0f, 0});
  child("Head", root, {0, 1.65f, 0});
  // One pass per side, with x = -0.3 on the left and 0.3 on the right. Each pass fills just one of
  // the two output pointers, so both are set only after the loop.
  for (const char* side : {"L", "R"}) {
    float x = side[0] == 'L' ? -0.3f : 0.3f;
    GameObject* arm = child(std::string("Arm") + side, root, {x, 1.4f, 0});
    // The hand hangs from the arm beside the elbow, as in the character's own rig.
    child(std::string("Elbow") + side, arm->transform(), {0, -0.3f, 0});
    GameObject* hand = child(std::string("Hand") + side, arm->transform(), {0, -0.6f, 0});
    // Only the right hand carries the cane.
    if (side[0] == 'R') child("Cane", hand->transform(), {0, -0.2f, 0.1f});
    auto* rig = hand->AddComponent<RigWeight>();
    rig->target = holdPoint;
    (side[0] == 'L' ? *left : *right) = rig;
    // Half the arm's offset puts the legs at x = -0.15 and 0.15, under the body.
    GameObject* leg = child(std::string("Leg") + side, root, {x * 0.5f, 0.9f, 0});
    child(std::string("Knee") + side, leg->transform(), {0, -0.45f, 0});
  }
}

// `broken` may be null, and the object then simply has no broken version set. The outline is added
// switched off.
GameObject* pickable(const std::string& name, Vec3 at, float size, GameObject* broken) {
  GameObject* go = GameObject::Create(name);
  go->tag = "Pickable";
  go->layer = layer("Pickable");
  go->transform()->setPosition(at);
  go->AddComponent<Rigidbody>()->mass = 0.5f;
  go->AddComponent<BoxCollider>()->size = {size, size, size};
  go->AddComponent<MeshRenderer>();
  go->AddComponent<Outline>()->setEnabled(false);
  auto* t = go->AddComponent<ThrowableObject>();
  t->brokenVersion = broken;
  t->audioClip = loadClip("thud");
  return go;
}

// The pieces are 0.08 m cubes set 0.08 m apart, so they touch without overlapping: four of them
// start at x = 0, 0.08, 0.16 and 0.24. Overlapping bodies would push each other apart as soon as
// they were spawned.
GameObject* brokenTemplate(const std::string& name, int pieces) {
  GameObject* root = World::get().createTemplate(name);
  for (int i = 0; i < pieces; ++i) {
    GameObject* piece = World::get().createTemplate(name + "Piece" + std::to_string(i));
    piece->transform()->SetParent(root->transform(), false);
    piece->transform()->localPosition = {0.08f * static_cast<float>(i), 0.05f, 0};
    piece->AddComponent<Rigidbody>()->mass = 0.1f;
    piece->AddComponent<BoxCollider>()->size = {0.08f, 0.08f, 0.08f};
  }
  return root;
}

// The crawling baby, its camera and the room of throwables.
Transform* buildPlayer(const SceneOptions& o, GameObject* controls, GameObject* grandpa,
                       Camera** playCamera) {
  // GrandPa's behaviour must already be on `grandpa` when this runs, because the picker looks it
  // up further down and would otherwise hold null.
  GameObject* player = GameObject::Create("Player");
  player->tag = "Player";
  player->layer = layer("Player");
  // The capsule is 1 m high, so 0.5 m brings its bottom to the floor and the extra 0.02 m keeps it
  // from starting inside.
  player->transform()->setPosition(o.babyStart + Vec3(0, 0.52f, 0));
  auto* body = player->AddComponent<Rigidbody>();
  body->mass = 10;
  body->freezeRotation = true;
  auto* capsule = player->AddComponent<CapsuleCollider>();
  capsule->radius = 0.3f;
  capsule->height = 1.0f;
  auto* anim = player->AddComponent<Animator>();
  anim->controller = "anim/baby/baby.controller.json";
  // The feet start at y = 0.02, within the controller's ground distance of 0.15, so the baby
  // counts as grounded from the start.
  GameObject* feet = child("GroundCheck", player->transform(), {0, -0.5f, 0});
  GameObject* hand = child("Hand", player->transform(), {0, 0.3f, 0.7f});
  child("HeadTop", player->transform(), {0, 0.6f, 0});

  auto* controller = player->AddComponent<AnimalController>();
  controller->walkSpeed = 1.6f;
  controller->runSpeed = 3.4f;
  controller->rotationSpeed = 9;
  controller->jumpForce = 32;
  controller->groundDistance = 0.15f;
  controller->groundCheck = feet->transform();
  // Layer 0 and the pickables both count as ground, so the baby can also stand on a prop and jump
  // from it.
  controller->groundMask = LayerMask((1u << 0) | (1u << layer("Pickable")));

  auto* styles = player->AddComponent<AnimationStyleSwitcher>();
  styles->animator = anim;
  styles->overrideController = std::make_shared<AnimatorOverrideController>();
  player->AddComponent<LineRenderer>();
  auto* arc = player->AddComponent<TrajectoryRenderer>();
  auto* audio = player->AddComponent<AudioSource>();

  GameObject* pickButton = child("PickButton", controls->transform());
  pickButton->SetActive(false);
  GameObject* aimDot = child("AimDot", controls->transform());

  auto* picker = player->AddComponent<PickAndThrow>();
  picker->grandPa = grandpa->GetComponent<game::GrandPa>();
  picker->pickButtonHighlighter = pickButton;
  picker->aimDot = aimDot;
  picker->verticalCurve.keys = {{0, 0.2f}, {1, 0.2f}};
  picker->pickableLayer = LayerMask(1u << layer("Pickable"));
  picker->hand = hand->transform();
  // Found by name, so the "HeadTop" child has to be made before this line.
  picker->headphonePos = player->transform()->Find("HeadTop");
  picker->styleSwitcher = styles;
  picker->thirdPersonScript = controller;
  picker->trajectoryRenderer = arc;
  picker->audioSource = audio;

  GameObject* camera = GameObject::Create("MainCamera");
  camera->tag = "MainCamera";
  camera->transform()->setPosition(o.babyStart + Vec3(0, 1.5f, -2.5f));
  *playCamera = camera->AddComponent<Camera>();
  auto* orbit = camera->AddComponent<TouchOrbitCamera>();
  orbit->target = player->transform();

  // One template serves all the breakable props.
  GameObject* vase = brokenTemplate("VaseBroken", 4);
  GameObject* props = GameObject::Create("Props");
  int n = 0;
  for (int ix = 0; ix < 4; ++ix)
    for (int iz = 0; iz < 3; ++iz) {
      // A grid of four by three with x from -12 to -7.5 and z from -6 to -3. The props are 0.4 m
      // cubes, so y = 0.21 leaves them 0.01 m above the floor.
      Vec3 at{-12.0f + 1.5f * ix, 0.21f, -6.0f + 1.5f * iz};
      // The inner loop has three steps, so `n % 3 == 0` picks its first: props 0, 3, 6 and 9, the
      // row at z = -6, get the broken version and the others get null.
      GameObject* p = pickable("Prop" + std::to_string(n), at, 0.4f, (n % 3 == 0) ? vase : nullptr);
      // Keeps the world position that was just set.
      p->transform()->SetParent(props->transform(), true);
      ++n;
    }
  return player->transform();
}
}  // namespace

void registerEverything() {
  // The static flag lets each test call this freely: the engine's registrations run on every call,
  // the game's only on the first in the process.
  static bool gameTypes = false;
  data::installSceneLoader();
  data::setAssetRoot(sourceDir() + "/assets");
  registerPhysicsComponents();
  registerNavComponents();
  registerAnimComponents();
  registerRenderComponents();
  registerAudioComponents();
  registerUiComponents();
  if (!gameTypes) {
    game::registerCoreComponents();
    game::registerCoreComponents();
    game::registerPlayerComponents();
    game::registerGrandpaComponents();
    game::registerMenusComponents();
    gameTypes = true;
  }
}

// The rooms are in the order of `kRoomNames` in `buildScene`, which pairs them by index, so a room
// moved here must move there too. Each stop holds a position and the yaw he should face.
const std::vector<std::vector<Waypoint>>& roomWaypoints() {
  // Short rooms around the middle of the floor, so a test sees many routes in
  // little game time. The first TV-lawn point is the seat.
  static const std::vector<std::vector<Waypoint>> rooms = {
      {{{-3, 0, 3}, 0}, {{-5, 0, 4.5f}, -90}, {{-2.5f, 0, 5.5f}, 180}},
      {{{3, 0, 3}, 90}, {{5, 0, 4.5f}, 0}, {{3, 0, 5.5f}, -90}},
      {{{-3, 0, -3}, 180}, {{-5, 0, -4.5f}, 90}},
      {{{3, 0, -3}, 0}, {{5, 0, -4.5f}, 180}},
  };
  return rooms;
}

// Takes two opposite corners and turns them into a centre and a size. The partition, from (10, 0,
// -3) to (10.2, 2.5, 3), gets its centre at (10.1, 1.25, 0) and the size (0.2, 2.5, 6).
BoxCollider* makeWall(const std::string& name, Vec3 min, Vec3 max, Transform* parent) {
  GameObject* go = GameObject::Create(name, parent);
  go->transform()->setPosition((min + max) * 0.5f);
  auto* box = go->AddComponent<BoxCollider>();
  box->size = max - min;
  return box;
}

// The order matters: the HUD comes before GrandPa, who points at its parts, and GrandPa comes
// before the player, whose picker looks up his behaviour.
void buildScene(const SceneOptions& o) {
  // Lives until the function returns, so nothing wakes before the hub at the very end is wired up.
  Batch batch;
  // The house: its floor top at y = 0, a wall round it, one partition east
  // of the rooms (the throw tests bounce things off it).
  GameObject* house = GameObject::Create("House");
  Transform* h = house->transform();
  makeWall("Floor", {-15, -0.2f, -10}, {15, 0, 10}, h);
  makeWall("WallNorth", {-15, 0, 10}, {15, 2.5f, 10.2f}, h);
  makeWall("WallSouth", {-15, 0, -10.2f}, {15, 2.5f, -10}, h);
  makeWall("WallWest", {-15.2f, 0, -10}, {-15, 2.5f, 10}, h);
  makeWall("WallEast", {15, 0, -10}, {15.2f, 2.5f, 10}, h);
  makeWall("Partition", {10, 0, -3}, {10.2f, 2.5f, 3}, h);

  // Waypoints: a scene point per stop, facing the way he should stand there.
  static const char* kRoomNames[] = {"Kitchen", "TVLawn", "BedRoom", "LaundryRoom"};
  GameObject* wpRoot = GameObject::Create("Waypoints");
  std::vector<std::vector<Ref<Transform>>> routes(4);
  for (size_t r = 0; r < 4; ++r) {
    GameObject* room = child(kRoomNames[r], wpRoot->transform());
    // The room object is made in any case, only its route stays empty. `laundryEmpty` does this to
    // the fourth room alone, `routes` set to false to all four.
    if (!o.routes || (o.laundryEmpty && r == 3)) continue;
    const auto& pts = roomWaypoints()[r];
    for (size_t i = 0; i < pts.size(); ++i) {
      GameObject* wp = child("WP" + std::to_string(i), room->transform());
      wp->transform()->setPosition(pts[i].position);
      wp->transform()->setEulerAngles({0, pts[i].yaw, 0});
      routes[r].push_back(wp->transform());
    }
  }

  // The HUD: the player's controls, the proximity bar with its fill, the fail panel.
  GameObject* canvas = GameObject::Create("Canvas");
  canvas->layer = layer("UI");
  canvas->AddComponent<Canvas>();
  GameObject* controls = child("PlayerControls", canvas->transform());
  GameObject* barObj = child("ProximityBar", canvas->transform());
  auto* bar = barObj->AddComponent<Slider>();
  GameObject* fill = child("Fill", barObj->transform());
  fill->AddComponent<Image>()->color = Color(0, 1, 0, 1);
  bar->fillRect = fill;
  // The bar starts hidden. The chase tests expect it to be shown during a chase and hidden again
  // when he gives up.
  barObj->SetActive(false);
  GameObject* failPanel = child("FailPanel", canvas->transform());
  failPanel->AddComponent<Panel>();
  failPanel->SetActive(false);
  GameObject* loading = child("LoadingPanel", canvas->transform());
  loading->SetActive(false);
  GameObject* pausePanel = child("PausePanel", canvas->transform());
  pausePanel->SetActive(false);
  GameObject* damage = child("DamagePNG", canvas->transform());
  damage->AddComponent<Image>();
  damage->SetActive(false);
  GameObject* fade = child("FadeInImage", canvas->transform());
  fade->AddComponent<Image>();
  fade->SetActive(false);

  // GrandPa.
  GameObject* g = GameObject::Create("GrandPa");
  g->tag = "GrandPa";
  g->layer = layer("GrandPa");
  g->transform()->setPosition(o.grandpaStart);
  auto* body = g->AddComponent<Rigidbody>();
  // Kinematic and without gravity, so that the physics step doesn't push or drop him while the
  // agent moves him.
  body->isKinematic = true;
  body->useGravity = false;
  auto* capsule = g->AddComponent<CapsuleCollider>();
  capsule->radius = 0.35f;
  capsule->height = 1.8f;
  // Half of the 1.8 m height, which puts the capsule's bottom at his origin, on the floor.
  capsule->center = {0, 0.9f, 0};
  auto* agent = g->AddComponent<NavMeshAgent>();
  // His walking pace. The chase tests expect 2 once he runs, so the behaviour changes this value
  // itself.
  agent->speed = 0.8f;
  agent->acceleration = 6;
  agent->angularSpeed = 240;
  auto* anim = g->AddComponent<Animator>();
  anim->controller = "anim/grandpa/grandpa.controller.json";
  auto* voice = g->AddComponent<AudioSource>();
  GameObject* holdPoint = child("BabyHoldPoint", g->transform(), {0, 1.1f, 0.45f});
  GameObject* dummy = child("DummyBaby", holdPoint->transform());
  // Hidden until the catch puts the baby in his hands.
  dummy->SetActive(false);
  RigWeight* left = nullptr;
  RigWeight* right = nullptr;
  grandpaRig(g, holdPoint->transform(), &left, &right);
  GameObject* gpCamObj = child("GrandpaCamera", g->transform(), {0, 1.6f, 1.6f});
  // The camera hangs 1.6 m in front of him, so a yaw of 180 turns it back to face him, with a
  // pitch of 10.
  gpCamObj->transform()->setLocalEulerAngles({10, 180, 0});
  auto* gpCam = gpCamObj->AddComponent<Camera>();
  gpCam->setEnabled(false);
  auto* camAnim = gpCamObj->AddComponent<Animator>();
  camAnim->controller = "anim/camera/catch_camera.controller.json";
  // Both the camera and its animator start off, because a catch turns them on at different
  // moments: the view at once, the movement 2.5 s later.
  camAnim->setEnabled(false);
  GameObject* bang = child("Bang", g->transform(), {0, 1.9f, 0.3f});
  auto* bangFx = bang->AddComponent<ParticleSystem>();
  // A single burst of 30 particles: no loop, no steady stream and no collisions.
  bangFx->looping = false;
  bangFx->burstCount = 30;
  bangFx->rateOverTime = 0;
  bangFx->collision = false;
  bang->SetActive(false);

  auto* gp = g->AddComponent<game::GrandPa>();
  gp->agent = agent;
  gp->animator = anim;
  gp->rightHandRig = right;
  gp->leftHandRig = left;
  gp->dummyBaby = dummy;
  gp->grandpaCamera = gpCam;
  gp->damagePNG = damage;
  gp->fadeInImage = fade;
  gp->pariticleBang = bang;
  gp->PlayerControls = controls;
  gp->chaseFillSlider = bar;
  // The indices follow `kRoomNames`: 0 kitchen, 1 TV lawn, 2 bedroom, 3 laundry room.
  gp->KitchenWaypoints = routes[0];
  gp->TVLawnWaypoints = routes[1];
  gp->BedRoomWaypoints = routes[2];
  gp->LaundryRoomWaypoints = routes[3];
  gp->audioSource = voice;
  gp->angry = loadClip("angry");
  gp->hit = loadClip("grunt");
  gp->babyLaugh = loadClip("pop");

  // The baby: the whole player, or a bare point the tests move, and the play camera.
  if (o.fullGame) {
    Camera* playCamera = nullptr;
    gp->baby = buildPlayer(o, controls, g, &playCamera);
    gp->babyCamera = playCamera;
  } else {
    // The bare baby is only a transform without body or collider, so it stays exactly where a test
    // puts it.
    GameObject* baby = GameObject::Create("Baby");
    baby->transform()->setPosition(o.babyStart);
    gp->baby = baby->transform();
    GameObject* camera = GameObject::Create("MainCamera");
    camera->tag = "MainCamera";
    camera->transform()->setPosition({0, 8, -12});
    gp->babyCamera = camera->AddComponent<Camera>();
  }

  // The hub.
  GameObject* hub = GameObject::Create("GameManager");
  auto* objectives = hub->AddComponent<game::ObjectiveManager>();
  // One level with three objectives. The throw objective is at index 0, so a stored index of 1
  // makes another one current, which the escape tests rely on.
  objectives->levels = {game::Level{
      {kThrowObjective, "Break any one Flower.", "Pick up the football and throw it in the net."}, 0}};
  auto* gm = hub->AddComponent<game::GameManager>();
  gm->FailPanel = failPanel;
  gm->LoadingPanel = loading;
  gm->PausePanel = pausePanel;
  gm->GamePlayButtons = controls;
  gm->audioSource = hub->AddComponent<AudioSource>();
}

bool loadScene(const SceneOptions& options, std::string* error) {
  // The options are captured by value because the build table keeps the builder after this call
  // returns, when the caller's object may be gone.
  SceneManager::setBuildTable({BuildEntry{kGameSceneIndex, "Game", "", [options] { buildScene(options); }}});
  return SceneManager::loadNow(kGameSceneIndex, error);
}

bool loadGameScene(std::string* which, std::string* error) {
  const std::string file = "scenes/game.json";
  std::ifstream in(data::assetRoot() + "/" + file);
  std::stringstream text;
  text << in.rdbuf();
  // The generated house names GrandPa's behaviour; the early placeholder does not.
  if (text.str().find("\"type\": \"GrandPa\"") != std::string::npos) {
    SceneManager::setBuildTable({BuildEntry{kGameSceneIndex, "Game", file, {}}});
    std::string why;
    if (SceneManager::loadNow(kGameSceneIndex, &why)) {
      // Used only to check that the scene is playable. The caller runs `find` on its own parts
      // afterwards.
      SceneParts parts;
      std::string missing;
      if (parts.find(&missing)) {
        *which = "file " + file;
        return true;
      }
      // Replaces the loader's message, which stays empty or unused when the load worked but a
      // required part was not found.
      why = "it has no playable GrandPa (" + missing + ")";
    }
    *which = "stand-in (" + file + " was refused: " + why + ")";
    World::get().reset();
  } else {
    *which = "stand-in (" + file + " holds no house yet)";
  }
  SceneOptions o;
  o.fullGame = true;
  o.grandpaStart = {0, 0, 0};
  // About 15.3 m from GrandPa at the centre, so between his catch and give-up limits, and a little
  // over 2 m from the nearest prop.
  o.babyStart = {-13, 0, -8};
  return loadScene(o, error);
}

// Fills the fields from what GrandPa and the hub point to, then reports the first required part
// that is null. The other parts, such as the cameras, the hands, `barFill` and `objectives`, may
// be null even when this returns true. `missing` may be null if the caller doesn't need the name.
bool SceneParts::find(std::string* missing) {
  auto fail = [missing](const char* what) {
    if (missing) *missing = what;
    return false;
  };
  // Cleared first, so a second call can't keep an object from the scene before.
  grandpaObject = nullptr;
  // The tag alone isn't enough, the object must also carry the behaviour. If several do, the last
  // one found is taken.
  for (GameObject* g : GameObject::FindGameObjectsWithTag("GrandPa"))
    if (g->GetComponent<game::GrandPa>()) grandpaObject = g;
  if (!grandpaObject) return fail("an object tagged GrandPa with the GrandPa behaviour");
  grandpa = grandpaObject->GetComponent<game::GrandPa>();
  agent = grandpa->agent.get();
  animator = grandpa->animator.get();
  baby = grandpa->baby.get();
  bar = grandpa->chaseFillSlider.get();
  barFill = bar && bar->fillRect ? bar->fillRect->GetComponent<Image>() : nullptr;
  babyCamera = grandpa->babyCamera.get();
  grandpaCamera = grandpa->grandpaCamera.get();
  catchCameraAnimator = grandpaCamera ? grandpaCamera->GetComponent<Animator>() : nullptr;
  dummyBaby = grandpa->dummyBaby.get();
  playerControls = grandpa->PlayerControls.get();
  leftHand = grandpa->leftHandRig.get();
  rightHand = grandpa->rightHandRig.get();
  gameManager = game::GameManager::instance.get();
  objectives = game::ObjectiveManager::instance.get();
  failPanel = gameManager ? gameManager->FailPanel.get() : nullptr;
  // Checked only after all the fields are filled, so a failure here still leaves the parts that
  // were found.
  if (!agent) return fail("GrandPa.agent");
  if (!animator) return fail("GrandPa.animator");
  if (!baby) return fail("GrandPa.baby");
  if (!bar) return fail("GrandPa.chaseFillSlider");
  if (!gameManager) return fail("GameManager.instance");
  if (!failPanel) return fail("GameManager.FailPanel");
  return true;
}

}  // namespace grandpa_test
