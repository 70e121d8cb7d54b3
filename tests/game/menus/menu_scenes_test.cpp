// The splash and the main menu as the generator writes them: the timed bar,
// the switch at its end, the debug-log switch, the one live main menu and
// the play chain into the game scene (a stand-in built in code).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/components.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/text.h"
#include "game/core/GameTexts.h"
#include "game/core/PrefsKeys.h"
#include "game/core/Registration.h"
#include "game/menus/ExternalPages.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Registration.h"
#include "game/menus/SceneLoader.h"
#include "game/menus/SceneLoader_2.h"
#include "game/player/Registration.h"
#include "game/services/Registration.h"

using namespace engine;
using game::MainMenu;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kSplash = 0, kMenu = 1, kGame = 2;

std::string sourceDir() {
  if (const char* s = std::getenv("NH_SOURCE_DIR")) return s;
  return NH_SOURCE_DIR;
}

class MenuScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    Log::resetForTests();
    World::get().reset();
    SceneManager::reset();
    PlayerPrefs::resetForTests();
    Application::resetForTests();
    Application::setHeadless(true);
    AudioListener::setVolume(1);
    data::installSceneLoader();
    data::setAssetRoot(sourceDir() + "/assets");
    registerRenderComponents();
    registerAnimComponents();
    registerAudioComponents();
    registerUiComponents();
    game::registerCoreComponents();
    game::registerPlayerComponents();
    game::registerMenusComponents();
    game::registerServicesComponents();  // the splash holds the services object
    SceneManager::setBuildTable({BuildEntry{kSplash, "Splash", "scenes/splash.json", {}},
                                 BuildEntry{kMenu, "MainMenu", "scenes/main_menu.json", {}},
                                 BuildEntry{kGame, "Game", "", [] { GameObject::Create("GameRoot"); }}});
  }
  void TearDown() override {
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    PlayerPrefs::resetForTests();
    Application::resetForTests();
    Log::resetForTests();
    Log::setQuiet(false);
    Time::timeScale = 1;
  }

  static void load(int index) {
    std::string error;
    ASSERT_TRUE(SceneManager::loadNow(index, &error)) << error;
  }
  static void tick(float dt = kFrame) { World::get().tick(dt); }
  static int active() { return SceneManager::GetActiveScene().buildIndex; }
  template <class T>
  static T* find(const char* path) {
    GameObject* go = GameObject::Find(path);
    return go ? go->GetComponent<T>() : nullptr;
  }
  static void click(const char* path) {
    Button* b = find<Button>(path);
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->click()) << path;
  }
};

// What the splash showed, frame by frame: the percentage text at the start
// and after every frame, the bar's fill with it, and the frame the menu came
// in. Read as the loader writes them, so the frame that switches counts too.
struct Fill {
  std::vector<std::string> texts;  // [0] as the scene starts, [i] after frame i
  std::vector<float> fills;
  int switchFrame = -1;  // the frame the menu replaced the splash
};

Fill runSplash(const std::vector<float>& frames) {
  Fill f;
  Ref<Image> bar(GameObject::Find("Canvas/BarTrack/Fill")->GetComponent<Image>());
  Ref<Text> percent(GameObject::Find("Canvas/Percent")->GetComponent<Text>());
  f.texts.push_back(percent->text());
  f.fills.push_back(bar->fillAmount);
  const int start = Time::frameCount;
  int observer = Text::addChangeObserver([&](const Text& t, const std::string&) {
    if (&t != percent.get()) return;
    size_t i = static_cast<size_t>(Time::frameCount - start);
    f.texts.resize(i + 1, f.texts.back());
    f.fills.resize(i + 1, f.fills.back());
    f.texts[i] = t.text();
    f.fills[i] = bar->fillAmount;
  });
  int loaded = SceneManager::addLoadedListener([&](const Scene& s) {
    if (s.buildIndex == kMenu) f.switchFrame = Time::frameCount - start;
  });
  for (float dt : frames) {
    World::get().tick(dt);
    if (f.switchFrame >= 0) break;
  }
  Text::removeChangeObserver(observer);
  SceneManager::removeLoadedListener(loaded);
  return f;
}

float splashDuration() { return GameObject::Find("Loader")->GetComponent<game::SceneLoader>()->fillDuration; }

// The menu is ready to come in at once (its file is read in the first frame),
// yet the bar fills for the whole duration and the switch waits for its end.
TEST_F(MenuScenes, SplashFillsForTheWholeDurationThenSwitches) {
  load(kSplash);
  const float duration = splashDuration();
  ASSERT_GT(duration, 1.0f) << "the scene sets a few seconds";
  EXPECT_EQ(game::SceneLoader().fillDuration, 10.0f) << "the field's own default";
  const int frames = static_cast<int>(duration / kFrame) + 5;
  Fill f = runSplash(std::vector<float>(frames, kFrame));
  ASSERT_GE(f.switchFrame, 0) << "the splash never switched";
  EXPECT_EQ(f.texts.front(), "0%");
  ASSERT_EQ(f.texts.size(), static_cast<size_t>(f.switchFrame) + 1);
  EXPECT_EQ(f.texts.back(), "100%") << "the switching frame shows a full bar";
  EXPECT_EQ(f.fills.back(), 1.0f);
  EXPECT_NE(f.texts[f.switchFrame - 1], "100%") << "and no frame before it does";
  // The switch comes in the frame the timer reaches the duration.
  EXPECT_EQ(f.switchFrame, static_cast<int>(std::ceil(duration / kFrame - 1e-3f)));
  for (size_t i = 1; i < f.fills.size(); ++i) EXPECT_LE(f.fills[i - 1], f.fills[i]) << "frame " << i;
  EXPECT_EQ(f.texts[f.texts.size() / 2], "50%");
  EXPECT_EQ(SceneManager::GetActiveScene().name, "MainMenu");
}

TEST_F(MenuScenes, FrameSpikePastTheEndFillsAndSwitchesInThatFrame) {
  load(kSplash);
  const float duration = splashDuration();
  const float spike = 0.3f;  // under the engine's cap on one frame's time
  int before = static_cast<int>((duration - spike * 0.5f) / kFrame);
  std::vector<float> frames(before, kFrame);
  frames.push_back(spike);
  Fill f = runSplash(frames);
  ASSERT_EQ(f.switchFrame, before + 1) << "switched in the spike's frame";
  EXPECT_EQ(f.texts[before + 1], "100%");
  EXPECT_EQ(f.fills[before + 1], 1.0f);
  EXPECT_NE(f.texts[before], "100%");
}

TEST_F(MenuScenes, SplashVersionTitleAndPointer) {
  Application::setPointerLocked(true);
  Application::setPointerVisible(false);
  load(kSplash);
  tick();
  EXPECT_EQ(find<Text>("Canvas/Version")->text(), std::string("v") + Application::version());
  EXPECT_EQ(find<Text>("Canvas/Title")->text(), game::texts::kGameTitle);
  EXPECT_FALSE(Application::pointerLocked());
  EXPECT_TRUE(Application::pointerVisible());
}

struct LogCase {
  const char* name;
  bool keepOn;
};
class SplashLog : public MenuScenes, public ::testing::WithParamInterface<LogCase> {};

TEST_P(SplashLog, DebugLinesStopAfterTheSplashUnlessKeptOn) {
  Log::keepEnabled(GetParam().keepOn);
  load(kSplash);
  tick();
  Log::setQuiet(false);
  ::testing::internal::CaptureStderr();
  Log::info("a debug line");
  Log::error("a damaged file");
  std::string err = ::testing::internal::GetCapturedStderr();
  Log::setQuiet(true);
  EXPECT_EQ(err.find("a debug line") != std::string::npos, GetParam().keepOn);
  EXPECT_NE(err.find("a damaged file"), std::string::npos) << "errors always print";
}
INSTANTIATE_TEST_SUITE_P(Switch, SplashLog,
                         ::testing::Values(LogCase{"Default", false}, LogCase{"DebugLogFlag", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuScenes, SplashAppliesTheStoredVolume) {
  PlayerPrefs::SetFloat(game::PrefsKeys::SoundVolume.name, 0.25f);
  load(kSplash);
  tick();
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.25f);
  EXPECT_FALSE(PlayerPrefs::HasKey(game::PrefsKeys::Sensitivity.name)) << "nothing else is written";
}

TEST_F(MenuScenes, SecondMainMenuGoesAndTheFirstStaysRegistered) {
  load(kMenu);
  tick();
  MainMenu* first = MainMenu::instance.get();
  ASSERT_NE(first, nullptr);
  GameObject* again = GameObject::Create("SecondMenu");
  Ref<MainMenu> second(again->AddComponent<MainMenu>());
  tick();
  tick();
  EXPECT_EQ(second.get(), nullptr) << "the second menu destroyed itself";
  EXPECT_EQ(MainMenu::instance.get(), first);
  EXPECT_TRUE(first->gameObject()->activeSelf());

  // After a scene change the slot is empty, and the next menu registers.
  load(kGame);
  EXPECT_EQ(MainMenu::instance.get(), nullptr);
  load(kMenu);
  tick();
  EXPECT_NE(MainMenu::instance.get(), nullptr);
  EXPECT_NE(MainMenu::instance.get(), first);
}

TEST_F(MenuScenes, MenuGivesThePointerBack) {
  Application::setPointerLocked(true);
  Application::setPointerVisible(false);
  load(kMenu);
  tick();
  EXPECT_FALSE(Application::pointerLocked());
  EXPECT_TRUE(Application::pointerVisible());
}

TEST_F(MenuScenes, PlayLeadsThroughThePanelsToTheGameAtTheEndOfTheBar) {
  load(kMenu);
  tick();
  click("Canvas/MainPanel/Play");
  EXPECT_FALSE(GameObject::Find("Canvas/MainPanel")) << "the main panel hides";
  click("Canvas/ModesPanel/PrankMode");
  EXPECT_EQ(GameObject::Find("Canvas/ModesPanel"), nullptr);
  click("Canvas/BabyPanel/Select");
  EXPECT_EQ(GameObject::Find("Canvas/BabyPanel"), nullptr);
  // Back leads back one step, and the baby chosen again leads on.
  ASSERT_NE(GameObject::Find("Canvas/GrandPaPanel"), nullptr);
  click("Canvas/GrandPaPanel/Back");
  EXPECT_NE(GameObject::Find("Canvas/BabyPanel"), nullptr);
  click("Canvas/BabyPanel/Select");
  click("Canvas/GrandPaPanel/Select");
  click("Canvas/GrandPaPanel/Play");
  ASSERT_NE(GameObject::Find("Canvas/LoadingPanel"), nullptr);
  float duration = find<game::SceneLoader_2>("Canvas/LoadingPanel")->fillDuration;
  int frames = 0;
  while (active() == kMenu && frames < 1000) {
    tick();
    ++frames;
  }
  EXPECT_EQ(active(), kGame);
  EXPECT_NEAR(frames * kFrame, duration, kFrame + 1e-4f);
}

// The one mode is offered as such; choosing it stores its number durably and
// opens the baby panel; back returns to the main panel and stores nothing.
TEST_F(MenuScenes, ModePanelStoresTheOneModeOrGoesBack) {
  load(kMenu);
  tick();
  click("Canvas/MainPanel/Play");
  ASSERT_NE(GameObject::Find("Canvas/ModesPanel"), nullptr);
  EXPECT_EQ(find<Text>("Canvas/ModesPanel/Note")->text(), game::texts::kOneModeNote);
  EXPECT_EQ(find<Text>("Canvas/ModesPanel/PrankMode/Label")->text(), game::texts::kPrankMode);
  click("Canvas/ModesPanel/Back");
  EXPECT_NE(GameObject::Find("Canvas/MainPanel"), nullptr);
  EXPECT_EQ(GameObject::Find("Canvas/ModesPanel"), nullptr);
  EXPECT_FALSE(game::PrefsKeys::GameMode.exists()) << "back chooses nothing";

  click("Canvas/MainPanel/Play");
  click("Canvas/ModesPanel/PrankMode");
  EXPECT_EQ(game::PrefsKeys::GameMode.get(), 1);
  EXPECT_EQ(GameObject::Find("Canvas/ModesPanel"), nullptr);
  EXPECT_NE(GameObject::Find("Canvas/BabyPanel"), nullptr);
}

// What the settings file on disk holds for `key` (-1 when absent): a choice
// counts once it is flushed, since the game scene may be the next to run.
class MenuScenesOnDisk : public MenuScenes {
 protected:
  void SetUp() override {
    MenuScenes::SetUp();
    dir = std::filesystem::temp_directory_path() / ("nh_menu_choices_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(PlayerPrefs::open(dir));
  }
  void TearDown() override {
    MenuScenes::TearDown();
    std::filesystem::remove_all(dir);
  }
  static int onDisk(std::string_view key) {
    std::ifstream in(PlayerPrefs::store().filePath());
    std::stringstream ss;
    ss << in.rdbuf();
    PrefsStore copy;
    copy.loadText(ss.str());
    return copy.hasKey(key) ? copy.getInt(key, 0) : -1;
  }
  std::filesystem::path dir;
};

TEST_F(MenuScenesOnDisk, TheModeIsFlushedWhenChosen) {
  load(kMenu);
  tick();
  click("Canvas/MainPanel/Play");
  click("Canvas/ModesPanel/PrankMode");
  EXPECT_EQ(onDisk(game::PrefsKeys::GameMode.name), 1);
}

struct PanelCase {
  const char* name;
  const char* button;
  const char* panel;
};
class MenuPanels : public MenuScenes, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(MenuPanels, OpensOverTheMainPanelAndCloses) {
  const PanelCase& c = GetParam();
  load(kMenu);
  tick();
  click(c.button);
  tick();
  std::string panel = std::string("Canvas/") + c.panel;
  ASSERT_NE(GameObject::Find(panel), nullptr);
  EXPECT_NE(GameObject::Find("Canvas/MainPanel"), nullptr) << "the main panel stays under it";
  click((panel + (std::string(c.panel) == "ExitPanel" ? "/No" : "/Back")).c_str());
  EXPECT_EQ(GameObject::Find(panel), nullptr);
  EXPECT_FALSE(Application::quitRequested());
}
INSTANTIATE_TEST_SUITE_P(Panels, MenuPanels,
                         ::testing::Values(PanelCase{"Settings", "Canvas/MainPanel/Settings", "SettingPanel"},
                                           PanelCase{"Exit", "Canvas/MainPanel/Exit", "ExitPanel"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MenuScenes, ExitYesQuits) {
  load(kMenu);
  tick();
  click("Canvas/MainPanel/Exit");
  click("Canvas/ExitPanel/Yes");
  EXPECT_TRUE(Application::quitRequested());
}

// A build configured without addresses: each page button says so and nothing
// is handed to the opener.
TEST_F(MenuScenes, PageWithoutAnAddressSaysSoAndOpensNothing) {
  std::vector<std::string> opened;
  Application::setUrlOpenerForTests([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  load(kMenu);
  tick();
  struct Page {
    game::pages::Page page;
    const char* button;
  };
  for (Page p : {Page{game::pages::Page::Rate, "Canvas/MainPanel/Rate"},
                 Page{game::pages::Page::Privacy, "Canvas/MainPanel/Privacy"},
                 Page{game::pages::Page::MoreGames, "Canvas/MainPanel/MoreGames"},
                 Page{game::pages::Page::OtherGame, "Canvas/MainPanel/OtherGame"}}) {
    if (!game::pages::address(p.page).empty()) continue;  // a build with this address configured
    Text* label = find<Text>((std::string(p.button) + "/Label").c_str());
    const std::string name = label->text();
    click(p.button);
    const std::string said = name + "\n" + std::string(game::texts::kPageNotInBuild);
    EXPECT_EQ(label->text(), said) << p.button;
    click(p.button);
    EXPECT_EQ(label->text(), said) << p.button << ": a second click says it once";
  }
  for (auto& u : opened) EXPECT_FALSE(u.empty());
  if (game::pages::address(game::pages::Page::Rate).empty()) {
    EXPECT_TRUE(opened.empty());
  }
}

// A build with addresses: an https one goes to the opener as it stands and
// the button keeps its label; anything else is refused with a log line and
// the button says the page could not be opened.
TEST_F(MenuScenes, ConfiguredPagesGoToTheOpenerOrAreRefused) {
  using game::pages::Page;
  std::vector<std::string> opened, log;
  Application::setUrlOpenerForTests([&](const std::string& u) {
    opened.push_back(u);
    return true;
  });
  int sink = Log::addSink([&](LogLevel, std::string_view m) { log.emplace_back(m); });
  game::pages::setAddressForTests(Page::Rate, "https://store.example.org/nappy?id=1&ref=menu");
  game::pages::setAddressForTests(Page::Privacy, "http://example.org/privacy");
  load(kMenu);
  tick();
  click("Canvas/MainPanel/Rate");
  click("Canvas/MainPanel/Privacy");
  EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example.org/nappy?id=1&ref=menu"}));
  EXPECT_EQ(find<Text>("Canvas/MainPanel/Rate/Label")->text(), "Rate us");
  EXPECT_EQ(find<Text>("Canvas/MainPanel/Privacy/Label")->text(),
            "Privacy policy\n" + std::string(game::texts::kPageNotOpened));
  bool refused = false;
  for (auto& l : log) refused = refused || l.find("OpenURL refused 'http://example.org/privacy'") == 0;
  EXPECT_TRUE(refused);
  Log::removeSink(sink);
  game::pages::setAddressForTests(Page::Rate, std::nullopt);
  game::pages::setAddressForTests(Page::Privacy, std::nullopt);
}

}  // namespace
