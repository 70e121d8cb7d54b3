// Scene changes: by index and name, in the background, survivors, failures.

#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

// Sets up a build table with two scenes made in code and one that names a file, then checks what
// lives on as scenes change. Manager puts itself in a static Ref and goes away with its scene,
// while Music marks itself to survive. Tests load a first scene at once with loadNow, then ask for
// changes that take effect only at the end of a frame. The listener collects scene names, so a
// load that failed leaves no entry in the list.
class Manager : public Recorder {
 public:
  static inline Ref<Manager> instance;
  void Awake() override {
    instance = this;
    Recorder::Awake();
  }
};

class SceneTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    // The slot is static and outlives each test, so it is emptied before and after to keep one
    // test's manager out of the next.
    Manager::instance.reset();
    SceneManager::setBuildTable({
        {0, "Splash", "",
         [this] {
           auto m = std::make_unique<Manager>();
           m->label = "GM";
           m->logFrames = false;
           GameObject::Create("GameManager")->addComponent(std::move(m));
           addRecorder(GameObject::Create("Music"), "Music", false, [this](Recorder& r) {
             r.onAwake = [](Recorder& me) { DontDestroyOnLoad(me.gameObject()); };
             r.onUpdate = [this](Recorder&) { ++musicUpdates; };
           });
         }},
        {1, "MainMenu", "", [this] { addRecorder(GameObject::Create("Menu"), "Menu", false); }},
        {2, "Game", "assets/scenes/game.json", nullptr},  // a file, but no loader installed here
    });
    // The callback writes into this fixture, so TearDown must remove it while the fixture still
    // exists.
    listener = SceneManager::addLoadedListener([this](const Scene& s) { loaded.push_back(s.name); });
  }
  void TearDown() override {
    SceneManager::removeLoadedListener(listener);
    Manager::instance.reset();
    CoreTest::TearDown();
  }
  int musicUpdates = 0;
  int listener = 0;
  std::vector<std::string> loaded;
};

TEST_F(SceneTest, StaticInstanceSlotEmptiesOnSceneChangeWhileSurvivorsMoveAlong) {
  ASSERT_TRUE(SceneManager::loadNow(0));
  ASSERT_TRUE(Manager::instance);
  Ref<GameObject> music = GameObject::Find("Music");
  ASSERT_TRUE(music);
  frames(1);
  take();

  SceneManager::LoadScene(1);
  EXPECT_TRUE(Manager::instance);  // until the end of the frame
  frames(1);
  EXPECT_FALSE(Manager::instance);
  EXPECT_TRUE(music);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
  // The old scene is taken down before the new one is built. Music is missing from the list
  // because a survivor is neither disabled nor woken again.
  EXPECT_THAT(take(), ElementsAre("GM.OnDisable", "GM.OnDestroy", "Menu.Awake", "Menu.OnEnable"));

  int before = musicUpdates;
  frames(3);
  EXPECT_EQ(musicUpdates, before + 3);
  EXPECT_THAT(loaded, ElementsAre("Splash", "MainMenu"));
}

// A survivor's own timers: a routine and a delayed call, each counting.
class Beat : public Behaviour {
 public:
  int ticks = 0, beats = 0;
  void beat() { ++beats; }
};
// Writes through a raw pointer for as long as it runs. Here the counter is a member of the Beat
// that starts the routine, so the two end together.
Routine countEvery(float seconds, int* count) {
  for (;;) {
    co_await Seconds(seconds);
    ++*count;
  }
}

// What a survivor keeps over many changes, reloads of the same scene and a
// held background load among them: its children, its running routines and
// delayed calls, and its one Start; it is never disabled or destroyed.
TEST_F(SceneTest, SurvivorKeepsItsChildrenRoutinesAndDelayedCallsOverEveryChange) {
  ASSERT_TRUE(SceneManager::loadNow(0));
  GameObject* musicObject = GameObject::Find("Music");
  ASSERT_NE(musicObject, nullptr);
  Ref<GameObject> music = musicObject;
  Ref<GameObject> child = GameObject::Create("Speaker", musicObject->transform());
  auto* beat = musicObject->AddComponent<Beat>();
  beat->StartRoutine(countEvery(0.2f, &beat->ticks));
  beat->InvokeRepeating(&Beat::beat, 0.5f, 0.5f);
  frames(2);

  // Each change is followed by five frames. Four changes and the two frames before them make 22
  // frames, or 2.2 s.
  auto step = [this](const std::function<void()>& change) {
    change();
    frames(5);
  };
  step([] { SceneManager::LoadScene(1); });
  step([] { SceneManager::LoadScene("MainMenu"); });  // the same scene again
  std::shared_ptr<AsyncOperation> op;
  step([&op] {
    op = SceneManager::LoadSceneAsync(1);
    // Set before the next frame runs, so the load cannot switch scenes during these five frames.
    op->allowSceneActivation = false;
  });
  step([&op] { op->allowSceneActivation = true; });
  ASSERT_TRUE(op->isDone);

  EXPECT_TRUE(music);
  EXPECT_TRUE(child);
  EXPECT_EQ(child->transform()->parent(), music->transform());
  EXPECT_EQ(musicUpdates, 22);
  EXPECT_EQ(beat->ticks, 11) << "a 0.2 s wait in 2.2 s";
  // The calls fall at 0.5, 1.0, 1.5 and 2.0 s; the next would come at 2.5.
  EXPECT_EQ(beat->beats, 4) << "every 0.5 s in 2.2 s";
  std::vector<std::string> music_events;
  // Keeps only the entries that begin with the prefix. Any second Awake or Start, or an OnDisable,
  // would appear here and fail the comparison.
  for (const std::string& e : take())
    if (e.rfind("Music.", 0) == 0) music_events.push_back(e);
  EXPECT_THAT(music_events, ElementsAre("Music.Awake", "Music.OnEnable", "Music.Start"));
  // MainMenu appears three times: by index, by name and from the background load. A reload of the
  // scene already shown counts as a load too.
  EXPECT_THAT(loaded, ElementsAre("Splash", "MainMenu", "MainMenu", "MainMenu"));
}

TEST_F(SceneTest, LoadSceneByNameTakesEffectAtTheEndOfTheFrame) {
  ASSERT_TRUE(SceneManager::loadNow("MainMenu"));
  Ref<GameObject> menu = GameObject::Find("Menu");
  addRecorder(menu.get(), "Late", false, [](Recorder& r) {
    r.onUpdate = [](Recorder&) {
      // Asked for in Update, so LateUpdate of the same frame must still find the old scene in
      // place.
      if (Time::frameCount == 1) SceneManager::LoadScene("Splash");
    };
    r.onLateUpdate = [](Recorder& me) {
      if (Time::frameCount == 1) me.log("lateOnOldScene");
    };
  });
  take();
  frames(1);
  auto got = take();
  // Stops the test here if there are too few entries, since the checks below index the first four.
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0], "Menu.Start");
  EXPECT_EQ(got[1], "Late.Start");
  EXPECT_EQ(got[2], "Late.lateOnOldScene");  // the rest of the frame still runs on the old scene
  EXPECT_EQ(got[3], "Menu.OnDisable");
  EXPECT_FALSE(menu);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Splash");
  EXPECT_EQ(SceneManager::GetActiveScene().buildIndex, 0);
}

TEST_F(SceneTest, BackgroundLoadWithActivationHeldNeverReportsDone) {
  ASSERT_TRUE(SceneManager::loadNow(1));
  Ref<GameObject> menu = GameObject::Find("Menu");
  auto op = SceneManager::LoadSceneAsync("Splash");
  op->allowSceneActivation = false;
  for (int i = 0; i < 30; ++i) {
    frames(1);
    ASSERT_FALSE(op->isDone) << "frame " << i;
  }
  // Progress stays at 0.9 while activation is held and reaches 1 only with the switch.
  EXPECT_NEAR(op->progress, 0.9f, 1e-6);
  EXPECT_TRUE(menu);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
  // The new scene's objects are not built while it is held, or its manager would have filled the
  // slot.
  EXPECT_FALSE(Manager::instance);

  op->allowSceneActivation = true;
  frames(1);
  EXPECT_TRUE(op->isDone);
  EXPECT_FLOAT_EQ(op->progress, 1.0f);
  EXPECT_FALSE(menu);
  EXPECT_TRUE(Manager::instance);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Splash");
  EXPECT_THAT(loaded, ElementsAre("MainMenu", "Splash"));
}

TEST_F(SceneTest, MissingOrUnloadableSceneIsLoggedAndTheCurrentOneStays) {
  ASSERT_TRUE(SceneManager::loadNow(1));
  Ref<GameObject> menu = GameObject::Find("Menu");
  LogCapture log;

  SceneManager::LoadScene(99);
  frames(1);
  EXPECT_TRUE(log.contains("99"));
  SceneManager::LoadScene("Nowhere");
  frames(1);
  EXPECT_TRUE(log.contains("Nowhere"));
  // An index outside the table fails in the call itself, with no frame needed.
  auto op = SceneManager::LoadSceneAsync(42);
  EXPECT_TRUE(op->failed);
  EXPECT_FALSE(op->isDone);

  // This one is in the table, so the failure comes only when its file is to be read; the test
  // gives it two frames.
  auto fileOp = SceneManager::LoadSceneAsync("Game");  // a file with no loader
  frames(2);
  EXPECT_TRUE(fileOp->failed);
  EXPECT_FALSE(fileOp->isDone);
  EXPECT_TRUE(log.contains("Game"));

  std::string error;
  EXPECT_FALSE(SceneManager::loadNow("Nowhere", &error));
  EXPECT_FALSE(error.empty());
  // Index 2 exists, so the message has to speak of the loader and not of an unknown scene.
  EXPECT_FALSE(SceneManager::loadNow(2, &error));
  EXPECT_NE(error.find("loader"), std::string::npos);

  EXPECT_TRUE(menu);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_THAT(loaded, ElementsAre("MainMenu"));
}

}  // namespace
}  // namespace engine::testing
