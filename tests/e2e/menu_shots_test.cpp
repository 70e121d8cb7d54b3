// The menus as a player first sees them, in a window (a virtual display
// under scripts/xvfb-run.sh), every run from launch: the splash half way
// through its bar, the main menu over its room, and the settings and exit
// panels over the main panel, the baby panel at two babies, the GrandPa panel from afar
// and close up, and the tool panel with a tool chosen and a skin stepped. Each
// screenshot is checked for its content.
// With NH_SHOTS_DIR set, the screenshots are kept there (the README's pictures).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using e2e::Png;

// 1280x720 screenshots of a 1920x1080 reference canvas: 2/3 px a reference px.
struct Box {
  int x0, y0, x1, y1;
};
// A widget anchored at the centre: its offset and size in reference pixels (y up).
Box centred(int x, int y, int w, int h) {
  const double s = 2.0 / 3.0;
  int cx = 640 + static_cast<int>(x * s), cy = 360 - static_cast<int>(y * s);
  int hw = static_cast<int>(w * s / 2), hh = static_cast<int>(h * s / 2);
  return {cx - hw, cy - hh, cx + hw, cy + hh};
}

double share(const Png& p, Box b, const std::function<bool(const unsigned char*)>& pred) {
  size_t hit = 0, all = 0;
  for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y)
    for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x, ++all)
      if (pred(p.at(x, y))) ++hit;
  return all ? static_cast<double>(hit) / all : 0;
}
auto near(int r, int g, int b, int tol = 40) {
  return [=](const unsigned char* c) {
    return std::abs(c[0] - r) <= tol && std::abs(c[1] - g) <= tol && std::abs(c[2] - b) <= tol;
  };
}
size_t colours(const Png& p, Box b) {
  std::map<uint32_t, int> seen;
  for (int y = std::max(0, b.y0); y < std::min(p.height, b.y1); ++y)
    for (int x = std::max(0, b.x0); x < std::min(p.width, b.x1); ++x) {
      const unsigned char* c = p.at(x, y);
      ++seen[(uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2]];
    }
  return seen.size();
}

struct Shot {
  const char* name;
  int frame;           // 1/30 s frames; the splash's 3 s bar ends at frame 90
  std::string script;  // script lines
  std::function<void(const Png&)> check;
};
void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

const auto kOrange = near(0xff, 0xb3, 0x47);  // the loaders' bar
const auto kPanel = near(0x2b, 0x2f, 0x45, 20);

// A colour of the menu seen through the dimmer a settings or exit panel
// lays over it (#0b0d18 at 0x73 / 255).
constexpr uint8_t dimmed(uint8_t c, uint8_t dim) {
  return static_cast<uint8_t>((c * (255 - 0x73) + dim * 0x73) / 255);
}

// What the main panel shows under every shot of the menu: its Play button on
// the left and the room drawn between the button columns, dimmed behind a
// panel that asks something.
void expectMainPanel(const Png& p, bool dim = false) {
  auto seen = [dim](uint8_t r, uint8_t g, uint8_t b, int tolerance) {
    return dim ? near(dimmed(r, 0x0b), dimmed(g, 0x0d), dimmed(b, 0x18), tolerance)
               : near(r, g, b, tolerance);
  };
  EXPECT_GT(share(p, centred(-560, 170, 400, 100), seen(0xff, 0x8c, 0x2b, 50)), 0.5) << "the Play button";
  // The room: the lit floor across the bottom, and the left wall meeting it
  // in many shades where a frame with no scene drawn is one flat colour.
  EXPECT_GT(share(p, {450, 600, 830, 700}, seen(0xd4, 0xb0, 0x86, 25)), 0.9) << "the floor";
  EXPECT_GT(colours(p, {0, 100, 110, 600}), 10u) << "the left wall and the floor";
  if (dim) {
    EXPECT_LT(share(p, centred(-560, 170, 400, 100), near(0xff, 0x8c, 0x2b, 50)), 0.05)
        << "the Play button is dimmed behind the panel";
  }
}

// The baby panel over the room: its buttons, and one baby filling the middle
// of the screen, lit and many-shaded; the babies beside it are hidden.
const char* kToBabies = "95 do click Canvas/MainPanel/Play\n97 do click Canvas/ModesPanel/PrankMode\n";
// The looks' skin tones (the first look's, and the fourth's medium one), closer than the floor.
const auto kSkin = near(0xf2, 0xc9, 0xa5, 25);
const auto kSkinMedium = near(0xc6, 0x8c, 0x5e, 35);  // its shading spreads wider
const auto kNappy = near(0xf0, 0xf0, 0xec, 25);
template <class Skin>
void expectBabyPanel(const Png& p, Skin skin) {
  EXPECT_GT(share(p, {690, 630, 820, 665}, near(0xff, 0x8c, 0x2b, 50)), 0.5) << "Select";
  EXPECT_GT(share(p, {1150, 318, 1225, 345}, near(0x4a, 0xa3, 0xdf, 60)), 0.4) << "Next";
  EXPECT_GT(share(p, {55, 318, 130, 345}, near(0x4a, 0xa3, 0xdf, 60)), 0.4) << "Previous";
  EXPECT_GT(share(p, {500, 230, 760, 480}, skin), 0.1) << "a baby in the middle, in its look's skin tone";
  EXPECT_GT(colours(p, {500, 230, 760, 480}), 300u) << "a lit model, not a flat patch";
}

const char* kToGrandPas =
    "95 do click Canvas/MainPanel/Play\n97 do click Canvas/ModesPanel/PrankMode\n115 do click "
    "Canvas/BabyPanel/Select\n";
const auto kSelect = near(0xff, 0x8c, 0x2b, 50);

const char* kToAccessibility =
    "95 do click Canvas/MainPanel/Settings\n96 do click Canvas/SettingPanel/Accessibility\n";
const auto kKeyButton = near(0x4a, 0xa3, 0xdf, 50);
const auto kOption = near(0x6c, 0x5f, 0xc7, 50);
// The card at its size as authored: the title, the tabs, Reset and Back.
void expectAccessibilityCard(const Png& p) {
  EXPECT_GT(share(p, centred(0, -180, 860, 20), kPanel), 0.6) << "the card";
  EXPECT_GT(share(p, centred(0, 225, 300, 50), near(0xff, 0xd2, 0x4d, 60)), 0.05) << "the title";
  EXPECT_GT(share(p, centred(0, 162, 200, 40), near(0x3d, 0x44, 0x66, 40)), 0.4)
      << "the Gamepad tab, not shown";
  EXPECT_GT(share(p, centred(-150, -228, 240, 40), near(0xc0, 0x50, 0x4d, 50)), 0.5) << "Reset controls";
  EXPECT_GT(share(p, centred(150, -228, 240, 40), kKeyButton), 0.5) << "Back";
}

const Shot kShots[] = {
    {"menu_baby_first", 113, kToBabies,
     [](const Png& p) {
       expectBabyPanel(p, kSkin);
       EXPECT_GT(share(p, {590, 230, 650, 280}, near(0xe8, 0xc2, 0x6a, 60)), 0.1) << "the blond tuft";
       EXPECT_GT(share(p, {660, 300, 720, 390}, kNappy), 0.1) << "the nappy";
       EXPECT_LT(share(p, {900, 300, 1130, 500}, near(0xf6, 0xb8, 0xd6, 25)), 0.002)
           << "the next baby's pink nappy";
     }},
    // Previous twice from the first baby: round to the last, then the fourth.
    {"menu_baby_fourth", 150,
     "95 do click Canvas/MainPanel/Play\n97 do click Canvas/ModesPanel/PrankMode\n"
     "115 do click Canvas/BabyPanel/Previous\n116 do click Canvas/BabyPanel/Previous\n",
     [](const Png& p) {
       expectBabyPanel(p, kSkinMedium);
       EXPECT_GT(share(p, {550, 260, 660, 310}, near(0x6b, 0x44, 0x23, 50)), 0.15) << "the brown curls";
       EXPECT_GT(share(p, {600, 300, 720, 420}, near(0xe0, 0x66, 0x66, 50)), 0.2) << "the red pyjama";
       EXPECT_LT(share(p, {500, 230, 760, 480}, kNappy), 0.01) << "no nappy over the pyjama";
       EXPECT_LT(share(p, {900, 300, 1130, 500}, near(0x93, 0xc4, 0x7d, 25)), 0.002)
           << "the next baby's green pyjama";
     }},
    {"menu_splash", 45, "",
     [](const Png& p) {
       // At 1.5 s of 3 the bar is half full: orange on its left, the dark track on its right.
       EXPECT_GT(share(p, centred(-250, -200, 400, 30), kOrange), 0.9) << "the bar's filled half";
       EXPECT_LT(share(p, centred(250, -200, 400, 30), kOrange), 0.05) << "the bar's empty half";
       EXPECT_GT(share(p, centred(0, 180, 1000, 160), near(0xff, 0xd2, 0x4d, 60)), 0.08) << "the title";
       EXPECT_GT(share(p, {1180, 670, 1275, 710}, near(0xc8, 0xd0, 0xee, 60)), 0.03) << "the version line";
     }},
    // The five GrandPas from the overview: the arrow on the floor, the first
    // one outlined in yellow under his marker.
    {"menu_grandpa_overview", 140, kToGrandPas,
     [](const Png& p) {
       EXPECT_GT(share(p, {690, 630, 820, 665}, kSelect), 0.5) << "Select";
       EXPECT_LT(share(p, {930, 630, 1090, 665}, near(0x3f, 0xb5, 0x5f, 50)), 0.05)
           << "no Play before a choice";
       EXPECT_GT(share(p, {620, 370, 690, 425}, near(0xff, 0x5e, 0x5b, 60)), 0.15) << "the arrow";
       EXPECT_GT(share(p, {675, 100, 705, 135}, near(0xff, 0xd2, 0x4d, 70)), 0.3) << "the marker";
       EXPECT_GT(share(p, {640, 160, 730, 360}, near(0xff, 0xd9, 0x1a, 50)), 0.02) << "the outline";
       EXPECT_GT(colours(p, {300, 150, 980, 560}), 1000u) << "the lit models";
     }},
    // Next twice and select: the close-up of the round one, with Play.
    {"menu_grandpa_closeup", 150,
     "95 do click Canvas/MainPanel/Play\n97 do click Canvas/ModesPanel/PrankMode\n115 do click "
     "Canvas/BabyPanel/Select\n"
     "130 do click Canvas/GrandPaPanel/Next\n131 do click Canvas/GrandPaPanel/Next\n"
     "132 do click Canvas/GrandPaPanel/Select\n",
     [](const Png& p) {
       EXPECT_GT(share(p, {930, 630, 1090, 665}, near(0x3f, 0xb5, 0x5f, 50)), 0.5) << "Play";
       EXPECT_GT(share(p, {590, 400, 700, 500}, near(0xd3, 0x54, 0x00, 60)), 0.4) << "his orange jumper";
       EXPECT_GT(share(p, {600, 275, 680, 310}, near(0x27, 0xae, 0x60, 60)), 0.3) << "his bobble hat";
       // His marker floats between his hat and the title, not over the words.
       EXPECT_GT(share(p, {620, 110, 660, 150}, near(0xe0, 0xb8, 0x50, 70)), 0.3)
           << "the marker under the title";
     }},
    {"menu_main", 100, "",
     [](const Png& p) {
       expectMainPanel(p);
       EXPECT_GT(share(p, centred(600, 180, 500, 90), near(0x6c, 0x5f, 0xc7, 50)), 0.4) << "the page buttons";
     }},
    {"menu_settings", 100, "95 do click Canvas/MainPanel/Settings\n",
     [](const Png& p) {
       expectMainPanel(p, true);
       EXPECT_GT(share(p, centred(0, 200, 900, 40), kPanel), 0.6) << "the settings panel";
       EXPECT_GT(share(p, centred(80, 60, 500, 16), kOrange), 0.6) << "the sound slider, full";
       EXPECT_GT(share(p, centred(-100, -40, 150, 16), kOrange), 0.6) << "the look speed slider's fill";
     }},
    // The accessibility page over the settings panel: the keys tab with the
    // default keys on their buttons, the options tab, and the options at a
    // UI scale of 150 %, every widget half as big again about the centre.
    {"menu_accessibility_keys", 100, kToAccessibility,
     [](const Png& p) {
       expectAccessibilityCard(p);
       EXPECT_GT(share(p, centred(-250, 162, 200, 40), kOption), 0.4) << "the Keys tab, shown";
       for (auto [x, y] : {std::pair{-115, 95}, {-115, -137}, {315, 95}, {315, -79}})
         EXPECT_GT(share(p, centred(x, y, 160, 40), kKeyButton), 0.4)
             << "the key button at " << x << ", " << y;
       EXPECT_GT(share(p, centred(-115, 95, 160, 40), near(0xff, 0xff, 0xff, 30)), 0.008) << "its key's name";
       EXPECT_GT(share(p, centred(-327, 95, 200, 40), near(0xff, 0xff, 0xff, 30)), 0.05) << "the row's label";
     }},
    {"menu_accessibility_options", 100,
     std::string(kToAccessibility) + "99 do click Canvas/AccessibilityPanel/OptionsTab\n",
     [](const Png& p) {
       expectAccessibilityCard(p);
       for (int y : {95, -21, -79, -137})
         EXPECT_GT(share(p, centred(0, y, 500, 40), kOption), 0.5) << "the option button at " << y;
       EXPECT_LT(share(p, centred(-115, 95, 160, 40), kKeyButton), 0.05) << "the keys page is hidden";
       EXPECT_GT(share(p, centred(250, 162, 200, 40), kOption), 0.4) << "the Options tab, shown";
     }},
    {"menu_accessibility_scaled", 100,
     std::string(kToAccessibility) + "97 do click Canvas/AccessibilityPanel/OptionsTab\n98 do click "
                                     "Canvas/AccessibilityPanel/OptionsPage/ScaleUp\n"
                                     "99 do click Canvas/AccessibilityPanel/OptionsPage/ScaleUp\n",
     [](const Png& p) {
       EXPECT_GT(share(p, centred(0, 142, 780, 60), kOption), 0.5) << "the run option, half as big again";
       EXPECT_GT(share(p, centred(0, -205, 780, 60), kOption), 0.5) << "the flash option, further down";
       EXPECT_GT(share(p, centred(-225, -342, 380, 60), near(0xc0, 0x50, 0x4d, 50)), 0.5)
           << "Reset, further down";
     }},
    {"menu_exit", 100, "95 do click Canvas/MainPanel/Exit\n",
     [](const Png& p) {
       expectMainPanel(p, true);
       EXPECT_GT(share(p, centred(0, 170, 800, 30), kPanel), 0.6) << "the exit panel";
       EXPECT_GT(share(p, centred(-170, -125, 200, 60), near(0xc0, 0x50, 0x4d, 50)), 0.5) << "Yes";
       EXPECT_GT(share(p, centred(170, -125, 200, 60), near(0x4a, 0xa3, 0xdf, 50)), 0.5) << "No";
     }},
};

class MenuShot : public ::testing::TestWithParam<Shot> {};

TEST_P(MenuShot, ShowsItsContent) {
  const Shot& s = GetParam();
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const fs::path dir =
      fs::temp_directory_path() / ("nh_e2e_" + std::string(s.name) + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "script.txt") << s.script;
  const fs::path shot = dir / (std::string(s.name) + ".png"), log = dir / "out.txt";
  std::string cmd = std::string("'") + NH_APP_BINARY + "' --frame-time 0.0333333 --frames " +
                    std::to_string(s.frame + 2) + " --screenshot '" + shot.string() + "@" +
                    std::to_string(s.frame) + "' --script '" + (dir / "script.txt").string() +
                    "' --data-dir '" + (dir / "data").string() + "' > '" + log.string() + "' 2>&1";
  int code = e2e::run(cmd);
  std::string output = e2e::readAll(log);
  Png png = e2e::loadPng(shot);
  if (const char* dest = std::getenv("NH_SHOTS_DIR"); dest && *dest && fs::exists(shot)) {
    fs::create_directories(dest);
    fs::copy_file(shot, fs::path(dest) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
  ASSERT_EQ(code, 0) << output;
  ASSERT_EQ(png.width, 1280) << "no screenshot written:\n" << output;
  s.check(png);
}

INSTANTIATE_TEST_SUITE_P(Menus, MenuShot, ::testing::ValuesIn(kShots),
                         [](const auto& info) { return std::string(info.param.name); });

// One run of the menu from launch with its trace (widget rects on).
struct TracedRun {
  int code = -1;
  std::string output;
  Png png;
  std::vector<nlohmann::json> events;
  std::optional<Box> rect(const std::string& path, int frame) const {
    std::optional<Box> out;
    for (const auto& e : events)
      if (e.is_object() && e.value("type", "") == "ui_rect" && e.value("path", "") == path &&
          e.value("frame", 1 << 30) <= frame) {
        const int x = static_cast<int>(e["x"].get<double>()), y = static_cast<int>(e["y"].get<double>());
        out =
            Box{x, y, x + static_cast<int>(e["w"].get<double>()), y + static_cast<int>(e["h"].get<double>())};
      }
    return out;
  }
};

TracedRun runTraced(const std::string& name, int frame, const std::string& script, bool keep) {
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "script.txt") << "0 do rects on\n" << script;
  const fs::path shot = dir / (name + ".png"), log = dir / "out.txt", trace = dir / "trace.jsonl";
  const std::string cmd = std::string("'") + NH_APP_BINARY + "' --frame-time 0.0333333 --frames " +
                          std::to_string(frame + 2) + " --screenshot '" + shot.string() + "@" +
                          std::to_string(frame) + "' --script '" + (dir / "script.txt").string() +
                          "' --trace '" + trace.string() + "' --data-dir '" + (dir / "data").string() +
                          "' > '" + log.string() + "' 2>&1";
  TracedRun r;
  r.code = e2e::run(cmd);
  r.output = e2e::readAll(log);
  r.png = e2e::loadPng(shot);
  r.events = e2e::readTrace(trace);
  if (const char* dest = std::getenv("NH_SHOTS_DIR"); keep && dest && *dest && fs::exists(shot)) {
    fs::create_directories(dest);
    fs::copy_file(shot, fs::path(dest) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
  return r;
}

double meanDifference(const Png& a, const Png& b, Box r) {
  double sum = 0;
  size_t n = 0;
  for (int y = std::max(0, r.y0); y < std::min({a.height, b.height, r.y1}); ++y)
    for (int x = std::max(0, r.x0); x < std::min({a.width, b.width, r.x1}); ++x, ++n)
      for (int k = 0; k < 3; ++k) sum += std::abs(a.at(x, y)[k] - b.at(x, y)[k]);
  return n ? sum / (3.0 * n) : 0;
}

// The tool panel from the GrandPa panel's Tools button: the frying pan
// chosen, the skin stepped once to the red stripes. Its buttons show (the
// same frame with them hidden differs in each one's rect), and behind them
// the room is drawn with GrandPa in his stripes and the pan on its table.
TEST(ToolPanelShot, ShowsItsButtonsOverGrandPaAndTheTool) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  constexpr int kFrame = 150;
  const std::string script = std::string(kToGrandPas) +
                             "130 do click Canvas/GrandPaPanel/Tools\n"
                             "135 do click Canvas/ToolPanel/Tool0\n"
                             "136 do click Canvas/ToolPanel/SkinRight\n";
  const char* widgets[] = {"Canvas/ToolPanel/Tool0",     "Canvas/ToolPanel/Tool1",
                           "Canvas/ToolPanel/Tool2",     "Canvas/ToolPanel/SkinLeft",
                           "Canvas/ToolPanel/SkinRight", "Canvas/ToolPanel/Select"};
  std::string bareScript = script;
  for (const char* w : widgets) bareScript += std::to_string(kFrame - 1) + " do widget hide " + w + "\n";
  TracedRun r = runTraced("menu_tools", kFrame, script, true);
  TracedRun bare = runTraced("menu_tools_hidden", kFrame, bareScript, false);
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(bare.code, 0) << bare.output;
  ASSERT_EQ(r.png.width, 1280) << "no screenshot written:\n" << r.output;
  ASSERT_EQ(bare.png.width, 1280) << bare.output;
  for (const char* w : widgets) {
    SCOPED_TRACE(w);
    auto box = r.rect(w, kFrame);
    ASSERT_TRUE(box) << "never on screen";
    EXPECT_GT(meanDifference(r.png, bare.png, *box), 20) << "the widget does not show";
  }
  // The chosen tool's marker beside its button, yellow.
  auto tool0 = r.rect("Canvas/ToolPanel/Tool0/Chosen", kFrame);
  ASSERT_TRUE(tool0) << "no marker on the chosen tool";
  EXPECT_GT(share(r.png, *tool0, near(0xff, 0xd2, 0x4d, 40)), 0.6);
  EXPECT_FALSE(r.rect("Canvas/ToolPanel/Tool1/Chosen", kFrame)) << "a marker on a tool not chosen";
  // GrandPa in the red stripes (skin 1), lit and many-shaded, left of the middle.
  const Box grandpa{360, 190, 560, 390};
  EXPECT_GT(share(r.png, grandpa, near(0xb8, 0x32, 0x2e, 60)), 0.1) << "his red stripes";
  EXPECT_GT(share(r.png, grandpa, near(0xef, 0xe3, 0xc8, 45)), 0.03) << "his cream stripes";
  EXPECT_LT(share(r.png, grandpa, near(0x6e, 0x7a, 0x36, 25)), 0.01) << "his olive cardigan under the skin";
  EXPECT_GT(colours(r.png, grandpa), 800u) << "a lit model, not a flat patch";
  // The pan's dark round head on the table, the table's brown under it.
  EXPECT_GT(share(r.png, {715, 215, 820, 320}, near(0x3a, 0x3d, 0x44, 40)), 0.5) << "the frying pan";
  EXPECT_GT(share(r.png, {640, 440, 900, 480}, near(0x8a, 0x5a, 0x3b, 45)), 0.3) << "the table";
  EXPECT_GT(colours(r.png, {0, 100, 1280, 600}), 3000u) << "the room drawn behind the panel";
}

}  // namespace
