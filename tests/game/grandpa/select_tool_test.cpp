// GrandPa's tool choice: stored, and the tablet's GrandPa picture follows it
// (picture 0 for an index past the list, as the GrandPa list shows GrandPa 0).

#include <gtest/gtest.h>

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/image.h"
#include "game/core/MobileManager.h"
#include "game/grandpa/GrandPa.h"

using namespace engine;

namespace {

// One table row: the label becomes the test's name, the index goes to SelectTool, and the picture
// is the sprite name the tablet must show afterwards.
struct ToolCase {
  const char* label;
  int index;
  const char* picture;
};
// GoogleTest finds this by argument-dependent lookup and prints the label for a failing case
// instead of the struct's raw bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.label; }

class SelectTool : public ::testing::TestWithParam<ToolCase> {
 protected:
  void SetUp() override {
    // World and prefs outlive a test, so both are cleared on each side of it; otherwise a stored
    // index could satisfy the next case.
    World::get().reset();
    PlayerPrefs::resetForTests();
  }
  void TearDown() override {
    World::get().reset();
    PlayerPrefs::resetForTests();
  }
};

TEST_P(SelectTool, StoresTheToolAndSetsTheTabletsGrandPaPicture) {
  const ToolCase& c = GetParam();
  World::get().beginBatch();
  auto* tablet = GameObject::Create("Tablet")->AddComponent<game::MobileManager>();
  tablet->GrannyImage = GameObject::Create("GrannyImage")->AddComponent<Image>();
  tablet->GrandPaSprite = {"grandpa0", "grandpa1", "grandpa2", "grandpa3", "grandpa4"};
  auto* grandpa = GameObject::Create("GrandPa")->AddComponent<game::GrandPa>();
  World::get().endBatch();
  grandpa->SelectTool(c.index);
  // The index is stored unclamped, so 9 stays 9 although the picture falls back to 0. No case uses
  // -1, so a missing key cannot pass.
  EXPECT_EQ(PlayerPrefs::GetInt("SelectedToolIndex", -1), c.index);
  EXPECT_EQ(tablet->GrannyImage->sprite, c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, SelectTool,
    ::testing::Values(ToolCase{"First", 0, "grandpa0"}, ToolCase{"Fourth", 3, "grandpa3"},
                      ToolCase{"PastTheList", 9, "grandpa0"}, ToolCase{"Negative", -2, "grandpa0"}),
    [](const ::testing::TestParamInfo<ToolCase>& i) { return std::string(i.param.label); });

}  // namespace
