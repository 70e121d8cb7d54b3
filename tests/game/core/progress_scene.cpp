/*
 * Builds a small scene in code for tests of objectives, keys and chests, and gives them helpers to
 * run frames and read what was traced. SetUp clears the shared engine state and registers the
 * components; a test then calls build, which creates the objects, wires the components to each
 * other and runs one frame. From there tests advance time with the tick helpers and look at the
 * captured trace events or at the object pointers the fixture keeps. restart replaces the world
 * but keeps the stored preferences, as a new start of the game would. The pointers belong to the
 * current world and are stale once it is reset.
 */
#include "tests/game/core/progress_scene.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/components.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/register_ui.h"
#include "game/core/Registration.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Registration.h"

using namespace engine;

namespace game_core_test {
namespace {
// Ties endBatch to the end of a scope, so the batch is closed however the scope is left. Copying
// is barred because a copy would end the same batch a second time.
struct Batch {
  Batch() { World::get().beginBatch(); }
  ~Batch() { World::get().endBatch(); }
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;
};

// A null parent makes a root object. The active flag is set before the caller adds components, so
// those of an inactive object join it while it is already off.
GameObject* make(const std::string& name, GameObject* parent = nullptr, bool active = true) {
  GameObject* go = GameObject::Create(name, parent ? parent->transform() : nullptr);
  go->SetActive(active);
  return go;
}
template <class T>
T* widget(const std::string& name, GameObject* parent = nullptr, bool active = true) {
  return make(name, parent, active)->AddComponent<T>();
}
}  // namespace

void ProgressScene::SetUp() {
  Log::setQuiet(true);
  World::get().reset();
  SceneManager::reset();
  PlayerPrefs::resetForTests();
  // The time scale is static and TearDown leaves it alone, so a value left by an earlier test is
  // undone here.
  Time::timeScale = 1;
  // A fixed seed makes random draws, such as a choice among rewards, repeat from run to run.
  Random::initState(7);
  data::installSceneLoader();
  registerPhysicsComponents();
  registerAnimComponents();
  registerAudioComponents();
  registerUiComponents();
  game::registerCoreComponents();
  game::registerPlayerComponents();
  // These statics outlive a world, so they are cleared by hand; otherwise a test could begin with
  // a pointer to a component of an earlier scene.
  game::ObjectiveManager::instance = nullptr;
  game::PlayerInventory::instance = nullptr;
  game::GameManager::instance = nullptr;
  Trace::setCapture(true);
  // Done last, so that a test's counts don't include anything recorded during the setup above.
  Trace::clearCaptured();
}

void ProgressScene::TearDown() {
  // Capture stops before the world is reset, so the teardown of objects leaves no events behind
  // for the next test.
  Trace::setCapture(false);
  Trace::clearCaptured();
  World::get().reset();
  SceneManager::reset();
  PlayerPrefs::resetForTests();
  Log::setQuiet(false);
}

void ProgressScene::build(const SceneSpec& s) {
  // Kept for restart, which passes spec itself back in; s then refers to the same object and this
  // assigns it to itself.
  spec = s;
  {
    // Lives in an inner scope so that endBatch runs after the last field is wired and before the
    // first tick below.
    Batch batch;
    GameObject* player = make("Player");
    auto* source = player->AddComponent<AudioSource>();
    auto* controller = player->AddComponent<game::PickAndThrow>();
    controller->audioSource = source;
    picker = controller;

    GameObject* canvas = make("Canvas");
    banner = make("ObjectiveBG", canvas, false);
    objectiveText = widget<Text>("ObjectiveText", banner);
    counter = widget<Text>("Counter", banner);
    levelText = widget<Text>("LevelText", canvas);
    bar = widget<Slider>("Progress", canvas);
    levelPanel = make("LevelCompletePanel", canvas, false);
    rewardLine = widget<Text>("RewardLine", levelPanel);
    keysCount = widget<Text>("KeysCount", levelPanel);
    confetti = make("Confetti", canvas, false);
    overlay = make("NonClickable", canvas, false);
    attractor = make("KeyAttractor", canvas, false);
    burst = attractor->AddComponent<UIParticleBurst>();
    keyText = widget<Text>("KeyText", canvas);
    auto* message = widget<Text>("MessageText", canvas, false);
    rewardPanel = make("RewardPanel", canvas, false);
    rewardImage = widget<Image>("RewardImage", rewardPanel);
    rewardText = widget<Text>("RewardText", rewardPanel);
    collect = widget<Button>("Collect", rewardPanel, false);
    GameObject* headphones = make("Headphones", nullptr, false);
    GameObject* headphoneButton = make("HeadPhoneOPenBtn", canvas);
    GameObject* headphoneUi = make("HeadPhoneUI", canvas, false);
    tabScreen = make("TabUI", canvas, false);

    // restart builds again on the same fixture, so pointers to the former world's arrows must go
    // before new ones are added.
    arrows.clear();
    for (int i = 0; i < s.arrows; ++i) arrows.push_back(make("Arrow" + std::to_string(i), nullptr, false));

    GameObject* hubObject = make("GameManager");
    objectives = hubObject->AddComponent<game::ObjectiveManager>();
    objectives->levels = s.levels;
    objectives->objectiveBG = banner;
    objectives->objectiveText = objectiveText;
    objectives->Objectivetext_2 = counter;
    objectives->levelText = levelText;
    objectives->progressSlider = bar;
    objectives->rewardText = rewardLine;
    objectives->keysCount = keysCount;
    objectives->keyAttractor = attractor;
    for (GameObject* a : arrows) objectives->arrows.push_back(a);
    // 441 zero samples make a silent clip in memory, so the success sound needs no asset file.
    objectives->successSound = AudioClip::make("success", 1, std::vector<float>(441, 0.0f));
    hub = hubObject->AddComponent<game::GameManager>();
    hub->levelCompletePanel = levelPanel;
    hub->confetti = confetti;
    hub->nonClickableImage = overlay;
    hub->messageText = message;
    hub->pickThrowManager = controller;
    hub->HeadPhone = headphones;
    hub->HeadPhoneOPenBtn = headphoneButton;
    hub->HeadPhoneUI = headphoneUi;
    hub->audioSource = hubObject->AddComponent<AudioSource>();
    // Cleared first, so a scene without an inventory leaves null here and not a pointer from an
    // earlier build. The key label is made either way.
    inventory = nullptr;
    if (s.inventory) {
      inventory = hubObject->AddComponent<game::PlayerInventory>();
      inventory->keyText = keyText;
    }

    const char* names[2] = {"HouseChest", "UpperChest"};
    for (int i = 0; i < 2; ++i) {
      GameObject* c = make(names[i], nullptr, false);
      c->tag = "Chest";
      c->transform()->setPosition(s.chests[i].position);
      GameObject* sparkle = make("Sparkle", c, false);
      auto* chest = c->AddComponent<game::ChestManager>();
      chest->RequiredKeys = s.chests[i].price;
      chest->particles = sparkle;
      // Both chests share the one reward panel, with its image, text and button; what they have of
      // their own is position, price, rewards and sparkle.
      chest->rewardPanel = rewardPanel;
      chest->rewardImage = rewardImage;
      chest->rewardText = rewardText;
      chest->rewardButton = collect;
      chest->possibleRewards = s.chests[i].rewards;
      chests[i] = chest;
      // Added in the same order as chests[], so index 0 is HouseChest in both lists.
      hub->chests.push_back(c);
    }
  }
  tick();
}

// Unlike SetUp this leaves PlayerPrefs alone, so the rebuilt scene starts from the progress stored
// so far. The trace is emptied between the reset and the build, so later counts cover the new run
// alone, its first frame included.
void ProgressScene::restart() {
  World::get().reset();
  Trace::clearCaptured();
  build(spec);
}

void ProgressScene::tick(int frames) {
  for (int i = 0; i < frames; ++i) World::get().tick(kFrame);
}

// Rounds to the nearest whole frame, because the float division can land just under an integer and
// a plain cast would drop a frame. With a step of 1/60, half a second is 30 frames.
void ProgressScene::tickSeconds(float seconds) { tick(static_cast<int>(std::lround(seconds / kFrame))); }

int ProgressScene::count(std::string_view type) { return static_cast<int>(events(type).size()); }

// Counts log, warning and error events whose message contains part; a message that contains it
// twice still counts once.
int ProgressScene::logged(std::string_view part) {
  int n = 0;
  for (const TraceEvent& e : Trace::captured())
    if ((e.type == "log" || e.type == "warning" || e.type == "error") &&
        e.str("message").find(part) != std::string::npos)
      ++n;
  return n;
}

// Returns pointers to the captured events in the order they were recorded. Use them before the
// trace is cleared, as restart does, or added to by more frames.
std::vector<const TraceEvent*> ProgressScene::events(std::string_view type) {
  std::vector<const TraceEvent*> out;
  for (const TraceEvent& e : Trace::captured())
    if (e.type == type) out.push_back(&e);
  return out;
}

// Sets the chest and the flag together so that they can't disagree; null takes the aim away. The
// cast holds because build stores a PickAndThrow in picker, so build has to come first.
void ProgressScene::aimAt(game::ChestManager* chest) {
  auto* controller = static_cast<game::PickAndThrow*>(picker);
  controller->currentChest = chest;
  controller->isChestTargeted = chest != nullptr;
}

}  // namespace game_core_test
