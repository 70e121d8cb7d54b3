// The GrandPa panel of the generated main menu: the arrow turning to the
// current GrandPa, his outline and marker, the close-up on select and the
// glide back out, and play loading the game with the GrandPa chosen.

#include "tests/game/menus/choice_panels.h"

namespace {
using namespace choice_test;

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

// Back to the babies takes the GrandPas out of the room; coming again brings them back.
TEST_F(GrandPaPanel, BackLeavesNoGrandPaBehindTheBabies) {
  openGrandPas();
  seconds(0.3f);
  EXPECT_EQ(shownGrandPas(), "11111");
  click("Canvas/GrandPaPanel/Back");
  EXPECT_EQ(shownGrandPas(), "00000");
  ASSERT_NE(GameObject::Find("Canvas/BabyPanel"), nullptr);
  click("Canvas/BabyPanel/Select");
  seconds(0.3f);
  EXPECT_EQ(shownGrandPas(), "11111");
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
    expectSceneFault(text, "grandpas.json", c.fault);
  }
}

}  // namespace
