// The baby and GrandPa panels of the generated main menu: the five babies in the room, the
// camera glide between their poses and what is shown during and after it,
// the choice stored for the game scene, and the real game scene dressing its
// baby as the one chosen. Lists of poses and babies that disagree are refused.

#include <gtest/gtest.h>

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
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/prefs/prefs_store.h"
#include "engine/render/components.h"
#include "engine/ui/button.h"
#include "engine/ui/register_ui.h"
#include "game/core/PrefsKeys.h"
#include "game/core/Registration.h"
#include "game/grandpa/Registration.h"
#include "game/menus/GrandPaSelection.h"
#include "game/menus/PlayerSelection.h"
#include "game/menus/Registration.h"
#include "game/menus/SceneLoader_2.h"
#include "game/player/Registration.h"
#include "game/services/Registration.h"

using namespace engine;
using game::GrandPaSelection;
using game::PlayerSelection;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kMenu = 1, kGame = 2;
constexpr int kBabies = 5;

std::string sourceDir() {
  if (const char* s = std::getenv("NH_SOURCE_DIR")) return s;
  return NH_SOURCE_DIR;
}

class BabyPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    Log::resetForTests();
    World::get().reset();
    SceneManager::reset();
    PlayerPrefs::resetForTests();
    Application::resetForTests();
    Application::setHeadless(true);
    data::installSceneLoader();
    data::setAssetRoot(sourceDir() + "/assets");
    registerPhysicsComponents();
    registerNavComponents();
    registerRenderComponents();
    registerAnimComponents();
    registerAudioComponents();
    registerUiComponents();
    static bool gameTypes = false;
    if (!gameTypes) {
      game::registerCoreComponents();
      game::registerPlayerComponents();
      game::registerGrandpaComponents();
      game::registerMenusComponents();
      game::registerServicesComponents();
      gameTypes = true;
    }
    SceneManager::setBuildTable({BuildEntry{kMenu, "MainMenu", "scenes/main_menu.json", {}},
                                 BuildEntry{kGame, "Game", "scenes/game.json", {}}});
    dir = std::filesystem::temp_directory_path() / ("nh_baby_panel_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    ASSERT_TRUE(PlayerPrefs::open(dir));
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
    std::filesystem::remove_all(dir);
  }

  static void load(int index) {
    std::string error;
    ASSERT_TRUE(SceneManager::loadNow(index, &error)) << error;
  }
  static void tick(float dt = kFrame) { World::get().tick(dt); }
  static void seconds(float s) {
    for (int i = 0; i < static_cast<int>(s / kFrame + 0.5f); ++i) tick();
  }
  static void click(const std::string& path) {
    GameObject* go = GameObject::Find(path);
    ASSERT_NE(go, nullptr) << path;
    Button* b = go->GetComponent<Button>();
    ASSERT_NE(b, nullptr) << path;
    ASSERT_TRUE(b->click()) << path;
  }
  // The menu up to an open baby panel, its component and the babies.
  void openPanel() {
    load(kMenu);
    tick();
    click("Canvas/MainPanel/Play");
    click("Canvas/ModesPanel/PrankMode");
    GameObject* panel = GameObject::Find("Canvas/BabyPanel");
    ASSERT_NE(panel, nullptr);
    sel = panel->GetComponent<PlayerSelection>();
    ASSERT_NE(sel, nullptr);
    ASSERT_EQ(sel->Cats.size(), static_cast<size_t>(kBabies));
  }
  // Which babies are shown, as a string of 0/1 by index ("10000").
  std::string shown() const {
    std::string s;
    for (const auto& c : sel->Cats) s += c->activeSelf() ? '1' : '0';
    return s;
  }
  static std::string only(int i) {
    std::string s(kBabies, '0');
    s[i] = '1';
    return s;
  }
  Vec3 camera() const { return sel->mainCamera->position(); }
  Vec3 pose(int i) const { return sel->cameraPositions[i]->position(); }
  static float distance(Vec3 a, Vec3 b) { return (a - b).magnitude(); }

  static int onDisk(std::string_view key) {
    std::ifstream in(PlayerPrefs::store().filePath());
    std::stringstream ss;
    ss << in.rdbuf();
    PrefsStore copy;
    copy.loadText(ss.str());
    return copy.hasKey(key) ? copy.getInt(key, 0) : -1;
  }

  std::filesystem::path dir;
  PlayerSelection* sel = nullptr;
};

// The babies are hidden in the menu until the panel opens; opening shows them
// all while the camera glides, and from the glide's end only the current one,
// with the camera exactly on its pose.
TEST_F(BabyPanel, OpeningShowsEveryBabyUntilTheGlideEnds) {
  load(kMenu);
  tick();
  for (int i = 0; i < kBabies; ++i)
    EXPECT_FALSE(GameObject::Find("Baby" + std::to_string(i))) << "baby " << i << " before the panel";
  openPanel();
  const Vec3 start = camera();
  EXPECT_EQ(shown(), "11111");
  EXPECT_TRUE(sel->gliding());
  seconds(0.25f);
  EXPECT_EQ(shown(), "11111") << "still gliding";
  EXPECT_LT(distance(camera(), pose(0)), distance(start, pose(0)));
  EXPECT_GT(distance(camera(), pose(0)), 0.01f);
  seconds(0.3f);
  EXPECT_FALSE(sel->gliding());
  EXPECT_EQ(shown(), only(0));
  EXPECT_EQ(camera(), pose(0));
}

// Next and previous wrap round the row; during the glide the old baby stays
// the one shown, at its end the new one is.
TEST_F(BabyPanel, NextAndPreviousWrapAndSwapTheBabyAtTheGlidesEnd) {
  openPanel();
  seconds(0.6f);
  struct Step {
    const char* button;
    int to;
  };
  const Step steps[] = {{"Previous", 4}, {"Next", 0}, {"Next", 1}, {"Previous", 0}};
  int from = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.button) + " to " + std::to_string(s.to));
    click(std::string("Canvas/BabyPanel/") + s.button);
    EXPECT_EQ(sel->currentCatIndex, s.to);
    seconds(0.2f);
    EXPECT_EQ(shown(), only(from)) << "during the glide";
    seconds(0.35f);
    EXPECT_EQ(shown(), only(s.to));
    EXPECT_EQ(camera(), pose(s.to));
    from = s.to;
  }
}

// A second press within the glide starts the next glide from where the
// camera stopped, not from the pose it was heading for or the one it left.
TEST_F(BabyPanel, NextTwiceWithinAGlideGlidesOnFromWhereItStopped) {
  openPanel();
  seconds(0.6f);
  click("Canvas/BabyPanel/Next");
  seconds(0.2f);
  const Vec3 between = camera();
  ASSERT_GT(distance(between, pose(0)), 0.01f);
  ASSERT_GT(distance(between, pose(1)), 0.01f);
  click("Canvas/BabyPanel/Next");
  EXPECT_EQ(camera(), between) << "the new glide starts at t = 0";
  tick();
  EXPECT_LT(distance(camera(), between), distance(pose(1), between)) << "no jump to the first target";
  seconds(0.45f);
  EXPECT_EQ(shown(), only(0)) << "the second glide has not ended yet";
  seconds(0.1f);
  EXPECT_EQ(shown(), only(2));
  EXPECT_EQ(camera(), pose(2));
}

// Back hides the babies and returns to the mode panel; opening again comes
// back to the baby left, with everyone shown until its glide ends.
TEST_F(BabyPanel, ReopeningAfterBackReturnsToTheLastBaby) {
  openPanel();
  seconds(0.6f);
  click("Canvas/BabyPanel/Next");
  click("Canvas/BabyPanel/Next");
  seconds(0.6f);
  click("Canvas/BabyPanel/Back");
  EXPECT_EQ(shown(), "00000");
  EXPECT_FALSE(GameObject::Find("Canvas/BabyPanel"));
  ASSERT_NE(GameObject::Find("Canvas/ModesPanel"), nullptr);
  EXPECT_FALSE(game::PrefsKeys::SelectedBabyIndex.exists()) << "back chooses nothing";
  click("Canvas/ModesPanel/PrankMode");
  EXPECT_EQ(sel->currentCatIndex, 2);
  EXPECT_EQ(shown(), "11111");
  seconds(0.6f);
  EXPECT_EQ(shown(), only(2));
  EXPECT_EQ(camera(), pose(2));
}

// Select while the camera is still on its way writes the baby the panel is
// on, flushed, hides every baby and opens the panel that follows.
TEST_F(BabyPanel, SelectDuringAGlideStoresTheBabyShownAndMovesOn) {
  openPanel();
  seconds(0.6f);
  click("Canvas/BabyPanel/Previous");
  click("Canvas/BabyPanel/Previous");
  seconds(0.1f);
  ASSERT_TRUE(sel->gliding());
  click("Canvas/BabyPanel/Select");
  EXPECT_EQ(game::PrefsKeys::SelectedBabyIndex.get(), 3);
  EXPECT_EQ(onDisk(game::PrefsKeys::SelectedBabyIndex.name), 3);
  EXPECT_EQ(shown(), "00000");
  EXPECT_FALSE(GameObject::Find("Canvas/BabyPanel"));
  EXPECT_NE(GameObject::Find("Canvas/GrandPaPanel"), nullptr);
  seconds(0.6f);
  EXPECT_EQ(shown(), "00000") << "the stopped glide shows no baby later";
}

// The menu's baby and the game's are one prefab dressed from one table: the
// game scene, started after a choice, wears on its baby exactly what the
// chosen menu baby wore, part by part and colour by colour.
TEST_F(BabyPanel, TheGameSceneDressesItsBabyAsTheOneChosen) {
  const char* parts[] = {"Head/HeadTop/Hair0", "Head/HeadTop/Hair1", "Head/HeadTop/Hair2", "Head/Face",
                         "Body/BareBody",      "Body/Diaper",        "Body/Pajama"};
  auto dress = [&](GameObject* baby) {
    std::vector<std::string> out;
    for (const char* p : parts) {
      Transform* t = baby->transform()->Find(p);
      if (!t) {
        out.push_back(std::string(p) + " missing");
        continue;
      }
      std::string s = std::string(p) + (t->gameObject()->activeSelf() ? " shown" : " hidden");
      if (auto* r = t->gameObject()->GetComponent<MeshRenderer>())
        for (const auto& m : r->materials) {
          Color c = materialColor(m);
          std::ostringstream os;
          os << " " << c.r << "," << c.g << "," << c.b;
          s += os.str();
        }
      out.push_back(s);
    }
    return out;
  };
  for (int chosen : {3, 1}) {
    SCOPED_TRACE("baby " + std::to_string(chosen));
    openPanel();
    seconds(0.6f);
    for (int i = 0; i < chosen; ++i) click("Canvas/BabyPanel/Next");
    seconds(0.6f);
    const std::vector<std::string> menuLook = dress(sel->Cats[chosen].get());
    click("Canvas/BabyPanel/Select");
    load(kGame);
    tick();
    GameObject* player = GameObject::Find("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(dress(player), menuLook);
  }
}

// Poses and babies pair up by index: a scene whose lists disagree is
// refused with its file and field; at run time a list changed since then is
// held to the shorter one.
TEST_F(BabyPanel, PosesAndBabiesMustPairUp) {
  struct Case {
    const char* label;
    const char* cats;
    const char* poses;
    std::string fault;  // "" loads
  };
  const std::string at = "babies.json: /objects/0/components/0/cameraPositions: ";
  const Case cases[] = {
      {"Paired", R"(["@B0", "@B1"])", R"(["@P0", "@P1"])", ""},
      {"PoseMissing", R"(["@B0", "@B1"])", R"(["@P0"])",
       at + "one camera pose for each of the 2 babies in Cats, found 1"},
      {"PoseSpare", R"(["@B0"])", R"(["@P0", "@P1"])",
       at + "one camera pose for each of the 1 babies in Cats, found 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text =
        std::string(R"({"objects": [{"name": "Panel", "components": [{"type": "PlayerSelection", )") +
        R"("mainCamera": "@P0", "Cats": )" + c.cats + R"(, "cameraPositions": )" + c.poses +
        R"(}]}, {"name": "B0"}, {"name": "B1"}, {"name": "P0"}, {"name": "P1"}]})";
    std::vector<data::LoadError> errors;
    auto prepared = data::prepareSceneText(text, "babies.json", &errors);
    if (prepared) World::get().destroyBundle(prepared.bundle);
    if (c.fault.empty()) {
      EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].text());
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text().rfind(c.fault, 0), 0u) << errors[0].text();
  }

  openPanel();
  seconds(0.6f);
  sel->cameraPositions.resize(2);
  for (int i = 0; i < 3; ++i) click("Canvas/BabyPanel/Next");
  EXPECT_EQ(sel->currentCatIndex, 1) << "steps go round the two babies that have a pose";
  seconds(0.6f);
  EXPECT_EQ(shown(), only(1));
  sel->currentCatIndex = 4;  // past the poses
  click("Canvas/BabyPanel/Select");
  EXPECT_FALSE(game::PrefsKeys::SelectedBabyIndex.exists()) << "a baby without a pose is not stored";
}

// The GrandPa panel, opened from the baby panel.
class GrandPaPanel : public BabyPanel {
 protected:
  void openGrandPas() {
    openPanel();
    click("Canvas/BabyPanel/Select");
    GameObject* panel = GameObject::Find("Canvas/GrandPaPanel");
    ASSERT_NE(panel, nullptr);
    gp = panel->GetComponent<GrandPaSelection>();
    ASSERT_NE(gp, nullptr);
    ASSERT_EQ(gp->GrandPas.size(), 5u);
  }
  std::string shownGrandPas() const {
    std::string s;
    for (const auto& g : gp->GrandPas) s += g->activeSelf() ? '1' : '0';
    return s;
  }
  // Which GrandPas wear their marker and outline ("00100").
  std::string marked() const {
    std::string s;
    for (const auto& g : gp->GrandPas) {
      bool marker = g->transform()->GetChild(0)->gameObject()->activeSelf();
      bool outline = g->GetComponent<Outline>()->enabled();
      s += marker && outline ? '1' : (marker || outline ? '?' : '0');
    }
    return s;
  }
  float arrowOff(float heading) const {
    return angle(gp->arrowIndicator->rotation(), Quat::euler(-90, heading, 0));
  }
  Vec3 cam() const { return gp->mainCamera->position(); }
  bool playShown() const { return gp->playButton->activeSelf(); }
  GrandPaSelection* gp = nullptr;
};

// Round the ring: from the last GrandPa next goes to the first and the arrow
// turns from his heading to the first one's in 0.2 s; his marker and outline
// are the only ones on, and the arrow's tip points at him.
TEST_F(GrandPaPanel, NextFromTheLastTurnsTheArrowToTheFirst) {
  openGrandPas();
  seconds(0.3f);
  EXPECT_EQ(marked(), "10000");
  click("Canvas/GrandPaPanel/Previous");
  seconds(0.3f);
  EXPECT_EQ(gp->currentGrandPaIndex, 4);
  EXPECT_LT(arrowOff(-285), 0.5f);
  EXPECT_EQ(marked(), "00001");
  click("Canvas/GrandPaPanel/Next");
  EXPECT_EQ(gp->currentGrandPaIndex, 0);
  seconds(0.1f);
  EXPECT_GT(arrowOff(15), 1.0f) << "still turning";
  EXPECT_GT(arrowOff(-285), 1.0f);
  seconds(0.12f);
  EXPECT_LT(arrowOff(15), 0.5f);
  EXPECT_EQ(marked(), "10000");
  Vec3 tip = gp->arrowIndicator->rotation() * Vec3{0, -1, 0};
  Vec3 toHim = gp->GrandPas[0]->transform()->position() - gp->arrowIndicator->position();
  tip.y = toHim.y = 0;
  EXPECT_GT(dot(tip.normalized(), toHim.normalized()), 0.99f) << "the tip points at him";
}

// Select stores him, glides close and shows play over him alone; next from
// there glides back out, shows them all, hides play and moves on.
TEST_F(GrandPaPanel, NextWhileSelectedGlidesBackThenMovesOn) {
  openGrandPas();
  seconds(0.3f);
  const Vec3 overview = gp->cameraOriginalPose->position();
  EXPECT_EQ(cam(), overview);
  EXPECT_EQ(shownGrandPas(), "11111");
  EXPECT_FALSE(playShown());
  click("Canvas/GrandPaPanel/Next");
  click("Canvas/GrandPaPanel/Select");
  EXPECT_TRUE(gp->isSelected);
  EXPECT_EQ(game::PrefsKeys::SelectedGrandPaIndex.get(), 1);
  EXPECT_EQ(onDisk(game::PrefsKeys::SelectedGrandPaIndex.name), 1);
  EXPECT_EQ(shownGrandPas(), "01000");
  EXPECT_TRUE(playShown());
  seconds(0.25f);
  EXPECT_EQ(cam(), gp->GrandPaCameraPositions[1]->position());
  click("Canvas/GrandPaPanel/Next");
  EXPECT_FALSE(gp->isSelected);
  EXPECT_FALSE(playShown());
  EXPECT_EQ(shownGrandPas(), "11111");
  EXPECT_EQ(gp->currentGrandPaIndex, 2);
  EXPECT_EQ(marked(), "00100");
  seconds(0.25f);
  EXPECT_EQ(cam(), overview);
}

// Select right after opening: both glides run, the overview one (started
// first) ends first and shows everyone, the close-up ends last.
TEST_F(GrandPaPanel, SelectJustAfterOpeningEndsCloseWithEveryoneShown) {
  openGrandPas();
  seconds(0.05f);
  click("Canvas/GrandPaPanel/Select");
  EXPECT_EQ(shownGrandPas(), "10000");
  seconds(0.4f);
  EXPECT_EQ(cam(), gp->GrandPaCameraPositions[0]->position());
  EXPECT_EQ(shownGrandPas(), "11111");
  EXPECT_TRUE(gp->isSelected);
}

// Play hides the GrandPas, shows the loading bar and, at its end, the game
// scene shows the GrandPa chosen and no other.
TEST_F(GrandPaPanel, PlayLoadsTheGameWithTheGrandPaChosen) {
  openGrandPas();
  seconds(0.3f);
  click("Canvas/GrandPaPanel/Next");
  click("Canvas/GrandPaPanel/Next");
  click("Canvas/GrandPaPanel/Select");
  click("Canvas/GrandPaPanel/Play");
  EXPECT_EQ(shownGrandPas(), "00000");
  ASSERT_NE(GameObject::Find("Canvas/LoadingPanel"), nullptr);
  for (int i = 0; i < 1000 && SceneManager::GetActiveScene().buildIndex == kMenu; ++i) tick();
  ASSERT_EQ(SceneManager::GetActiveScene().buildIndex, kGame);
  tick();
  std::string shown;
  for (const char* name : {"GrandPa", "GrandPa1", "GrandPa2", "GrandPa3", "GrandPa4"})
    shown += GameObject::Find(name) ? '1' : '0';
  EXPECT_EQ(shown, "00100");
}

// Close-ups and headings pair up with the GrandPas, or the scene is refused.
TEST_F(GrandPaPanel, PosesAndHeadingsMustPairUpWithTheGrandPas) {
  struct Case {
    const char* label;
    const char* poses;
    const char* headings;
    std::string fault;  // "" loads
  };
  const std::string at = "grandpas.json: /objects/0/components/0/";
  const Case cases[] = {
      {"Paired", R"(["@P0", "@P1"])", "[10, 20]", ""},
      {"PoseMissing", R"(["@P0"])", "[10, 20]",
       at + "GrandPaCameraPositions: one close-up pose for each of the 2 GrandPas, found 1"},
      {"DefaultHeadingsForTwo", R"(["@P0", "@P1"])", "",
       at + "grandPaRotationsY: one arrow heading for each of the 2 GrandPas, found 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::string headings = *c.headings ? std::string(R"(, "grandPaRotationsY": )") + c.headings : "";
    const std::string text =
        std::string(R"({"objects": [{"name": "Panel", "components": [{"type": "GrandPaSelection", )") +
        R"("GrandPas": ["@G0", "@G1"], "GrandPaCameraPositions": )" + c.poses + headings +
        R"(}]}, {"name": "G0"}, {"name": "G1"}, {"name": "P0"}, {"name": "P1"}]})";
    std::vector<data::LoadError> errors;
    auto prepared = data::prepareSceneText(text, "grandpas.json", &errors);
    if (prepared) World::get().destroyBundle(prepared.bundle);
    if (c.fault.empty()) {
      EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors[0].text());
      continue;
    }
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].text().rfind(c.fault, 0), 0u) << errors[0].text();
  }
}

}  // namespace
