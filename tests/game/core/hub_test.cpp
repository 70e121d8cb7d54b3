// The game scene hub on a small scene made in code: the music list, the
// headphones and their panel, pause and resume, restart and home through a
// build table of code-built scenes, the message line and chest opening.
// Frames are 1/60 s; input plays no part.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/text.h"
#include "game/core/ChestManager.h"
#include "game/core/GameManager.h"
#include "game/core/PlayerInventory.h"
#include "game/core/Registration.h"
#include "game/menus/PausePanel.h"
#include "game/menus/Registration.h"
#include "game/player/PickAndThrow.h"
#include "game/player/Registration.h"

using namespace game;  // the game's components, by their design names

using namespace engine;
using game::GameManager;

namespace {

// The tests count their waits in this fixed step: 0.3 s is 18 frames and 1 s is 60. Many checks
// sit only a few frames before or after a limit, so a different step means working out their frame
// counts again.
constexpr float kFrame = 1.0f / 60.0f;
// The build table and the buildIndex checks share these two numbers. Index 0 belongs to the splash
// scene, which fills its slot in the table and is not loaded by the tests here.
constexpr int kMenuIndex = 1;
constexpr int kGameIndex = 2;
// The player and the head stay at their default place, so the hold point starts at (0, 0.6, 0.1).
// From here the headphones have about 4 m to travel, 1 m of it along x.
const Vec3 kHeadphoneStart{-1, 0.55f, 4};
const Vec3 kHoldLocal{0, 0.6f, 0.1f};  // the hold point on the baby's head

// The environment variable wins over the path compiled in, and the working directory is the last
// resort. The fixture adds "/assets" to the result, and the animator controllers in buildGame are
// named relative to that root.
std::string sourceDir() {
  if (const char* s = std::getenv("NH_SOURCE_DIR")) return s;
#ifdef NH_SOURCE_DIR
  return NH_SOURCE_DIR;
#else
  return ".";
#endif
}

// How many times each code-built scene was built: a load that never completes
// leaves its count alone.
struct BuildCounts {
  // SetUp clears both counts before its own load, so a test body starts with game at 1 and menu at
  // 0. A restart that worked therefore reads 2, not 1.
  int menu = 0;
  int game = 0;
};
BuildCounts builds;

// The active flag is set after creation, so a hidden object is active for a moment first.
// Components are added by the callers later, when the flag already has its final value.
GameObject* make(const std::string& name, Transform* parent, bool active = true) {
  GameObject* go = GameObject::Create(name, parent);
  go->SetActive(active);
  return go;
}

void buildMenu() {
  ++builds.menu;
  make("MenuRoot", nullptr);
}

// The hub with every part its operations touch.
void buildGame() {
  // The parts come first and the hub last, because the hub's fields point at them. The panels, the
  // message line and the headphones start hidden, so a later activeSelf() of true can only come
  // from the operation under test.
  ++builds.game;
  Transform* canvas = make("Canvas", nullptr)->transform();
  GameObject* loading = make("LoadingPanel", canvas, false);
  GameObject* pause = make("PausePanel", canvas, false);
  pause->AddComponent<game::PausePanel>();
  GameObject* openBtn = make("HeadPhoneOPenBtn", canvas);
  GameObject* ui = make("HeadPhoneUI", canvas, false);
  auto* uiAnim = ui->AddComponent<Animator>();
  uiAnim->controller = "anim/ui/headphone_ui.controller.json";
  GameObject* message = make("MessageText", canvas, false);
  auto* messageText = message->AddComponent<Text>();
  GameObject* popup = make("PopupPanel", canvas, false);
  auto* popupText = make("PopupText", popup->transform())->AddComponent<Text>();

  GameObject* player = make("Player", nullptr);
  Transform* head = make("Head", player->transform())->transform();
  GameObject* hold = make("HeadTop", head);
  // The hold point is turned by 90 degrees as well as moved. Headphones that took over only its
  // position would keep their own rotation and fail the rotation check after the move.
  hold->transform()->localPosition = kHoldLocal;
  hold->transform()->localRotation = Quat::euler(0, 90, 0);
  auto* picker = player->AddComponent<PickAndThrow>();
  picker->headphonePos = hold->transform();

  GameObject* headphones = make("Headphones", nullptr, false);
  headphones->transform()->localPosition = kHeadphoneStart;
  make("Body", headphones->transform());  // the part the headphone clips turn
  headphones->AddComponent<Animator>()->controller = "anim/headphone/headphone.controller.json";

  GameObject* hub = make("GameManager", nullptr);
  auto* music = hub->AddComponent<AudioSource>();
  // The source starts muted, so the put-on tests can see it being unmuted. Choosing a clip does
  // not depend on this: the music tests leave the source muted and still find their play events.
  music->mute = true;
  music->loop = true;
  // The hub's fields are filled only after AddComponent returns. Whatever it does while being
  // created, such as publishing its instance, must therefore work with these fields still empty.
  auto* gm = hub->AddComponent<GameManager>();
  gm->LoadingPanel = loading;
  gm->PausePanel = pause;
  gm->HeadPhone = headphones;
  gm->HeadPhoneOPenBtn = openBtn;
  gm->HeadPhoneUI = ui;
  gm->headphoneUiAnimator = uiAnim;
  gm->messageText = messageText;
  gm->popupPanel = popup;
  gm->popupText = popupText;
  gm->pickThrowManager = picker;
  gm->audioSource = music;
  for (const char* n : {"track_a", "track_b", "track_c"})
    gm->audioClips.push_back(AudioClip::make(n, 1, std::vector<float>(441, 0.0f)));
  // The curve rises from 0 to 1 at half time and falls back to 0. Times an arcHeight of 0.5, that
  // lifts the path by 0.5 m at its middle and by nothing at either end.
  gm->arcCurve.keys = {{0, 0}, {0.5f, 1}, {1, 0}};
  gm->arcHeight = 0.5f;
}

// Each test gets a freshly built hub scene. SetUp clears the global state, registers the
// components, installs the build table and loads the game scene through it, then findParts keeps
// plain pointers to the parts. Those pointers belong to that one scene: after a restart or a trip
// home a test must go through GameManager::instance again.
class Hub : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    // World, scene manager and stored preferences are global and outlive a test. Without these
    // resets a HeadPhoneMission or TotalKeys value from one test would change the outcome of the
    // next.
    World::get().reset();
    SceneManager::reset();
    PlayerPrefs::resetForTests();
    data::installSceneLoader();
    data::setAssetRoot(sourceDir() + "/assets");
    registerAnimComponents();
    registerAudioComponents();
    registerUiComponents();
    game::registerPlayerComponents();
    game::registerCoreComponents();
    game::registerMenusComponents();
    // The counts must be cleared before loadNow, which runs buildGame and raises the game count to
    // 1.
    builds = {};
    SceneManager::setBuildTable({BuildEntry{0, "Splash", "", [] { make("SplashRoot", nullptr); }},
                                 BuildEntry{kMenuIndex, "MainMenu", "", buildMenu},
                                 BuildEntry{kGameIndex, "Game", "", buildGame}});
    std::string error;
    ASSERT_TRUE(SceneManager::loadNow(kGameIndex, &error)) << error;
    findParts();
    // Capture starts after the load and from an empty list, so playedClips reports only sounds
    // started by the test body and none from building the scene.
    Trace::setCapture(true);
    Trace::clearCaptured();
  }
  void TearDown() override {
    Trace::setCapture(false);
    Trace::clearCaptured();
    World::get().reset();
    SceneManager::reset();
    // The table holds the build functions of this file, so it is emptied along with the rest of
    // the global state.
    SceneManager::setBuildTable({});
    PlayerPrefs::resetForTests();
    Log::setQuiet(false);
  }

  void findParts() {
    gm = GameManager::instance.get();
    // A failed ASSERT returns from this helper only, and SetUp then runs on to its end. gtest
    // skips the test body after a fatal failure in SetUp, so no test runs with these pointers half
    // filled.
    ASSERT_NE(gm, nullptr) << "the hub publishes itself when it is created";
    headphones = gm->HeadPhone.get();
    headphoneAnim = headphones->GetComponent<Animator>();
    ui = gm->HeadPhoneUI.get();
    openBtn = gm->HeadPhoneOPenBtn.get();
    pausePanel = gm->PausePanel.get();
    music = gm->audioSource.get();
    // The hub holds its picker through a more general type, so the cast is needed to reach
    // headphonePos. It gives null if another kind of component was wired in, which the next line
    // catches.
    picker = dynamic_cast<PickAndThrow*>(gm->pickThrowManager.get());
    ASSERT_NE(picker, nullptr);
    hold = picker->headphonePos.get();
  }

  static void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) World::get().tick(kFrame);
  }
  // Adding 0.5 rounds to the nearest frame instead of cutting off. 0.98 s is 58.8 frames and
  // becomes 59, and a quotient that lands just under a whole number through float error does not
  // lose a frame.
  static void tickSeconds(float seconds) { tick(static_cast<int>(seconds / kFrame + 0.5f)); }

  // The clips the music source started, in order.
  static std::vector<std::string> playedClips() {
    std::vector<std::string> out;
    // Other captured events, and sound events of another kind, are left out, so the list holds one
    // entry for each start, repeats included.
    for (const TraceEvent& e : Trace::captured())
      if (e.type == "sound" && e.str("kind") == "play") out.push_back(e.str("clip"));
    return out;
  }

  void putOffAndClose() {
    gm->HeadPhonePutOff();
    // 0.4 s is 24 frames, a little more than the panel needs to close. A put-on that follows then
    // starts from a hidden panel with no close wait still running.
    tickSeconds(0.4f);
    ASSERT_FALSE(ui->activeSelf());
  }

  GameManager* gm = nullptr;
  GameObject* headphones = nullptr;
  Animator* headphoneAnim = nullptr;
  GameObject* ui = nullptr;
  GameObject* openBtn = nullptr;
  GameObject* pausePanel = nullptr;
  AudioSource* music = nullptr;
  PickAndThrow* picker = nullptr;
  Transform* hold = nullptr;
};

TEST_F(Hub, MusicButtonWalksTheListFromTheFirstClip) {
  // Four presses on three clips show the wrap. The index names the clip to play next, so it reads
  // 1 at the end while track_a, clip 0, is the one on the source.
  for (int i = 0; i < 4; ++i) gm->onClickMusicChange();
  EXPECT_EQ(playedClips(), (std::vector<std::string>{"track_a", "track_b", "track_c", "track_a"}));
  EXPECT_EQ(music->clip->name(), "track_a");
  EXPECT_EQ(gm->currentAudioIndex, 1);
}

TEST_F(Hub, MusicButtonWithNoClipsDoesNothing) {
  gm->audioClips.clear();
  gm->onClickMusicChange();
  EXPECT_TRUE(playedClips().empty());
  EXPECT_EQ(music->clip, nullptr);
  EXPECT_EQ(gm->currentAudioIndex, 0);
}

// The list has three clips, so index 7 has nothing to play. The press falls back to clip 0 and
// leaves 1 as the next index, just as a first press would.
TEST_F(Hub, MusicIndexOutOfRangeStartsOverInsteadOfReadingPastTheList) {
  gm->currentAudioIndex = 7;  // a scene file may hold anything
  gm->onClickMusicChange();
  EXPECT_EQ(playedClips(), std::vector<std::string>{"track_a"});
  EXPECT_EQ(gm->currentAudioIndex, 1);
}

// The show state of the headphones depends on the stored mission flag alone. Opening the panel,
// unmuting and storing the flag are expected in both cases.
struct PutOnCase {
  const char* label;
  bool missionDoneBefore;  // "HeadPhoneMission" already in the store
  bool expectShowState;
};
// gtest finds this function by the type of its argument and uses it in failure messages. Without
// it, the case would be printed as raw bytes.
void PrintTo(const PutOnCase& c, std::ostream* os) { *os << c.label; }

class HeadPhonePutOn : public Hub, public ::testing::WithParamInterface<PutOnCase> {};

TEST_P(HeadPhonePutOn, ShowsTheHeadphonesOpensThePanelAndUnmutes) {
  const PutOnCase& c = GetParam();
  if (c.missionDoneBefore) PlayerPrefs::SetInt("HeadPhoneMission", 1);
  gm->HeadPhonePutOn();
  EXPECT_TRUE(headphones->activeSelf());
  EXPECT_TRUE(ui->activeSelf());
  EXPECT_FALSE(openBtn->activeSelf());
  EXPECT_FALSE(music->mute);
  EXPECT_EQ(PlayerPrefs::GetInt("HeadPhoneMission"), 1);
  tick();  // Play takes effect at the animator's next update
  EXPECT_EQ(headphoneAnim->GetCurrentAnimatorStateInfo().IsName("HeadPhone"), c.expectShowState);
  EXPECT_TRUE(ui->GetComponent<Animator>()->GetCurrentAnimatorStateInfo().IsName("HeadPhoneUIOpen"));
}

INSTANTIATE_TEST_SUITE_P(FirstTime, HeadPhonePutOn,
                         ::testing::Values(PutOnCase{"FirstEver", false, true},
                                           PutOnCase{"MissionAlreadyDone", true, false}),
                         [](const ::testing::TestParamInfo<PutOnCase>& i) {
                           // The label becomes the last part of the test's name, so labels must be
                           // unique within a suite and made of letters, digits or underscores.
                           return std::string(i.param.label);
                         });

// Here the first put-on stores the mission flag itself, rather than the test writing it
// beforehand. The second one must find it within the same scene, and must also undo the hiding and
// muting done by the put-off between them.
TEST_F(Hub, SecondPutOnSkipsTheShowStateButStillOpensAndUnmutes) {
  gm->HeadPhonePutOn();
  tick();
  ASSERT_TRUE(headphoneAnim->GetCurrentAnimatorStateInfo().IsName("HeadPhone"));
  putOffAndClose();
  ASSERT_TRUE(music->mute);
  gm->HeadPhonePutOn();
  tick();
  EXPECT_FALSE(headphoneAnim->GetCurrentAnimatorStateInfo().IsName("HeadPhone"));
  EXPECT_TRUE(headphones->activeSelf());
  EXPECT_TRUE(ui->activeSelf());
  EXPECT_FALSE(openBtn->activeSelf());
  EXPECT_FALSE(music->mute);
}

TEST_F(Hub, HeadphonesReachTheHoldPointAfterOnePointThreeSecondsThenFollowIt) {
  gm->HeadPhonePutOn();
  // The timeline is 1 s of waiting and 0.3 s of moving. 59 frames is one short of the wait, so the
  // position must still equal the start exactly, with no tolerance.
  tickSeconds(0.98f);
  EXPECT_EQ(headphones->transform()->position(), kHeadphoneStart) << "they wait a second first";

  // Halfway through the move the arc lifts them above the straight line.
  tickSeconds(0.02f + 0.15f);
  Vec3 mid = headphones->transform()->position();
  Vec3 straight = lerp(kHeadphoneStart, hold->position(), 0.5f);
  // Ten more frames make 69, or 1.15 s. The move covers 1 m along x in 18 frames, about 0.06 m
  // each, so 0.2 allows for roughly three frames of drift.
  EXPECT_NEAR(mid.x, straight.x, 0.2f);
  EXPECT_GT(mid.y, straight.y + 0.3f) << "arcCurve(0.5) x arcHeight is 0.5 m";

  tickSeconds(0.1f);  // 1.25 s in: not there yet
  // At 75 frames, 15 of the move's 18 are done. About a sixth of the 4 m is left, some 0.67 m, far
  // above the 0.05 limit.
  EXPECT_GT(distance(headphones->transform()->position(), hold->position()), 0.05f);
  EXPECT_NE(headphones->transform()->parent(), hold);

  tickSeconds(0.05f);
  tick(2);  // the move's last frame may fall a frame late to float sums
  EXPECT_EQ(headphones->transform()->parent(), hold);
  EXPECT_NEAR(distance(headphones->transform()->position(), hold->position()), 0, 1e-4f);
  // The dot product of two rotations is 1 when they are equal, and 0.9999 allows about 1.6 degrees
  // between them. Unturned headphones would give about 0.71 against the hold point's 90 degrees.
  EXPECT_GT(dot(headphones->transform()->rotation(), hold->rotation()), 0.9999f);

  // From now on they ride on the baby.
  picker->transform()->setPosition({3, 0, -2});
  tick();
  EXPECT_NEAR(distance(headphones->transform()->position(), hold->position()), 0, 1e-4f);
  // The player and head are not rotated, so the offset simply adds up: the hold point must be at
  // (3, 0.6, -1.9). This makes sure the hold point itself moved, since the check above would also
  // pass if both had stayed behind.
  EXPECT_NEAR(distance(hold->position(), Vec3(3, 0, -2) + kHoldLocal), 0, 1e-4f);
}

TEST_F(Hub, PutOffHidesMutesAndClosesThePanelAfterItsAnimation) {
  gm->HeadPhonePutOn();
  tick();
  gm->HeadPhonePutOff();
  EXPECT_FALSE(headphones->activeSelf());
  EXPECT_TRUE(music->mute);
  tick();
  EXPECT_TRUE(ui->GetComponent<Animator>()->GetCurrentAnimatorStateInfo().IsName("HeadPhoneUIClose"));
  // With the tick above, this is 19 frames, about 0.32 s, and the panel must still be up. Four
  // more frames bring it to 23, about 0.38 s, when the panel must be gone and the open button
  // back.
  tickSeconds(0.3f);
  EXPECT_TRUE(ui->activeSelf()) << "the panel waits for its closing animation";
  EXPECT_FALSE(openBtn->activeSelf());
  tickSeconds(0.05f);
  tick();
  EXPECT_FALSE(ui->activeSelf());
  EXPECT_TRUE(openBtn->activeSelf());
}

TEST_F(Hub, PauseStopsTimeAndShowsThePanelAndResumeUndoesIt) {
  gm->onclickPause();
  EXPECT_EQ(Time::timeScale, 0.0f);
  EXPECT_TRUE(pausePanel->activeSelf());
  // The world still ticks during a pause. Resume is called directly on the panel, so it must not
  // depend on scaled time moving on.
  tick(30);
  pausePanel->GetComponent<game::PausePanel>()->Resume();
  EXPECT_EQ(Time::timeScale, 1.0f);
  EXPECT_FALSE(pausePanel->activeSelf());
}

// Before the pause 30 frames pass, and 300 go by while time stands still. After it, 42 frames
// bring the scaled total to 72, or 1.2 s, inside the move. Another 6 reach 1.3 s, with two spare
// frames for rounding.
TEST_F(Hub, PauseFreezesTheHeadphoneMove) {
  gm->HeadPhonePutOn();
  tickSeconds(0.5f);
  gm->onclickPause();
  tickSeconds(5);
  EXPECT_EQ(headphones->transform()->position(), kHeadphoneStart);
  pausePanel->GetComponent<game::PausePanel>()->Resume();
  tickSeconds(0.7f);
  EXPECT_NE(headphones->transform()->parent(), hold) << "0.5 s of the wait and all of the move are left";
  tickSeconds(0.1f);
  tick(2);
  EXPECT_EQ(headphones->transform()->parent(), hold);
}

TEST_F(Hub, PauseFreezesThePanelCloseWait) {
  gm->HeadPhonePutOn();
  tick();
  gm->HeadPhonePutOff();
  // 12 frames before the pause and 6 after it make 0.3 s of scaled time, so the panel must still
  // be open. Were the 3 s of pause counted, it would have closed long before.
  tickSeconds(0.2f);
  gm->onclickPause();
  tickSeconds(3);
  EXPECT_TRUE(ui->activeSelf());
  EXPECT_FALSE(openBtn->activeSelf());
  pausePanel->GetComponent<game::PausePanel>()->Resume();
  tickSeconds(0.1f);
  EXPECT_TRUE(ui->activeSelf());
  tickSeconds(0.05f);
  tick();
  EXPECT_FALSE(ui->activeSelf());
  EXPECT_TRUE(openBtn->activeSelf());
}

TEST_F(Hub, RestartFromPauseReloadsThisSceneAtNormalSpeed) {
  gm->onclickPause();
  gm->onclickRestart();
  EXPECT_EQ(Time::timeScale, 1.0f);
  // The old scene lives until the next tick, so gm can still be read here. After that tick it
  // points into a destroyed scene, and the test goes on with the fresh hub.
  EXPECT_TRUE(gm->LoadingPanel->activeSelf());
  tick();
  EXPECT_EQ(builds.game, 2);
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, kGameIndex);
  GameManager* fresh = GameManager::instance.get();
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->PausePanel->activeSelf());
  EXPECT_FALSE(fresh->LoadingPanel->activeSelf());
  // The new scene runs: its scaled waits move on.
  fresh->HeadPhonePutOn();
  tickSeconds(1.4f);
  EXPECT_EQ(fresh->HeadPhone->transform()->parent(),
            dynamic_cast<PickAndThrow*>(fresh->pickThrowManager.get())->headphonePos.get());
}

TEST_F(Hub, HomeFromPauseLoadsTheMainMenuInTheBackground) {
  gm->onclickPause();
  gm->onClickHome();
  EXPECT_EQ(Time::timeScale, 1.0f);
  EXPECT_TRUE(gm->LoadingPanel->activeSelf());
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, kGameIndex) << "a background load, not at once";
  tick();
  EXPECT_EQ(builds.menu, 1);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, kMenuIndex);
  EXPECT_FALSE(GameManager::instance) << "the hub went with its scene";
  EXPECT_NE(GameObject::Find("MenuRoot"), nullptr);
  tick(5);
  EXPECT_EQ(builds.menu, 1) << "one load, once";
  EXPECT_EQ(Time::timeScale, 1.0f);
}

TEST_F(Hub, HomeWithoutAMenuSceneStaysAndStopsWaiting) {
  // The new table has no entry for the menu, so the load asked for by the button cannot succeed.
  // The current scene and its hub must survive that, with the same hub object still published.
  SceneManager::setBuildTable({BuildEntry{kGameIndex, "Game", "", buildGame}});
  gm->onClickHome();
  tick(3);
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, kGameIndex);
  EXPECT_EQ(GameManager::instance.get(), gm);
}

TEST_F(Hub, ShowMessageShowsTheLineWithTheText) {
  ASSERT_FALSE(gm->messageText->gameObject()->activeSelf());
  gm->ShowMessage("Hello baby");
  EXPECT_TRUE(gm->messageText->gameObject()->activeSelf());
  EXPECT_EQ(gm->messageText->text(), "Hello baby");
  gm->ShowPopUp("A popup");
  EXPECT_TRUE(gm->popupPanel->activeSelf());
  EXPECT_EQ(gm->popupText->text(), "A popup");
}

// The tablet's screen and button, as its manager would hold them.
class TestTablet : public Behaviour {
 public:
  Ref<GameObject> TabUI;
  Ref<GameObject> TabOpenButton;
};

struct TabletCase {
  const char* label;
  bool withManager;  // else the parts are found by their names
};
void PrintTo(const TabletCase& c, std::ostream* os) { *os << c.label; }

class Tablet : public Hub, public ::testing::WithParamInterface<TabletCase> {};

TEST_P(Tablet, OpensTheHiddenScreenAndClosesItBackToTheButton) {
  registry()
      .add<TestTablet>("MobileManager")
      .field("TabUI", &TestTablet::TabUI)
      .field("TabOpenButton", &TestTablet::TabOpenButton);
  // Other names than the defaults, so that only the manager's fields can find them.
  const char* screenName = GetParam().withManager ? "Screen" : "TabUI";
  const char* buttonName = GetParam().withManager ? "OpenTablet" : "TabOpenButton";
  // Both objects start hidden, so the lookup by name has to reach inactive objects too.
  GameObject* screen = make(screenName, nullptr, false);
  GameObject* button = make(buttonName, nullptr, false);
  if (GetParam().withManager) {
    auto* tablet = make("Tablet", nullptr)->AddComponent<TestTablet>();
    tablet->TabUI = screen;
    tablet->TabOpenButton = button;
  }
  gm->TabOpen();
  EXPECT_TRUE(screen->activeSelf());
  gm->TabClose();
  EXPECT_FALSE(screen->activeSelf());
  EXPECT_FALSE(button->activeSelf()) << "not won: no open button";
  // The stored "Tab" value is the only thing that differs between the two rounds. Closing hides
  // the screen in both, and the button returns only in the second.
  PlayerPrefs::SetInt("Tab", 1);
  gm->TabOpen();
  gm->TabClose();
  EXPECT_FALSE(screen->activeSelf());
  EXPECT_TRUE(button->activeSelf()) << "won: the open button is back";
}

INSTANTIATE_TEST_SUITE_P(Lookup, Tablet,
                         ::testing::Values(TabletCase{"ByManager", true}, TabletCase{"ByName", false}),
                         [](const ::testing::TestParamInfo<TabletCase>& i) {
                           return std::string(i.param.label);
                         });

struct ChestCase {
  const char* label;
  bool aimed;    // the controller's aim is on the chest now
  bool payer;    // a keys inventory is in the scene
  bool opened;   // the chest was opened before
  int keys;      // keys owned
  int required;  // the chest's RequiredKeys
  bool opens;
  bool message;  // "not enough keys!" is shown
};
void PrintTo(const ChestCase& c, std::ostream* os) { *os << c.label; }

class ChestHub : public Hub {
 protected:
  // A chest with one reward and its own panel, started (its key computed).
  ChestManager* makeChest(const char* name, Vec3 at, int required) {
    GameObject* chestObject = GameObject::Create(name);
    chestObject->transform()->setPosition(at);
    auto* lid = chestObject->AddComponent<Animator>();
    lid->controller = "anim/chest/chest.controller.json";
    GameObject* sparkle = GameObject::Create("Sparkle", chestObject->transform());
    sparkle->SetActive(false);
    GameObject* panel = GameObject::Create(std::string(name) + "Panel");
    panel->SetActive(false);
    auto* chest = chestObject->AddComponent<ChestManager>();
    chest->RequiredKeys = required;
    chest->animator = lid;
    chest->particles = sparkle;
    chest->rewardPanel = panel;
    chest->possibleRewards = {RewardItem{"Sticker", ""}};
    // The fields are filled after AddComponent, so this first frame lets the chest start with them
    // in place. It advances the whole world, including an inventory created earlier.
    tick();
    return chest;
  }
  // The picker keeps the chest and the aim flag separately, and this sets them as a pair. Passing
  // null clears both.
  void aimAt(ChestManager* chest) {
    picker->currentChest = chest;
    picker->isChestTargeted = chest != nullptr;
  }
  // An empty reference counts as not shown, so the checks cannot reach through a null object.
  static bool shown(const Ref<GameObject>& g) { return g && g->activeSelf(); }
};

class OpenChest : public ChestHub, public ::testing::WithParamInterface<ChestCase> {};

TEST_P(OpenChest, SpendsKeysOnlyWhenTheChestOpens) {
  const ChestCase& c = GetParam();
  PlayerInventory* inventory = nullptr;
  if (c.payer) {
    inventory = GameObject::Create("Inventory")->AddComponent<PlayerInventory>();
    // The count is stored before makeChest runs its frame, the first one the inventory lives
    // through. The key checks need totalKeys to hold this number by the time the chest is opened.
    PlayerPrefs::SetInt("TotalKeys", c.keys);
  }
  ChestManager* chest = makeChest("Chest", {1, 0, 2}, c.required);
  chest->isOpened = c.opened;
  // Not aimed: the controller saw the chest once, and the aim has left it.
  picker->currentChest = chest;
  picker->isChestTargeted = c.aimed;
  Animator* lid = chest->animator.get();
  // With no inventory there is no count to read, so the lambda returns the starting number and the
  // check for unspent keys holds by itself.
  auto keysLeft = [&] { return inventory ? inventory->totalKeys : c.keys; };

  gm->OpenChest();
  Text* message = gm->messageText.get();
  if (!c.opens) {
    EXPECT_EQ(message->gameObject()->activeSelf(), c.message);
    if (c.message) {
      EXPECT_EQ(message->text(), "not enough keys!");
    }
    EXPECT_EQ(keysLeft(), c.keys) << "no key is spent";
    EXPECT_EQ(chest->isOpened, c.opened);
    // A successful opening is over after 1 s, so 1.2 s is long enough for a wrongly started one to
    // show its particles or reward.
    tickSeconds(1.2f);
    EXPECT_FALSE(shown(chest->particles));
    EXPECT_FALSE(shown(chest->rewardPanel));
    return;
  }
  EXPECT_FALSE(message->gameObject()->activeSelf());
  EXPECT_EQ(keysLeft(), c.keys - c.required);
  EXPECT_EQ(PlayerPrefs::GetInt("TotalKeys"), c.keys - c.required) << "spent keys are stored at once";
  EXPECT_TRUE(chest->isOpened);
  EXPECT_TRUE(lid->GetBool("isOpen"));
  // No frame has run since OpenChest, so the animator has not yet used up the trigger. After a
  // tick this check would no longer mean the same.
  EXPECT_TRUE(lid->GetTrigger("Open"));
  // 39 frames are just short of 0.7 s (42 frames), and the next 6 go past it. The last 18 bring
  // the total to 63, past the reward at 1 s (60 frames).
  tickSeconds(0.65f);
  EXPECT_FALSE(shown(chest->particles));
  tickSeconds(0.1f);
  EXPECT_TRUE(shown(chest->particles)) << "the particles come 0.7 s in";
  EXPECT_FALSE(shown(chest->rewardPanel));
  tickSeconds(0.3f);
  EXPECT_TRUE(shown(chest->rewardPanel)) << "the reward 0.3 s after the particles";
  EXPECT_TRUE(lid->GetCurrentAnimatorStateInfo().IsName("Open"));
}

// Each refusal has one cause. AimLeftTheChest needs no keys, so only the aim can stop it, and it
// stays silent. AlreadyOpened has 5 keys for a price of 2 and still gets the "not enough keys!"
// line. ExactlyEnough ends with 2 - 2 = 0 keys, so having just the price is sufficient.
INSTANTIATE_TEST_SUITE_P(
    Cases, OpenChest,
    ::testing::Values(ChestCase{"AimLeftTheChest", false, true, false, 5, 0, false, false},
                      ChestCase{"NoKeyInventory", true, false, false, 5, 2, false, true},
                      ChestCase{"AlreadyOpened", true, true, true, 5, 2, false, true},
                      ChestCase{"OneKeyShort", true, true, false, 1, 2, false, true},
                      ChestCase{"ExactlyEnough", true, true, false, 2, 2, true, false},
                      ChestCase{"Free", true, true, false, 0, 0, true, false}),
    [](const ::testing::TestParamInfo<ChestCase>& i) { return std::string(i.param.label); });

// The keys and the reward go to the chest that was paid for, even when the
// aim moves to another chest during the opening.
TEST_F(ChestHub, TheOpeningKeepsItsChestWhenTheAimMoves) {
  GameObject::Create("Inventory")->AddComponent<PlayerInventory>();
  PlayerPrefs::SetInt("TotalKeys", 3);
  ChestManager* first = makeChest("HouseChest", {1, 0, 2}, 2);
  ChestManager* second = makeChest("UpperChest", {4, 3, 2}, 1);
  aimAt(first);
  gm->OpenChest();
  // The aim moves before a single frame has run, so both delayed steps, the particles and the
  // reward, happen with the second chest targeted.
  aimAt(second);
  tickSeconds(1.1f);
  EXPECT_TRUE(shown(first->particles));
  EXPECT_TRUE(shown(first->rewardPanel));
  EXPECT_FALSE(shown(second->particles));
  EXPECT_FALSE(shown(second->rewardPanel));
  EXPECT_FALSE(second->isOpened);
  // The opened mark is stored under each chest's own key. If the two chests shared a key, the
  // second would read 1 here as well.
  EXPECT_EQ(PlayerPrefs::GetInt(first->chestKey), 1);
  EXPECT_EQ(PlayerPrefs::GetInt(second->chestKey), 0);
  // 3 keys less the first chest's price of 2 leaves 1. Paying the second chest's price instead
  // would leave 2.
  EXPECT_EQ(PlayerInventory::instance->totalKeys, 1);
}

}  // namespace
