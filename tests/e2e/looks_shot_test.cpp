// The looks as a player sees them: the five baby looks and the five GrandPas
// side by side (the generated gallery scenes, through the fixture
// tests/fixtures/looks whose files are the game's own), and the in-game
// tablet open on each of its panels. Each figure must show the colour that
// sets it apart in its own part of the frame, each tablet tile its look's
// picture framed in the look's colour, and no run may log an error or a warning. With NH_SHOTS_DIR set,
// the screenshots are kept there (the README's pictures).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;

struct Mark {
  const char* what;
  int x, y, half;  // a square of the frame, pixels
  int colour[3];
  int minPixels;  // at least this many within kTolerance of the colour
};
constexpr int kTolerance = 42;

int pixelsNear(const e2e::Png& png, const Mark& m) {
  int n = 0;
  for (int y = m.y - m.half; y <= m.y + m.half; ++y)
    for (int x = m.x - m.half; x <= m.x + m.half; ++x)
      if (x >= 0 && y >= 0 && x < png.width && y < png.height)
        n += png.near(x, y, m.colour, kTolerance) ? 1 : 0;
  return n;
}

void expectMarks(const e2e::Png& png, const std::vector<Mark>& marks) {
  for (const Mark& m : marks) EXPECT_GE(pixelsNear(png, m), m.minPixels) << m.what;
}

// ---- the galleries -------------------------------------------------------

struct Gallery {
  const char* scene;
  const char* shot;
  std::vector<Mark> marks;
};
void PrintTo(const Gallery& g, std::ostream* os) { *os << g.scene; }

// Figures from the left: look 0 to 4 (the scenes are made by scripts/scenes/looks.py).
const Gallery kGalleries[] = {
    {"BabyLooks",
     "baby_looks",
     {{"look 0's blond tuft", 160, 320, 40, {0xE8, 0xC2, 0x6A}, 30},
      {"look 1's pink nappy", 440, 395, 45, {0xF6, 0xB8, 0xD6}, 200},
      {"look 2's dark hair", 610, 345, 45, {0x2B, 0x1D, 0x14}, 200},
      {"look 3's red pyjama", 885, 410, 45, {0xE0, 0x66, 0x66}, 200},
      {"look 4's green pyjama", 1135, 420, 45, {0x93, 0xC4, 0x7D}, 150}}},
    {"GrandPaLooks",
     "grandpa_looks",
     {{"GrandPa 0's olive cardigan", 255, 330, 30, {0x6B, 0x7A, 0x3A}, 150},
      {"GrandPa 0's bare head under open sky", 245, 205, 25, {0x9E, 0xC7, 0xEB}, 2000},
      {"GrandPa 1's navy coat", 440, 320, 40, {0x2E, 0x4A, 0x7A}, 100},
      {"GrandPa 2's orange jumper", 635, 350, 40, {0xD3, 0x54, 0x00}, 300},
      {"GrandPa 3's top hat", 825, 200, 25, {0x11, 0x11, 0x11}, 200},
      {"GrandPa 4's straw hat", 1018, 228, 40, {0xF5, 0xE1, 0xA4}, 150}}},
};

class LooksGallery : public ::testing::TestWithParam<Gallery> {};

TEST_P(LooksGallery, EveryFigureShowsWhatSetsItApart) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const Gallery& g = GetParam();
  const e2e::FixtureShot shot = e2e::shootFixture(NH_APP_BINARY, "looks", g.scene, 4, 3, g.shot);
  ASSERT_EQ(shot.code, 0) << shot.output;
  ASSERT_EQ(shot.png.width, 1280) << shot.output;
  EXPECT_EQ(shot.output.find("[error]"), std::string::npos) << shot.output;
  EXPECT_EQ(shot.output.find("[warning]"), std::string::npos) << shot.output;
  expectMarks(shot.png, g.marks);
}

INSTANTIATE_TEST_SUITE_P(Scenes, LooksGallery, ::testing::ValuesIn(kGalleries),
                         [](const ::testing::TestParamInfo<Gallery>& i) {
                           return std::string(i.param.scene);
                         });

// ---- the tablet in the game scene ---------------------------------------

struct TabletShot {
  const char* name;
  const char* script;
  std::vector<Mark> marks;
};
void PrintTo(const TabletShot& t, std::ostream* os) { *os << t.name; }

// The gallery's sky: the backdrop of every look's picture.
constexpr int kSky[3] = {0x9E, 0xC7, 0xEB};

// A tile of a picture panel: 220 reference pixels apart on a 1920-wide canvas
// drawn at 1280, 10 below the middle, 190 square. Its picture fills all but
// a band of the button, which frames it in the look's colour; the picture's
// top-left corner is the gallery's sky, whoever stands in it.
std::vector<Mark> tile(const char* what, int i, int r, int g, int b) {
  const int x = 640 + (-440 + 220 * i) * 2 / 3;
  return {{what, x - 38, 327, 8, {kSky[0], kSky[1], kSky[2]}, 150}, {what, x - 58, 367, 3, {r, g, b}, 20}};
}

std::vector<Mark> tiles(std::initializer_list<std::vector<Mark>> each) {
  std::vector<Mark> all;
  for (const auto& t : each) all.insert(all.end(), t.begin(), t.end());
  return all;
}

const TabletShot kTabletShots[] = {
    {"tablet_open",
     "5 do click Canvas/TabOpenButton\n",
     {{"the baby picture", 473, 300, 15, {kSky[0], kSky[1], kSky[2]}, 400},
      {"the GrandPa picture", 807, 300, 15, {kSky[0], kSky[1], kSky[2]}, 400},
      {"the baby button", 473, 487, 20, {0xFF, 0x8C, 0x2B}, 300},
      {"the GrandPa button", 807, 487, 20, {0x8E, 0x6B, 0xD6}, 300}}},
    {"tablet_baby_panel", "5 do click Canvas/TabOpenButton\n10 do click Canvas/TabUI/CatButton\n",
     tiles({tile("the nappy baby", 0, 0xFB, 0xFB, 0xF6), tile("the pink nappy baby", 1, 0xF6, 0xB8, 0xD6),
            tile("the blue pyjama baby", 2, 0x6F, 0xA8, 0xDC),
            tile("the red pyjama baby", 3, 0xE0, 0x66, 0x66),
            tile("the green pyjama baby", 4, 0x93, 0xC4, 0x7D)})},
    {"tablet_grandpa_panel", "5 do click Canvas/TabOpenButton\n10 do click Canvas/TabUI/GrannyButton\n",
     tiles({tile("GrandPa 0", 0, 0x6B, 0x7A, 0x3A), tile("GrandPa 1", 1, 0x2E, 0x4A, 0x7A),
            tile("GrandPa 2", 2, 0xD3, 0x54, 0x00), tile("GrandPa 3", 3, 0x1F, 0x1F, 0x2E),
            tile("GrandPa 4", 4, 0xF3, 0x9C, 0x12)})},
};

class Tablet : public ::testing::TestWithParam<TabletShot> {};

// The tablet is won ("Tab" stored), so its open button is there to click.
TEST_P(Tablet, OpensOnItsPanel) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const TabletShot& t = GetParam();
  const fs::path dir =
      fs::temp_directory_path() / ("nh_e2e_" + std::string(t.name) + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "data" / "prefs.json") << "{\"Tab\": {\"int\": 1}}";
  std::ofstream(dir / "script.txt") << t.script;
  const fs::path shot = dir / (std::string(t.name) + ".png"), log = dir / "out.txt";
  const std::string cmd = std::string("'") + NH_APP_BINARY +
                          "' --scene Game --frame-time 0.0333333 --frames 22 --seed 1 --screenshot '" +
                          shot.string() + "@20' --script '" + (dir / "script.txt").string() +
                          "' --data-dir '" + (dir / "data").string() + "' > '" + log.string() + "' 2>&1";
  const int code = e2e::run(cmd);
  const std::string output = e2e::readAll(log);
  const e2e::Png png = e2e::loadPng(shot);
  if (const char* dest = std::getenv("NH_SHOTS_DIR"); dest && *dest && fs::exists(shot)) {
    fs::create_directories(dest);
    fs::copy_file(shot, fs::path(dest) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
  ASSERT_EQ(code, 0) << output;
  ASSERT_EQ(png.width, 1280) << output;
  EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;
  expectMarks(png, t.marks);
}

INSTANTIATE_TEST_SUITE_P(Panels, Tablet, ::testing::ValuesIn(kTabletShots),
                         [](const ::testing::TestParamInfo<TabletShot>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
