// The baby panel of the generated main menu: the five babies in the room, the
// camera glide between their poses and what is shown during and after it,
// the choice stored for the game scene, and the real game scene dressing its
// baby as the one chosen. Lists of poses and babies that disagree are refused.

#include "tests/game/menus/choice_panels.h"

namespace {
using namespace choice_test;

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
    expectSceneFault(text, "babies.json", c.fault);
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

}  // namespace
