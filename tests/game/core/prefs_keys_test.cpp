/*
 * Checks the text of the stored settings' keys and how values pass through them to PlayerPrefs and
 * back. The chest tests format positions and compare them with one table of literal keys, which
 * runs again under locales that write numbers differently. They touch no store, but the locale
 * test changes process-wide state and has to put it back. The remaining tests share the
 * PlayerPrefs store, so their fixture empties it before and after each test.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <set>
#include <string>

#include "engine/prefs/player_prefs.h"
#include "game/core/PrefsKeys.h"

namespace {

struct ChestCase {
  engine::Vec3 pos;
  const char* key;
};

// The table every chest in every level goes through.
const ChestCase kChestCases[] = {
    {{1.5f, 0.0f, -3.25f}, "Chest_(1.50, 0.00, -3.25)"},
    {{-1.5f, -0.25f, -12.0f}, "Chest_(-1.50, -0.25, -12.00)"},
    {{-0.0f, -0.001f, -0.004f}, "Chest_(0.00, 0.00, 0.00)"},     // no negative zero
    {{0.001f, -0.005f, 0.006f}, "Chest_(0.00, 0.00, 0.01)"},     // -0.005f is just above -0.005
    {{-0.006f, 0.125f, -0.375f}, "Chest_(-0.01, 0.13, -0.38)"},  // exact ties go away from zero
    {{2.675f, 1.005f, 0.145f}, "Chest_(2.67, 1.00, 0.14)"},      // these floats sit just below the tie
    {{0.615f, -0.615f, 2.5f}, "Chest_(0.62, -0.62, 2.50)"},      // and this one just above
    {{9.999f, -9.995f, 0.01f}, "Chest_(10.00, -9.99, 0.01)"},
    {{123456.789f, -98765.4f, 16777216.0f}, "Chest_(123456.79, -98765.40, 16777216.00)"},
    {{1e20f, -3.4e38f, 7.0f},
     "Chest_(100000002004087734272.00, "
     "-339999995214436424907732413799364296704.00, 7.00)"},
};

class ChestKeyTest : public ::testing::Test {
 protected:
  // Runs the whole table under whatever locale is in force at the call, and where names that
  // locale in a failure. EXPECT rather than ASSERT lets the later rows run too, and lets the
  // caller go on to restore its locale.
  void checkTable(const char* where) {
    for (const auto& c : kChestCases) {
      EXPECT_EQ(game::PrefsKeys::ChestKey(c.pos), c.key) << where;
    }
  }
};

TEST_F(ChestKeyTest, FormatsTwoDecimalsWithPointAndMinus) { checkTable("C locale"); }

TEST_F(ChestKeyTest, MovingByOneHundredthGivesANewKey) {
  engine::Vec3 p{1.5f, 0.0f, -3.25f};
  std::set<std::string> keys{game::PrefsKeys::ChestKey(p)};
  for (int axis = 0; axis < 3; ++axis) {
    engine::Vec3 q = p;
    // Starts again from p for each axis, so one coordinate differs at a time: x gives 1.51, y
    // gives 0.01 and z gives -3.24. With the unmoved key that makes four strings, and a coordinate
    // missing from the key would leave fewer.
    q[axis] += 0.01f;
    keys.insert(game::PrefsKeys::ChestKey(q));
  }
  EXPECT_EQ(keys.size(), 4u);
}

// These values have no decimal digits to round, so they come out as fixed words, with the sign
// kept on infinity.
TEST_F(ChestKeyTest, NonFiniteValuesDoNotCrash) {
  EXPECT_EQ(game::PrefsKeys::FormatFixed2(std::numeric_limits<float>::quiet_NaN()), "NaN");
  EXPECT_EQ(game::PrefsKeys::FormatFixed2(-std::numeric_limits<float>::infinity()), "-Infinity");
}

// A comma as decimal point, without needing any locale installed.
struct CommaPunct : std::numpunct<char> {
  // With grouping by three, a stream using this facet writes 123456.79 as 123.456,79, so the large
  // rows of the table catch grouping as well as the comma.
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

TEST_F(ChestKeyTest, IgnoresTheProcessLocale) {
  // The new locale takes ownership of the facet, so nothing here deletes it. The old global locale
  // is kept and put back before the C library's locale is tried.
  std::locale old = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  checkTable("global C++ locale with a decimal comma");
  std::locale::global(old);

  // The C library's locale too, where a German one is installed.
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // A copy is needed because a later setlocale call may overwrite the string that the query
  // returned.
  std::string saved = previous ? previous : "C";
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8"}) {
    // A locale that isn't installed makes setlocale return null and change nothing, so the next
    // name is tried. The first one found is enough; with none installed this half checks nothing.
    if (!std::setlocale(LC_ALL, name)) continue;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.2f", 1.5);
    // Proves that the locale really took effect; otherwise the table would pass without having met
    // a comma.
    EXPECT_STREQ(buf, "1,50") << "the locale " << name << " should use a decimal comma";
    checkTable(name);
    break;
  }
  std::setlocale(LC_ALL, saved.c_str());
}

class PrefsKeysStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::PlayerPrefs::resetForTests(); }
  void TearDown() override { engine::PlayerPrefs::resetForTests(); }
};

TEST_F(PrefsKeysStoreTest, EmptyStoreReadsTheDefaults) {
  using namespace game::PrefsKeys;
  for (const IntKey& k :
       {TotalKeys, CurrentLevel, CurrentObjective, GameCompleted, HeadPhone, HeadPhoneMission, Tab,
        SelectedBabyIndex, SelectedGrandPaIndex, SelectedToolIndex, GrannyTextureIndex, GameMode}) {
    EXPECT_EQ(k.get(), 0) << k.name;
    // Asked after get(), so this also shows that reading a default doesn't store it. Code that
    // acts on a first opening relies on exists() staying false until something is set.
    EXPECT_FALSE(k.exists()) << k.name;
  }
  EXPECT_EQ(SoundVolume.get(), 0.0f);
  EXPECT_EQ(Sensitivity.get(), 1.0f);
  EXPECT_FALSE(SoundVolume.exists());
  EXPECT_FALSE(Sensitivity.exists());
  EXPECT_EQ(engine::PlayerPrefs::GetInt(ChestKey({1.5f, 0.0f, -3.25f}), kChestDefault), 0);
}

TEST_F(PrefsKeysStoreTest, LiteralsAreExactAndDistinct) {
  using namespace game::PrefsKeys;
  std::set<std::string_view> names;
  for (const IntKey& k :
       {TotalKeys, CurrentLevel, CurrentObjective, GameCompleted, HeadPhone, HeadPhoneMission, Tab,
        SelectedBabyIndex, SelectedGrandPaIndex, SelectedToolIndex, GrannyTextureIndex, GameMode}) {
    names.insert(k.name);
  }
  names.insert(SoundVolume.name);
  names.insert(Sensitivity.name);
  names.insert(RenderMsaaSamples.name);
  names.insert(RenderShadowMapSize.name);
  // Twelve integer keys, two floats and two render settings make 16; two keys with the same
  // spelling would share one stored value and shrink the set.
  EXPECT_EQ(names.size(), 16u);
  // Saved games depend on the exact spelling, mixed case included.
  EXPECT_EQ(SelectedGrandPaIndex.name, "SelectedGrandPaIndex");
  EXPECT_EQ(HeadPhoneMission.name, "HeadPhoneMission");
  EXPECT_EQ(GrannyTextureIndex.name, "GrannyTextureIndex");
}

TEST_F(PrefsKeysStoreTest, RenderQualityTakesOnlyTheListedLevels) {
  using namespace game::PrefsKeys;
  const RenderQuality defaults = StoredRenderQuality();
  EXPECT_EQ(defaults.msaaSamples, RenderMsaaSamples.defaultValue);
  EXPECT_EQ(defaults.shadowMapSize, RenderShadowMapSize.defaultValue);
  struct Case {
    int32_t msaa, shadow;
    int wantMsaa, wantShadow;
  };
  const Case cases[] = {
      {4, 4096, 4, 4096},
      {2, 512, 2, 512},
      {0, 2048, 0, 2048},
      {3, 1000, defaults.msaaSamples, defaults.shadowMapSize},     // between levels
      {-4, -1024, defaults.msaaSamples, defaults.shadowMapSize},   // negative
      {8, 8192, defaults.msaaSamples, defaults.shadowMapSize},     // past the top
      {1 << 30, 0, defaults.msaaSamples, defaults.shadowMapSize},  // hand-edited nonsense
  };
  // Both settings are overwritten in each round, so no row depends on the one before. A listed
  // value comes back as stored, such as 2 and 512, while 3 and 1000 fall back to the defaults
  // instead of being rounded to a neighbouring level.
  for (const Case& c : cases) {
    RenderMsaaSamples.set(c.msaa);
    RenderShadowMapSize.set(c.shadow);
    const RenderQuality q = StoredRenderQuality();
    EXPECT_EQ(q.msaaSamples, c.wantMsaa) << c.msaa;
    EXPECT_EQ(q.shadowMapSize, c.wantShadow) << c.shadow;
  }
  // Stored as the other type: the default.
  engine::PlayerPrefs::SetFloat(RenderMsaaSamples.name, 4.0f);
  EXPECT_EQ(StoredRenderQuality().msaaSamples, defaults.msaaSamples);
}

TEST_F(PrefsKeysStoreTest, WrittenValueReadsBackBeforeAnyFlush) {
  using namespace game::PrefsKeys;
  HeadPhone.set(kFlagSet);
  EXPECT_EQ(HeadPhone.get(), 1);
  EXPECT_TRUE(engine::PlayerPrefs::HasKey("HeadPhone"));

  // First open of the settings panel, then the pause panel finds the key.
  if (!Sensitivity.exists()) Sensitivity.set(kSensitivityFirstOpenSettings);
  // The key exists by now, so this set is skipped and the 4.5 from the settings panel stays.
  // Testing exists() rather than the value matters, since an unset key also reads as a valid 1.0.
  if (!Sensitivity.exists()) Sensitivity.set(kSensitivityFirstOpenPause);
  EXPECT_EQ(Sensitivity.get(), 4.5f);

  std::string chest = ChestKey({1.5f, 0.0f, -3.25f});
  engine::PlayerPrefs::SetInt(chest, kFlagSet);
  EXPECT_EQ(engine::PlayerPrefs::GetInt("Chest_(1.50, 0.00, -3.25)", kChestDefault), 1);
  // A chest one hundredth further along x has the key with 1.51, which was never written, so it
  // reads as unopened.
  EXPECT_EQ(engine::PlayerPrefs::GetInt(ChestKey({1.51f, 0.0f, -3.25f}), kChestDefault), 0);
}

}  // namespace
