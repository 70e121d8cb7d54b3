// The baby's looks, the GrandPa chooser and the tablet on a small scene made
// in code: every look of the table against a baby dressed in something else
// first, the GrandPa list with indexes inside and outside it, the tablet's
// choices and its close, and the two open buttons in either creation order.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/components.h"
#include "engine/ui/image.h"
#include "game/core/GameManager.h"
#include "game/core/MobileManager.h"
#include "game/core/SelectPlayer.h"

using namespace engine;
using game::GameManager;
using game::MobileManager;
using game::SelectPlayer;

namespace {

// Red is the only channel that varies, which gives each list entry a colour of its own: 0.1 and
// 0.2 for the nappies, 0.3 to 0.5 for the pyjamas, 0.6 to 0.8 for the skins and 0.9 for the gum.
MaterialRef mat(float r) { return makeMaterial(Color{r, 0.5f, 0.5f, 1}); }

class Looks : public ::testing::Test {
 protected:
  // The world, the prefs and the log are shared by the whole process, so they are put in a known
  // state before each test. The sink copies each line into `logged`, because the view it is handed
  // need not outlive the call.
  void SetUp() override {
    World::get().reset();
    PlayerPrefs::resetForTests();
    logSink = Log::addSink([this](LogLevel, std::string_view line) { logged.emplace_back(line); });
  }
  void TearDown() override {
    // The sink holds `this`, so it must be gone before the fixture is destroyed. Removing it first
    // also keeps the lines of the resets below out of `logged`.
    Log::removeSink(logSink);
    World::get().reset();
    PlayerPrefs::resetForTests();
  }

  // Fills every slot with the 0.01 material, which is in none of the chooser's lists, so a slot
  // that a look never wrote can be told from one it did.
  static MeshRenderer* part(const char* name, int slots) {
    auto* r = GameObject::Create(name)->AddComponent<MeshRenderer>();
    for (int i = 0; i < slots; ++i) r->materials.push_back(mat(0.01f));
    return r;
  }

  // The baby's parts and lists, and `grandPas` GrandPa objects; nothing starts.
  SelectPlayer* makeChooser(int grandPas = 5) {
    auto* s = GameObject::Create("SelectPlayer")->AddComponent<SelectPlayer>();
    // Hair i sits at index i, which lets the tests compare a row's hair number with the list
    // position directly. The tuft added below gets index 3.
    for (int i = 0; i < 3; ++i) s->hairs.push_back(GameObject::Create("Hair" + std::to_string(i)));
    s->hairs.push_back(GameObject::Create("BabyTuft"));  // the model's own, which no look shows
    for (int i = 0; i < grandPas; ++i)
      s->grandPa.push_back(GameObject::Create("GrandPa" + std::to_string(i)));
    // Slot counts matter to the checks: face, pyjama and skin have a slot 0 for the skin tone and
    // a slot 1 for something else, while the nappy and the bare body have one slot each.
    s->face = part("Face", 2);
    s->pajama = part("Pajama", 2);
    s->diaper = part("Diaper", 1);
    s->body = part("BareBody", 1);
    s->skinMesh = part("BabySkin", 2);
    // The lists are just long enough for the table below: nappy colours 0 and 1, pyjamas 0 to 2,
    // skins 0 to 2. A row with a higher number would read past the end in the test itself.
    s->DiaperMaterails = {mat(0.1f), mat(0.2f)};
    s->pajamaMaterials = {mat(0.3f), mat(0.4f), mat(0.5f)};
    s->skinMaterail = {mat(0.6f), mat(0.7f), mat(0.8f)};
    s->babyGumMaterial = {mat(0.9f)};
    return s;
  }

  // Returns the indexes in ascending order, so comparing with a one-element vector proves both
  // that a single GrandPa is shown and which one it is.
  static std::vector<int> shownGrandPas(const SelectPlayer& s) {
    std::vector<int> shown;
    for (size_t i = 0; i < s.grandPa.size(); ++i)
      if (s.grandPa[i]->activeSelf()) shown.push_back(static_cast<int>(i));
    return shown;
  }

  // Counts lines, not occurrences: a line that holds the word twice still adds one, since the
  // comparison yields 0 or 1.
  int loggedWith(const std::string& word) const {
    int n = 0;
    for (const auto& l : logged) n += l.find(word) != std::string::npos;
    return n;
  }

  std::vector<std::string> logged;
  int logSink = 0;
};

// ---- the baby's looks ----------------------------------------------------

struct LookCase {
  // Used as the test's name too, so it may hold only letters, digits and underscores and must be
  // unique in its table.
  const char* label;
  int index;
  int hair;  // the one hair shown, -1 none
  bool pyjama;
  // Indexes `pajamaMaterials` when `pyjama` is true and `DiaperMaterails` when it is false.
  int outfit;  // nappy or pyjama colour
  // Index in `skinMaterail`; the same tone is expected on the face, the model's skin and whichever
  // of pyjama or bare body is worn.
  int skin;
};
// GoogleTest finds this by argument lookup and prints the label in failures instead of the
// struct's raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.label; }

class BabyLook : public Looks, public ::testing::WithParamInterface<LookCase> {};

TEST_P(BabyLook, DressesTheBabyAsItsRowSays) {
  const LookCase& c = GetParam();
  SelectPlayer* s = makeChooser();
  // Dressed in another look first, so a part the look forgets shows up.
  s->LoadPlayer(c.pyjama ? 0 : 4);
  // Hairs 0 and 3 are forced on because the first look may leave them hidden. Row 3 must keep hair
  // 0 and drop hair 3, and the other rows must drop both.
  s->hairs[0]->SetActive(true);
  s->hairs[3]->SetActive(true);
  // Read after the first dressing, so the later check is that this look leaves slot 1 as it found
  // it.
  const MaterialRef rest = s->skinMesh->materials.at(1);
  s->LoadPlayer(c.index);
  // A bald row has hair -1, which equals no h, so all four hairs are then expected to be hidden.
  for (int h = 0; h < 4; ++h) EXPECT_EQ(s->hairs[h]->activeSelf(), h == c.hair) << "hair " << h;
  EXPECT_EQ(s->pajama->gameObject()->activeSelf(), c.pyjama);
  EXPECT_EQ(s->diaper->gameObject()->activeSelf(), !c.pyjama);
  EXPECT_EQ(s->body->gameObject()->activeSelf(), !c.pyjama);
  const MaterialRef skin = s->skinMaterail[c.skin];
  EXPECT_EQ(s->face->materials.at(0), skin);
  EXPECT_EQ(s->face->materials.at(1), s->babyGumMaterial[0]);
  // The model's skin takes the tone; its other primitive keeps its own.
  EXPECT_EQ(s->skinMesh->materials.at(0), skin);
  EXPECT_EQ(s->skinMesh->materials.at(1), rest);
  if (c.pyjama) {
    EXPECT_EQ(s->pajama->materials.at(0), skin);
    EXPECT_EQ(s->pajama->materials.at(1), s->pajamaMaterials[c.outfit]);
  } else {
    EXPECT_EQ(s->diaper->material(), s->DiaperMaterails[c.outfit]);
    EXPECT_EQ(s->body->material(), skin);
  }
}

// The second value is the look's index and the rest is what it must show. For example, look 4
// expects no hair, the pyjama with `pajamaMaterials[2]` in slot 1, and `skinMaterail[2]` in slot
// 0.
INSTANTIATE_TEST_SUITE_P(Table, BabyLook,
                         ::testing::Values(LookCase{"HairOneNappyFirstColour", 0, 1, false, 0, 0},
                                           LookCase{"BaldNappySecondColour", 1, -1, false, 1, 0},
                                           LookCase{"HairTwoFirstPyjama", 2, 2, true, 0, 0},
                                           LookCase{"HairZeroSecondSkin", 3, 0, true, 1, 1},
                                           LookCase{"BaldThirdPyjamaThirdSkin", 4, -1, true, 2, 2}),
                         [](const ::testing::TestParamInfo<LookCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(Looks, ALookOutsideTheTableOnlyTakesTheHairOff) {
  // One index far past the end, one below zero, and `kBabyLooks` itself, the first value after the
  // last valid look.
  for (int index : {99, -1, SelectPlayer::kBabyLooks}) {
    SelectPlayer* s = makeChooser();
    s->LoadPlayer(3);
    // These are copies of the vectors, taken while look 3 is worn; references would follow the
    // change they are meant to detect.
    const auto face = s->face->materials, pajama = s->pajama->materials, skin = s->skinMesh->materials;
    // Look 3 shows hair 0, and hair 3 is added by hand, so the refused look has two visible hairs
    // to take off.
    s->hairs[3]->SetActive(true);
    // Drops the lines of the set-up, so the size checked below counts only what the refused look
    // reports.
    logged.clear();
    s->LoadPlayer(index);
    EXPECT_EQ(s->skinMesh->materials, skin) << index;
    for (int h = 0; h < 4; ++h) EXPECT_FALSE(s->hairs[h]->activeSelf()) << index;
    EXPECT_TRUE(s->pajama->gameObject()->activeSelf()) << index;
    EXPECT_FALSE(s->diaper->gameObject()->activeSelf()) << index;
    EXPECT_FALSE(s->body->gameObject()->activeSelf()) << index;
    EXPECT_EQ(s->face->materials, face) << index;
    EXPECT_EQ(s->pajama->materials, pajama) << index;
    EXPECT_EQ(logged.size(), 1u) << index;
    // Each pass builds a chooser with the same object names, so the old one is cleared away first.
    // `s` must not be used after this.
    World::get().reset();
  }
}

TEST_F(Looks, ShortListsLeaveTheirSlotsAndSayWhich) {
  SelectPlayer* s = makeChooser();
  // Leaves one pyjama, no skin and one hair, so looks 4 and 2 ask for entries beyond the ends of
  // these lists.
  s->pajamaMaterials.resize(1);
  s->skinMaterail.clear();
  s->hairs.resize(1);
  // Still the 0.01 materials from `part`, as no look has been worn yet. Look 4 finds neither its
  // skin nor its pyjama colour, so both slots must stay like this.
  const auto before = s->pajama->materials;
  s->LoadPlayer(4);  // pyjama 2, skin 2: neither is there
  EXPECT_TRUE(s->pajama->gameObject()->activeSelf());
  EXPECT_EQ(s->pajama->materials, before);
  s->LoadPlayer(2);  // hair 2 is missing
  EXPECT_FALSE(s->hairs[0]->activeSelf());
  // At least one line is asked for, not an exact number, so how often a short list is reported
  // stays open.
  EXPECT_GE(loggedWith("pajamaMaterials"), 1);
  EXPECT_GE(loggedWith("hair 2"), 1);
  // Three lists are short here, yet the check gives back one place, and the test pins it to the
  // hairs.
  std::string at;
  EXPECT_NE(game::checkLookLists(*s, {}, &at), "");
  EXPECT_EQ(at, "/hairs");
}

// ---- the GrandPas --------------------------------------------------------

struct GrandPaCase {
  const char* label;
  // The index asked for; `shown` is the GrandPa expected in its place, and `logLines` the exact
  // number of lines that call may write.
  int index;
  int shown;
  int logLines;
};
void PrintTo(const GrandPaCase& c, std::ostream* os) { *os << c.label; }

class GrandPaChoice : public Looks, public ::testing::WithParamInterface<GrandPaCase> {};

TEST_P(GrandPaChoice, ShowsExactlyOneGrandPa) {
  const GrandPaCase& c = GetParam();
  SelectPlayer* s = makeChooser();
  // No row expects GrandPa 3, so a call that changes nothing fails in each of them.
  s->loadGrandPa(3);
  logged.clear();
  s->loadGrandPa(c.index);
  EXPECT_EQ(shownGrandPas(*s), std::vector<int>{c.shown});
  // The chooser's own answer and the static one must name the same object as the one seen to be
  // active.
  EXPECT_EQ(s->activeGrandPa(), s->grandPa[c.shown].get());
  EXPECT_EQ(SelectPlayer::playingGrandPa(), s->grandPa[c.shown].get());
  EXPECT_EQ(static_cast<int>(logged.size()), c.logLines);
}

// With five GrandPas the valid indexes are 0 to 4, so 5 is the nearest one past the end. It and -5
// must both fall back to GrandPa 0 and write one line.
INSTANTIATE_TEST_SUITE_P(Indexes, GrandPaChoice,
                         ::testing::Values(GrandPaCase{"First", 0, 0, 0}, GrandPaCase{"Third", 2, 2, 0},
                                           GrandPaCase{"Last", 4, 4, 0}, GrandPaCase{"Negative", -5, 0, 1},
                                           GrandPaCase{"PastTheEnd", 5, 0, 1}),
                         [](const ::testing::TestParamInfo<GrandPaCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(Looks, StartDressesFromTheStoreAndDefaultsToTheFirstLooks) {
  // The batch is closed only once `makeChooser` has filled every list, and the tick follows. The
  // test never calls `LoadPlayer` itself, so what is worn afterwards comes from the component's
  // own start.
  World::get().beginBatch();
  SelectPlayer* s = makeChooser();
  World::get().endBatch();
  World::get().tick(1.0f / 60);
  EXPECT_EQ(SelectPlayer::instance.get(), s);
  // Nothing is stored, so look 0 applies: hair 1 and the nappy.
  EXPECT_TRUE(s->hairs[1]->activeSelf());
  EXPECT_TRUE(s->diaper->gameObject()->activeSelf());
  EXPECT_EQ(shownGrandPas(*s), std::vector<int>{0});

  World::get().reset();
  // Stored after the world is gone and before the next chooser is made, so its start finds them.
  // Look 4 brings the pyjama, and the stored -5 must end at GrandPa 0, just as a direct call does.
  PlayerPrefs::SetInt("SelectedBabyIndex", 4);
  PlayerPrefs::SetInt("SelectedGrandPaIndex", -5);
  World::get().beginBatch();
  s = makeChooser();
  World::get().endBatch();
  World::get().tick(1.0f / 60);
  EXPECT_TRUE(s->pajama->gameObject()->activeSelf());
  EXPECT_EQ(shownGrandPas(*s), std::vector<int>{0});
}

// ---- the tablet ----------------------------------------------------------

struct TabletScene {
  // The world owns what these pointers name, so they are valid only until the next `World::reset`.
  GameManager* hub = nullptr;
  MobileManager* tablet = nullptr;
  SelectPlayer* chooser = nullptr;
  GameObject* headphones = nullptr;
};

class Tablet : public Looks {
 protected:
  // The hub and the tablet made in one batch, in the order asked; both open
  // buttons are authored shown, so only the won flags may keep them so.
  TabletScene build(bool hubFirst = true) {
    // Names and list contents are fixed here because the tests compare them literally. Prefs a
    // test wants the start to see must be set before calling this, as the tick at the end runs it.
    TabletScene t;
    World::get().beginBatch();
    GameObject* canvas = GameObject::Create("Canvas");
    // Made before either component, so the order asked for changes only when the hub and the
    // tablet appear, not whether the hub's button exists.
    GameObject* phoneButton = GameObject::Create("HeadPhoneOPenBtn", canvas->transform());
    t.headphones = GameObject::Create("Headphones");
    t.headphones->SetActive(false);
    auto makeHub = [&] {
      t.hub = GameObject::Create("GameManager")->AddComponent<GameManager>();
      t.hub->HeadPhone = t.headphones;
      t.hub->HeadPhoneOPenBtn = phoneButton;
    };
    auto makeTablet = [&] {
      t.tablet = GameObject::Create("Tablet")->AddComponent<MobileManager>();
      t.tablet->TabOpenButton = GameObject::Create("TabOpenButton", canvas->transform());
      GameObject* screen = GameObject::Create("TabUI", canvas->transform());
      t.tablet->TabUI = screen;
      t.tablet->catTexturePanel = GameObject::Create("CatPanel", screen->transform());
      t.tablet->GrannyTexturaPanel = GameObject::Create("GrannyPanel", screen->transform());
      t.tablet->CatImage = GameObject::Create("CatImage", screen->transform())->AddComponent<Image>();
      t.tablet->GrannyImage = GameObject::Create("GrannyImage", screen->transform())->AddComponent<Image>();
      // These names are in neither sprite list, so a test can tell an untouched picture from one
      // that was set.
      t.tablet->CatImage->sprite = "scene_cat";
      t.tablet->GrannyImage->sprite = "scene_granny";
      // Each sprite carries its own index, so reading "grandpa2" proves that entry 2 was used.
      for (int i = 0; i < 5; ++i) {
        t.tablet->catSprites.push_back("baby" + std::to_string(i));
        t.tablet->GrandPaSprite.push_back("grandpa" + std::to_string(i));
      }
    };
    if (hubFirst) {
      makeHub();
      makeTablet();
    } else {
      makeTablet();
      makeHub();
    }
    // The chooser joins the same batch, after the hub and the tablet in both orders.
    t.chooser = makeChooser();
    World::get().endBatch();
    World::get().tick(1.0f / 60);
    return t;
  }
};

TEST_F(Tablet, ChoosingGrandPaTwoShowsOnlyHimAndStoresItAtOnce) {
  // With the tablet won, its open button must be back once the choice has closed the screen.
  PlayerPrefs::SetInt("Tab", 1);
  TabletScene t = build();
  t.tablet->TabUI->SetActive(true);
  t.tablet->onClickGrannyTextures();
  EXPECT_TRUE(t.tablet->GrannyTexturaPanel->activeSelf());
  t.tablet->ChangeGrannyTextures(2);
  EXPECT_EQ(shownGrandPas(*t.chooser), std::vector<int>{2});
  // The default of 0 differs from the 2 expected, so a choice that was never stored fails here.
  EXPECT_EQ(PlayerPrefs::GetInt("SelectedGrandPaIndex", 0), 2);
  EXPECT_EQ(t.tablet->GrannyImage->sprite, "grandpa2");
  EXPECT_FALSE(t.tablet->TabUI->activeSelf());
  EXPECT_FALSE(t.tablet->GrannyTexturaPanel->activeSelf());
  EXPECT_TRUE(t.tablet->TabOpenButton->activeSelf());
}

TEST_F(Tablet, AGrandPaOutsideTheListShowsGrandPaZeroEverywhere) {
  TabletScene t = build();
  // Moves the picture, the store and the GrandPa away from 0 first; otherwise the fallback could
  // not be told from doing nothing.
  t.tablet->ChangeGrannyTextures(2);
  logged.clear();
  t.tablet->ChangeGrannyTextures(-5);
  EXPECT_EQ(shownGrandPas(*t.chooser), std::vector<int>{0});
  EXPECT_EQ(t.tablet->GrannyImage->sprite, "grandpa0");
  // The stored value must be the corrected 0, not -5. The default of 9 exposes a missing key,
  // which a default of 0 would hide.
  EXPECT_EQ(PlayerPrefs::GetInt("SelectedGrandPaIndex", 9), 0);
  EXPECT_EQ(loggedWith("MobileManager"), 1);
  EXPECT_EQ(loggedWith("SelectPlayer"), 1);
}

TEST_F(Tablet, ChoosingABabyLookDressesItAndStoresIt) {
  TabletScene t = build();
  t.tablet->onClickCatTextures();
  EXPECT_TRUE(t.tablet->catTexturePanel->activeSelf());
  t.tablet->changeCatTextures(4);
  EXPECT_TRUE(t.chooser->pajama->gameObject()->activeSelf());
  // Look 4 wears pyjama 2 in slot 1, the same result as its row in the look table.
  EXPECT_EQ(t.chooser->pajama->materials.at(1), t.chooser->pajamaMaterials[2]);
  EXPECT_EQ(PlayerPrefs::GetInt("SelectedBabyIndex", 0), 4);
  EXPECT_EQ(t.tablet->CatImage->sprite, "baby4");
  EXPECT_FALSE(t.tablet->catTexturePanel->activeSelf());
}

struct CloseCase {
  const char* label;
  // The state before closing; the two flags after it are the buttons expected once the tablet is
  // closed.
  bool tabWon, phonesWon, phonesOn;
  bool tabButton, phoneButton;
};
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.label; }

class TabletClose : public Tablet, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(TabletClose, OffersTheButtonsThatAreWonAndTheHeadphonesOnlyWhenOff) {
  const CloseCase& c = GetParam();
  // Set before `build`, whose tick starts the components. A prize that was not won has no key at
  // all, rather than a stored 0.
  if (c.tabWon) PlayerPrefs::SetInt("Tab", 1);
  if (c.phonesWon) PlayerPrefs::SetInt("HeadPhone", 1);
  TabletScene t = build();
  // Has to follow `build`, which always makes the headphones switched off.
  t.headphones->SetActive(c.phonesOn);
  t.tablet->TabUI->SetActive(true);
  t.tablet->adShowAndCloseParent();
  EXPECT_EQ(t.hub->HeadPhoneOPenBtn->activeSelf(), c.phoneButton);
  EXPECT_EQ(t.tablet->TabOpenButton->activeSelf(), c.tabButton);
  EXPECT_FALSE(t.tablet->TabUI->activeSelf());
}

// The headphones button needs both conditions: won and off gives true, won but on gives false, and
// off but never won gives false. The tablet's button depends on its own win alone, even though the
// screen was open.
INSTANTIATE_TEST_SUITE_P(
    States, TabletClose,
    ::testing::Values(CloseCase{"HeadphonesOn", true, true, true, true, false},
                      CloseCase{"HeadphonesOff", true, true, false, true, true},
                      CloseCase{"HeadphonesNeverWon", true, false, false, true, false},
                      CloseCase{"OpenedWithoutWinningIt", false, false, false, false, false}),
    [](const ::testing::TestParamInfo<CloseCase>& i) { return std::string(i.param.label); });

TEST_F(Tablet, PicturesFollowOnlyAStoredChoice) {
  TabletScene t = build();
  // An empty store must leave the scene's own pictures, although look 0 and GrandPa 0 are what is
  // shown.
  EXPECT_EQ(t.tablet->CatImage->sprite, "scene_cat");
  EXPECT_EQ(t.tablet->GrannyImage->sprite, "scene_granny");
  // Leaves every pointer in `t` dangling until `build` assigns it again below.
  World::get().reset();
  PlayerPrefs::SetInt("SelectedBabyIndex", 3);
  PlayerPrefs::SetInt("SelectedGrandPaIndex", 1);
  t = build();
  EXPECT_EQ(t.tablet->CatImage->sprite, "baby3");
  EXPECT_EQ(t.tablet->GrannyImage->sprite, "grandpa1");
}

struct PictureCase {
  const char* label;
  const char* sprite;
  // Whether the check should return an empty fault for this sprite.
  bool accepted;
};
void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.label; }

class TabletPictures : public Looks, public ::testing::WithParamInterface<PictureCase> {};

// Against the game's assets: the committed pictures are there.
TEST_P(TabletPictures, AreFilesThatAreThereOrSpritesTheUiDraws) {
  const PictureCase& c = GetParam();
  data::setAssetRoot(std::string(NH_SOURCE_DIR) + "/assets");
  // A bare component with no game object is enough, because the check is given nothing but its
  // lists.
  MobileManager m;
  // The first entry is a good picture, so a fault has to name entry 1 and not merely the list.
  m.catSprites = {"pictures/looks/baby0.png", c.sprite};
  std::string at;
  const std::string fault = game::checkTabletPictures(m, {}, &at);
  EXPECT_EQ(fault.empty(), c.accepted) << fault;
  if (!c.accepted) {
    EXPECT_EQ(at, "/catSprites/1");
  }
}

// A path must lead to a file that exists, while a bare name must be a sprite the UI knows:
// "rounded" passes without a file and "granny_face" does not. An empty string is refused too.
INSTANTIATE_TEST_SUITE_P(
    Sprites, TabletPictures,
    ::testing::Values(PictureCase{"CommittedPicture", "pictures/looks/grandpa4.png", true},
                      PictureCase{"NamedSprite", "rounded", true},
                      PictureCase{"MissingPicture", "pictures/looks/baby9.png", false},
                      PictureCase{"UnknownName", "granny_face", false}, PictureCase{"Empty", "", false}),
    [](const ::testing::TestParamInfo<PictureCase>& i) { return std::string(i.param.label); });

// One picture per look, in the scene the game loads: the generator lists
// them, and each file is committed.
TEST_F(Looks, EveryLookHasItsPictureCommitted) {
  // Five looks of two kinds make ten files, from baby0.png to grandpa4.png. Only their presence is
  // checked, not their contents.
  for (int i = 0; i < 5; ++i)
    for (const char* kind : {"baby", "grandpa"}) {
      const std::string file =
          std::string(NH_SOURCE_DIR) + "/assets/pictures/looks/" + kind + std::to_string(i) + ".png";
      EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;
    }
}

struct ButtonCase {
  const char* label;
  // Changes only the order of creation; the buttons expected are the two won flags themselves.
  bool hubFirst;
  bool tabWon, phonesWon;
};
void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.label; }

class OpenButtons : public Tablet, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(OpenButtons, ShowOnlyOnceWonInEitherCreationOrder) {
  const ButtonCase& c = GetParam();
  if (c.tabWon) PlayerPrefs::SetInt("Tab", 1);
  if (c.phonesWon) PlayerPrefs::SetInt("HeadPhone", 1);
  TabletScene t = build(c.hubFirst);
  EXPECT_EQ(t.tablet->TabOpenButton->activeSelf(), c.tabWon);
  EXPECT_EQ(t.hub->HeadPhoneOPenBtn->activeSelf(), c.phonesWon);
}

// Both orders run with nothing won and with both won. The single wins are split: the tablet alone
// with the hub first, the headphones alone with the tablet first.
INSTANTIATE_TEST_SUITE_P(Orders, OpenButtons,
                         ::testing::Values(ButtonCase{"HubFirstNothingWon", true, false, false},
                                           ButtonCase{"TabletFirstNothingWon", false, false, false},
                                           ButtonCase{"HubFirstBothWon", true, true, true},
                                           ButtonCase{"TabletFirstBothWon", false, true, true},
                                           ButtonCase{"HubFirstTabletOnly", true, true, false},
                                           ButtonCase{"TabletFirstHeadphonesOnly", false, false, true}),
                         [](const ::testing::TestParamInfo<ButtonCase>& i) {
                           return std::string(i.param.label);
                         });

}  // namespace
