// The tool panel of the generated main menu, opened from the GrandPa panel's
// Tools button: skins stepping round GrandPa's shared material, select held
// back until a tool is chosen, presses that run once however often the panel
// opens, and the choice worn by GrandPa in the game scene.

#include "engine/core/log.h"
#include "engine/render/material.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/GameTexts.h"
#include "game/grandpa/GrandPaChoices.h"
#include "game/menus/GrannyPanSelection.h"
#include "tests/game/menus/choice_panels.h"

namespace {
using namespace choice_test;
using game::GrandPaChoices;
using game::GrannyPanSelection;

class ToolPanel : public GrandPaPanel {
 protected:
  void openTools() {
    openGrandPas();
    seconds(0.3f);
    click("Canvas/GrandPaPanel/Tools");
    GameObject* panel = GameObject::Find("Canvas/ToolPanel");
    ASSERT_NE(panel, nullptr);
    tp = panel->GetComponent<GrannyPanSelection>();
    ASSERT_NE(tp, nullptr);
    ASSERT_EQ(tp->Tools.size(), 3u);
    ASSERT_EQ(tp->grannyTextures.size(), 3u);
    tick();  // the panel's first frame: its start loads the skin
  }
  // Which tool models stand on the table ("010").
  std::string toolsShown() const {
    std::string s;
    for (const auto& t : tp->Tools) s += t->activeSelf() ? '1' : '0';
    return s;
  }
  std::string marks() const {
    std::string s;
    for (const auto& m : tp->toolSelectionIndicators) s += m->gameObject()->activeSelf() ? '1' : '0';
    return s;
  }
  std::string skinWorn() const { return tp->grannyRenderer->texture; }
  bool selectShown() const { return tp->SelectButton->activeSelf(); }
  GrannyPanSelection* tp = nullptr;
};

// The skin index read from the store (wrapped into range when it lies
// outside the textures), then one step of a skin button: the index, the
// store on disk and the texture on GrandPa's material all agree.
TEST_F(ToolPanel, SkinButtonsWrapRoundTheTextures) {
  struct Case {
    const char* label;
    int stored;
    const char* press;  // "" none
    int skin;
  };
  const Case cases[] = {
      {"RightFromTheLast", 2, "SkinRight", 0}, {"LeftFromTheLast", 2, "SkinLeft", 1},
      {"LeftFromTheFirst", 0, "SkinLeft", 2},  {"StoredPastTheEnd", 7, "", 1},
      {"StoredBelowZero", -1, "", 2},          {"StoredPastTheEndThenRight", 5, "SkinRight", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    World::get().reset();
    game::PrefsKeys::GrannyTextureIndex.set(c.stored);
    openTools();
    if (*c.press) click(std::string("Canvas/ToolPanel/") + c.press);
    EXPECT_EQ(tp->currentTextureIndex, c.skin);
    EXPECT_EQ(skinWorn(), tp->grannyTextures[c.skin]);
    if (*c.press) {
      EXPECT_EQ(game::PrefsKeys::GrannyTextureIndex.get(), c.skin);
      EXPECT_EQ(onDisk(game::PrefsKeys::GrannyTextureIndex.name), c.skin);
    }
    // Every GrandPa wears the one material: the menu's own five too.
    Transform* theirs = gp->GrandPas[2]->transform()->Find("Model/GrandPaSkin");
    ASSERT_NE(theirs, nullptr);
    EXPECT_EQ(theirs->gameObject()->GetComponent<MeshRenderer>()->material(), tp->grannyRenderer);
  }
}

// Select says what is missing until a tool is pressed; a tool press shows
// its model and marker alone and brings select; select stores the tool and
// the game scene follows at once, with that tool in the chosen GrandPa's hand.
TEST_F(ToolPanel, SelectWaitsForAToolThenPlaysWithIt) {
  openTools();
  EXPECT_FALSE(selectShown());
  EXPECT_EQ(toolsShown(), "000");
  EXPECT_EQ(marks(), "000");
  EXPECT_FALSE(tp->tooltext->gameObject()->activeSelf());
  tp->Select();  // its button is hidden; the handler still holds its ground
  EXPECT_TRUE(tp->tooltext->gameObject()->activeSelf());
  EXPECT_EQ(tp->tooltext->text(), game::texts::kSelectToolFirst);
  EXPECT_TRUE(tp->gameObject()->activeSelf()) << "stays on the panel";
  EXPECT_FALSE(game::PrefsKeys::SelectedToolIndex.exists());

  click("Canvas/ToolPanel/Tool2");
  EXPECT_FALSE(tp->tooltext->gameObject()->activeSelf()) << "the hint goes once a tool is chosen";
  click("Canvas/ToolPanel/Tool1");
  EXPECT_TRUE(selectShown());
  EXPECT_EQ(toolsShown(), "010");
  EXPECT_EQ(marks(), "010");
  click("Canvas/ToolPanel/SkinRight");
  click("Canvas/ToolPanel/Select");
  EXPECT_EQ(onDisk(game::PrefsKeys::SelectedToolIndex.name), 1);
  EXPECT_TRUE(GameObject::Find("Canvas/LoadingPanel")->activeSelf());
  EXPECT_FALSE(tp->gameObject()->activeSelf());
  tick();
  ASSERT_EQ(SceneManager::GetActiveScene().buildIndex, kGame) << "no timed bar before the game";
  tick();
  GameObject* grandpa = GameObject::Find("GrandPa");
  ASSERT_NE(grandpa, nullptr) << "GrandPa 0 was chosen";
  auto* choices = grandpa->GetComponent<GrandPaChoices>();
  ASSERT_NE(choices, nullptr);
  EXPECT_EQ(choices->toolShown(), 1);
  EXPECT_TRUE(GameObject::Find("GrandPa/ArmL/HandL/RollingPin")->activeInHierarchy());
  EXPECT_EQ(choices->skinMaterial->texture, choices->skinTextures[1]);
}

// Open, leave, open again: a press still runs its handler once (a skin
// step moves one skin, a tool button has one listener), the chosen tool is
// back on the table, and nothing of the panel stays in the room in between.
TEST_F(ToolPanel, ReopenedPanelRunsEachPressOnce) {
  openTools();
  click("Canvas/ToolPanel/Tool0");
  click("Canvas/ToolPanel/Back");
  EXPECT_TRUE(GameObject::Find("Canvas/BabyPanel")->activeSelf());
  EXPECT_EQ(toolsShown(), "000");
  EXPECT_FALSE(tp->Granny->activeSelf());
  click("Canvas/BabyPanel/Select");
  seconds(0.3f);
  click("Canvas/GrandPaPanel/Tools");
  tick();
  EXPECT_EQ(shownGrandPas(), "00000") << "the GrandPas leave the room for the tools";
  EXPECT_TRUE(tp->Granny->activeSelf());
  EXPECT_EQ(toolsShown(), "100");
  EXPECT_TRUE(selectShown());
  const int before = tp->currentTextureIndex;
  click("Canvas/ToolPanel/SkinRight");
  EXPECT_EQ(tp->currentTextureIndex, (before + 1) % 3);
  for (const auto& b : tp->toolButtons) EXPECT_EQ(b->listenerCount(), 1u);
  click("Canvas/ToolPanel/Tool2");
  EXPECT_EQ(toolsShown(), "001");
  EXPECT_EQ(marks(), "001");
}

// In the game scene the stored choices are read once more: an index the
// lists do not hold leaves his hand empty or his skin as it was, with a line.
TEST_F(ToolPanel, GameSceneRangeChecksTheStoredChoices) {
  struct Case {
    const char* label;
    int tool;  // -100: absent
    int skin;
    int toolShown;
    int skinWorn;  // -1: the one worn before
  };
  const Case cases[] = {
      {"NoToolStored", -100, 0, -1, 0},
      {"Chosen", 2, 2, 2, 2},
      {"PastTheEnd", 3, 3, -1, -1},
      {"BelowZero", -1, -5, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    World::get().reset();
    PlayerPrefs::store().clear();
    if (c.tool != -100) game::PrefsKeys::SelectedToolIndex.set(c.tool);
    game::PrefsKeys::GrannyTextureIndex.set(c.skin);
    const MaterialRef skin = materialNamed("grandpa_cardigan");
    setMaterialTexture(skin, "white");
    std::vector<std::string> lines;
    int sink = Log::addSink([&](LogLevel, std::string_view m) { lines.emplace_back(m); });
    load(kGame);
    tick();
    Log::removeSink(sink);
    auto* choices = GameObject::Find("GrandPa")->GetComponent<GrandPaChoices>();
    ASSERT_NE(choices, nullptr);
    EXPECT_EQ(choices->skinMaterial, skin);
    EXPECT_EQ(choices->toolShown(), c.toolShown);
    EXPECT_EQ(skin->texture, c.skinWorn < 0 ? std::string("white") : choices->skinTextures[c.skinWorn]);
    const bool toolLine = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
      return l.find("his hand stays empty") != std::string::npos;
    });
    EXPECT_EQ(toolLine, c.tool != -100 && c.toolShown < 0);
  }
}

// One button per tool (and markers, when given, as many), and skins that can
// be drawn, or the scene is refused with the file and the field named.
TEST_F(ToolPanel, ToolListsMustPairUp) {
  struct Case {
    const char* label;
    const char* buttons;
    const char* extra;
    std::string fault;  // "" loads
  };
  const std::string at = "tools.json: /objects/0/components/0/";
  const Case cases[] = {
      {"Paired", R"(["@B0", "@B1"])", "", ""},
      {"ButtonMissing", R"(["@B0"])", "",
       at + "toolButtons: one button for each of the 2 tools in Tools, found 1"},
      {"ExtraButton", R"(["@B0", "@B1", "@B1"])", "",
       at + "toolButtons: one button for each of the 2 tools in Tools, found 3"},
      {"MarkerShort", R"(["@B0", "@B1"])", R"(, "toolSelectionIndicators": ["@B0"])",
       at + "toolSelectionIndicators: one indicator (or null) for each of the 2 tools in Tools, found 1"},
      {"MarkerNull", R"(["@B0", "@B1"])", R"(, "toolSelectionIndicators": [null, "@B1"])", ""},
      {"UnknownSkin", R"(["@B0", "@B1"])", R"(, "grannyTextures": ["white", "plaid"])",
       at + "grannyTextures/1: unknown texture 'plaid'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string text =
        std::string(R"({"objects": [{"name": "Panel", "components": [{"type": "GrannyPanSelection", )") +
        R"("Tools": ["@T0", "@T1"], "toolButtons": )" + c.buttons + c.extra +
        R"(}]}, {"name": "T0"}, {"name": "T1"},
           {"name": "B0", "components": [{"type": "Button"}, {"type": "Image"}]},
           {"name": "B1", "components": [{"type": "Button"}, {"type": "Image"}]}]})";
    expectSceneFault(text, "tools.json", c.fault);
  }
}

}  // namespace
