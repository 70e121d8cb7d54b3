// Scene changes: by index and name, in the background, survivors, failures.

#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {
using ::testing::ElementsAre;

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
  EXPECT_THAT(take(), ElementsAre("GM.OnDisable", "GM.OnDestroy", "Menu.Awake", "Menu.OnEnable"));

  int before = musicUpdates;
  frames(3);
  EXPECT_EQ(musicUpdates, before + 3);
  EXPECT_THAT(loaded, ElementsAre("Splash", "MainMenu"));
}

TEST_F(SceneTest, LoadSceneByNameTakesEffectAtTheEndOfTheFrame) {
  ASSERT_TRUE(SceneManager::loadNow("MainMenu"));
  Ref<GameObject> menu = GameObject::Find("Menu");
  addRecorder(menu.get(), "Late", false, [](Recorder& r) {
    r.onUpdate = [](Recorder&) {
      if (Time::frameCount == 1) SceneManager::LoadScene("Splash");
    };
    r.onLateUpdate = [](Recorder& me) {
      if (Time::frameCount == 1) me.log("lateOnOldScene");
    };
  });
  take();
  frames(1);
  auto got = take();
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
  EXPECT_NEAR(op->progress, 0.9f, 1e-6);
  EXPECT_TRUE(menu);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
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
  auto op = SceneManager::LoadSceneAsync(42);
  EXPECT_TRUE(op->failed);
  EXPECT_FALSE(op->isDone);

  auto fileOp = SceneManager::LoadSceneAsync("Game");  // a file with no loader
  frames(2);
  EXPECT_TRUE(fileOp->failed);
  EXPECT_FALSE(fileOp->isDone);
  EXPECT_TRUE(log.contains("Game"));

  std::string error;
  EXPECT_FALSE(SceneManager::loadNow("Nowhere", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SceneManager::loadNow(2, &error));
  EXPECT_NE(error.find("loader"), std::string::npos);

  EXPECT_TRUE(menu);
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
  EXPECT_THAT(loaded, ElementsAre("MainMenu"));
}

}  // namespace
}  // namespace engine::testing
