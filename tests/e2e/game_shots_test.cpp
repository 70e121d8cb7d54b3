// Runs the real game scene in a window (a virtual display under
// scripts/xvfb-run.sh) with scripted set-ups and checks each screenshot for
// content: the house from the baby's camera on both floors, a throw's arc,
// GrandPa sitting, GrandPa chasing with the proximity bar, the catch seen
// through GrandPa's own camera, the fail panel over the scene, the HUD's icon
// buttons, a hit on GrandPa with its sparks and pop, both characters' models
// close up (GrandPa in his armchair facing the baby), the objective banner, a
// chest opening with its reward panel and a level's end with its confetti.
// With NH_SHOTS_DIR set, the screenshots are kept there (the README's pictures).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

struct Shot {
  const char* name;  // the PNG's name
  int seed;
  int frame;           // screenshot frame (1/30 s frames)
  std::string script;  // set-up, script format
  // Grey-level variance below which the frame counts as flat (nothing drawn).
  double minVariance = 150;
  // The settings file the run starts from (JSON), or none: a first run.
  const char* prefs = "";
};

// `line` as a console command on every frame from..to (a `do` takes one frame).
std::string everyFrame(int from, int to, const std::string& line) {
  std::string out;
  for (int f = from; f <= to; ++f) out += std::to_string(f) + " do " + line + "\n";
  return out;
}

// The baby a metre from GrandPa when he gets angry: he catches only within his lunge.
constexpr const char* kCaught = "0 do teleport Player -0.9 0.05 4.2\n2 do call GrandPa GetAngry\n";

const Shot kShots[] = {
    // The tool and the skin chosen in the menu: the frying pan in his left
    // hand, the blue checks on his cardigan, seen as he sets off.
    {"grandpa_tool", 8, 20, "0 do teleport Player -2.0 0.05 5.6\n" + everyFrame(2, 20, "aim GrandPa"), 150,
     R"({"SelectedToolIndex": {"int": 0}, "GrannyTextureIndex": {"int": 2}})"},
    // GrandPa's first route with seed 8 is the TV lawn: he sits at about 4.2 s.
    {"house_ground_floor", 1, 20, "0 do teleport Player 5 0.05 4\n2 do aim Sofa\n"},
    {"house_first_floor", 1, 20, "0 do teleport Player -7 3.25 4.5\n2 do aim Crib\n"},
    {"throw_arc", 1, 40,
     "0 do teleport Player 5 0.05 3.4\n2 do aim Vase_02\n6 press Pick\n22 do aim Armchair\n"},
    {"grandpa_sitting", 8, 200, "150 do teleport Player 3.8 0.05 4.6\n152 do aim Armchair\n"},
    // The baby crawls up to the armchair; the camera follows GrandPa's body.
    // In the bald look with the pink nappy, which the check below looks for.
    {"grandpa_and_baby", 8, 200,
     "150 do teleport Player -0.4 0.05 6.4\n" + everyFrame(152, 200, "aim GrandPa"), 150,
     "{\"SelectedBabyIndex\": {\"int\": 1}}"},
    {"grandpa_chasing", 1, 78,
     "0 do teleport Player 1.5 0.05 6.6\n2 do call GrandPa GetAngry\n66 do aim ArmchairBack\n"},
    // Caught at about frame 63: GrandPa's camera takes over, he lifts the
    // baby at 108, his camera pushes in from 138, the fail panel opens at 213.
    // His hit overlay dims the whole frame: less contrast, scene or not.
    {"catch_lift", 1, 185, kCaught, 80},
    {"fail_panel", 1, 260, kCaught},
    // A tap on the look area first: the HUD as a phone player sees it, touch controls and all.
    // The headphones are won, so their open button is among the icons.
    {"hud_icons", 1, 20,
     "0 do teleport Player 5 0.05 4\n1 do touch down 9 0.75 0.4\n2 do touch up 9 0.75 0.4\n2 do aim Sofa\n",
     150, "{\"HeadPhone\": {\"int\": 1}}"},
    // The chase with the colour-safe palette and captions on: the bar runs
    // sky blue to vermilion, and the sound of his anger has its caption.
    {"grandpa_chasing_accessible", 1, 78,
     "0 do teleport Player 1.5 0.05 6.6\n2 do call GrandPa GetAngry\n66 do aim ArmchairBack\n", 150,
     R"({"ColourSafe": {"int": 1}, "Captions": {"int": 1}})"},
    // The vase goes at GrandPa, held still 3.4 m away; once it has left the
    // hand the baby steps aside so the camera sees the strike past it.
    {"hit_burst", 1, 50,
     "0 do teleport Player 5 0.05 3.4\n2 do aim Vase_02\n6 press Pick\n20 do aim GrandPa\n24 press Pick\n"
     "38 do teleport Player 5.2 0.05 4.7\n" +
         everyFrame(14, 50, "teleport GrandPa 1.6 0 3.3")},
};

// The HUD's icon buttons, each checked against a run with it hidden.
const char* const kIconButtons[] = {"Canvas/HomeButton", "Canvas/RestartButton", "Canvas/PauseButton",
                                    "Canvas/HeadPhoneOPenBtn"};

// Level 2 with the keys level 1 paid: the house chest is out and affordable.
constexpr const char* kChestLevel = R"({"CurrentLevel": {"int": 1}, "TotalKeys": {"int": 2}})";

// The objective pieces, each checked against the same frame with its widgets hidden.
const Shot kObjectiveShots[] = {
    // A first run: level 1's banner over the hall, the baby by the football.
    {"objective_banner", 1, 20, "2 do aim football\n"},
    // Pick at the chest: the lid swings up, sparkles at 0.7 s, the reward panel at 1 s.
    {"chest_reward", 1, 50,
     "0 do teleport Player -7.0 0.05 -2.8\n4 do aim Chests/Chest0/Model\n8 press Pick\n", 150, kChestLevel},
    // The football into the net from the porch: the panel a second later, the confetti under way.
    {"level_complete", 1, 125,
     "10 do aim football\n12 press Pick\n40 do teleport Player 9.2 0.05 4\n44 do aim "
     "FootballNet/GoalTrigger\n"
     "48 press Pick\n80 do aim Trunk6\n"},
};

// What each objective shot hides in its comparison run.
std::vector<std::string> hiddenFor(const std::string& name) {
  if (name == "objective_banner") return {"Canvas/ObjectiveBG"};
  if (name == "chest_reward") return {"Canvas/ChestRewardPanel"};
  return {"Canvas/LevelCompletePanel", "MainCamera/Confetti"};
}

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const Shot& s, std::ostream* os) { *os << s.name; }

using e2e::Png;

struct ShotRun {
  bool skipped = false;
  std::string why;
  int code = -1;
  std::string output;
  std::vector<json> events;
  Png png;
  // An event of `type` (and with `path`, when given) at or before a frame.
  bool traced(const std::string& type, int beforeFrame, const std::string& path = "") const {
    for (const json& e : events)
      if (e.is_object() && e.value("type", "") == type && e.value("frame", 1 << 30) <= beforeFrame &&
          (path.empty() || e.value("path", "") == path))
        return true;
    return false;
  }
  std::optional<std::array<double, 4>> rect(const std::string& path, int beforeFrame) const {
    std::optional<std::array<double, 4>> out;
    for (const json& e : events)
      if (e.is_object() && e.value("type", "") == "ui_rect" && e.value("path", "") == path &&
          e.value("frame", 1 << 30) <= beforeFrame)
        out = std::array<double, 4>{e["x"].get<double>(), e["y"].get<double>(), e["w"].get<double>(),
                                    e["h"].get<double>()};
    return out;
  }
};

// `keep`: copied to NH_SHOTS_DIR when that is set (the README's pictures).
ShotRun runShot(const Shot& s, bool keep = true) {
  ShotRun r;
  if (!e2e::displayAvailable()) {
    r.skipped = true;
    r.why = "no display (run under scripts/xvfb-run.sh)";
    return r;
  }
  const fs::path dir =
      fs::temp_directory_path() / ("nh_e2e_" + std::string(s.name) + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "script.txt") << "0 do rects on\n" << s.script;
  if (*s.prefs) std::ofstream(dir / "data" / "prefs.json") << s.prefs;
  const fs::path trace = dir / "trace.jsonl", shot = dir / (std::string(s.name) + ".png"),
                 log = dir / "out.txt";
  std::string cmd = std::string("'") + NH_APP_BINARY + "' --scene Game --frame-time 0.0333333 --frames " +
                    std::to_string(s.frame + 2) + " --seed " + std::to_string(s.seed) + " --trace '" +
                    trace.string() + "' --screenshot '" + shot.string() + "@" + std::to_string(s.frame) +
                    "' --script '" + (dir / "script.txt").string() + "' --data-dir '" +
                    (dir / "data").string() + "' > '" + log.string() + "' 2>&1";
  r.code = e2e::run(cmd);
  r.output = e2e::readAll(log);
  r.events = e2e::readTrace(trace);
  r.png = e2e::loadPng(shot);
  if (const char* dest = std::getenv("NH_SHOTS_DIR"); keep && dest && *dest && fs::exists(shot)) {
    fs::create_directories(dest);
    fs::copy_file(shot, fs::path(dest) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
  return r;
}

// Share of pixels in a rect (or the whole frame) that satisfy `pred`.
template <class P>
double share(const Png& p, int x0, int y0, int x1, int y1, P pred) {
  x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(p.width, x1), y1 = std::min(p.height, y1);
  size_t hit = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (pred(p.at(x, y))) ++hit;
  return all ? static_cast<double>(hit) / all : 0;
}

// Mean absolute difference (0..255) of two frames' pixels over a rect.
double meanDifference(const Png& a, const Png& b, int x0, int y0, int x1, int y1) {
  x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min({a.width, b.width, x1}),
  y1 = std::min({a.height, b.height, y1});
  double sum = 0;
  size_t n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n)
      for (int k = 0; k < 3; ++k) sum += std::abs(a.at(x, y)[k] - b.at(x, y)[k]);
  return n ? sum / (3.0 * n) : 0;
}

bool nearWhite(const unsigned char* c) { return c[0] > 215 && c[1] > 215 && c[2] > 215; }

// Whether the 3D scene shows in a rect behind the HUD. A frame with no scene
// drawn is, away from the widgets, one flat colour (the clear colour under
// whatever overlay is up): a single colour on every pixel of the rect. The
// scene, even dimmed behind a panel, gives many colours, none dominant.
struct RectColours {
  size_t distinct = 0;
  double commonest = 1;  // share of the commonest colour, 0..1
};
RectColours coloursIn(const Png& p, int x0, int y0, int x1, int y1) {
  std::map<uint32_t, size_t> counts;
  size_t all = 0;
  for (int y = std::max(0, y0); y < std::min(p.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(p.width, x1); ++x, ++all) {
      const unsigned char* c = p.at(x, y);
      ++counts[(uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2]];
    }
  RectColours out;
  out.distinct = counts.size();
  size_t top = 0;
  for (const auto& [colour, n] : counts) top = std::max(top, n);
  out.commonest = all ? static_cast<double>(top) / all : 1;
  return out;
}

void expectSceneBehind(const Png& p, int x0, int y0, int x1, int y1, const char* where) {
  const RectColours c = coloursIn(p, x0, y0, x1, y1);
  EXPECT_GT(c.distinct, 20u) << where << ": flat, as a frame with no scene drawn";
  EXPECT_LT(c.commonest, 0.6) << where << ": mostly one colour, as a frame with no scene drawn";
}

class GameShot : public ::testing::TestWithParam<Shot> {
 protected:
  ShotRun r;
  void SetUp() override {
    r = runShot(GetParam());
    if (r.skipped) GTEST_SKIP() << r.why;
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.png.width, 1280) << "no screenshot written:\n" << r.output;
    for (const json& e : r.events) {
      ASSERT_NE(e.value("type", ""), "error") << e.dump();
      // A warning is a fault the game noticed (the blank catch screen once
      // shipped with one on every run): none is expected in these shots.
      EXPECT_NE(e.value("type", ""), "warning") << e.dump();
    }
  }
};

TEST_P(GameShot, ShowsWhatItIsAbout) {
  const Shot& s = GetParam();
  const Png& p = r.png;
  EXPECT_GT(e2e::variance(p), s.minVariance) << "a flat frame: nothing was drawn";
  const std::string name = s.name;
  if (name == "throw_arc") {
    // The preview arc is a near-white ribbon across the middle of the frame.
    double white = share(p, 0, 0, p.width, p.height,
                         [](const unsigned char* c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; });
    EXPECT_GT(white, 0.0005) << "no arc drawn";
  } else if (name == "grandpa_tool") {
    EXPECT_TRUE(r.traced("shown", s.frame, "GrandPa/ArmL/HandL/FryingPan")) << "no pan in his hand";
    EXPECT_FALSE(r.traced("shown", s.frame, "GrandPa/ArmL/HandL/RollingPin"));
    // He stands left of the middle: his checks in two blues, no olive knit.
    auto blue = [](const unsigned char* c) { return c[2] > c[0] + 50 && c[2] > c[1] + 20 && c[2] > 110; };
    auto olive = [](const unsigned char* c) {
      return std::abs(c[0] - 0x6e) < 25 && std::abs(c[1] - 0x7a) < 25 && std::abs(c[2] - 0x36) < 25;
    };
    EXPECT_GT(share(p, 470, 260, 550, 350, blue), 0.3) << "no checked cardigan on him";
    EXPECT_LT(share(p, 470, 260, 550, 350, olive), 0.01) << "the olive knit shows through";
    // The pan's dark head by his left hand, below the cardigan.
    auto iron = [](const unsigned char* c) { return c[0] < 90 && c[1] < 90 && c[2] < 100 && c[2] >= c[0]; };
    EXPECT_GT(share(p, 520, 410, 575, 470, iron), 0.3) << "no pan by his hand";
  } else if (name == "grandpa_sitting") {
    EXPECT_TRUE(r.traced("grandpa_sit", s.frame));
    EXPECT_FALSE(r.traced("grandpa_stood_up", s.frame));
  } else if (name == "grandpa_and_baby") {
    EXPECT_TRUE(r.traced("grandpa_sit", s.frame));
    // The camera aims at GrandPa's body: his olive cardigan fills the middle.
    // The baby sits below and right of the centre, where the orbit camera
    // keeps it: its skin, and the pink nappy of its look.
    const int cx = p.width / 2, cy = p.height / 2;
    auto cardigan = [](const unsigned char* c) {
      return c[1] > c[0] && c[1] - c[0] < 25 && c[0] - c[2] > 35;
    };
    auto skin = [](const unsigned char* c) {
      return c[0] > 170 && c[0] > c[1] + 15 && c[1] > c[2] + 10 && c[2] > 110;
    };
    auto nappy = [](const unsigned char* c) { return c[0] > 180 && c[2] > c[1] + 15 && c[0] > c[1] + 35; };
    EXPECT_GT(share(p, cx - 120, cy - 120, cx + 120, cy + 120, cardigan), 0.03) << "no GrandPa in the middle";
    EXPECT_GT(share(p, cx + 60, cy + 40, cx + 220, cy + 200, skin), 0.1)
        << "no baby where the camera keeps it";
    EXPECT_GT(share(p, cx + 60, cy + 40, cx + 220, cy + 200, nappy), 0.01) << "no pink nappy on the baby";
    const int magenta[3] = {255, 0, 255};
    int placeholder = 0;
    for (int y = p.height / 4; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) placeholder += p.near(x, y, magenta, 40);
    EXPECT_EQ(placeholder, 0) << "a model drawn as its placeholder";
  } else if (name == "grandpa_chasing") {
    EXPECT_TRUE(r.traced("grandpa_angry", s.frame));
    auto bar = r.rect("Canvas/ProximityBar", s.frame);
    ASSERT_TRUE(bar) << "the proximity bar was never shown";
    // The fill is red-to-green: a saturated colour, not the grey scene.
    double filled = share(p, static_cast<int>((*bar)[0]), static_cast<int>((*bar)[1]),
                          static_cast<int>((*bar)[0] + (*bar)[2]), static_cast<int>((*bar)[1] + (*bar)[3]),
                          [](const unsigned char* c) { return std::abs(c[0] - c[1]) > 80 && c[2] < 90; });
    EXPECT_GT(filled, 0.05) << "no bar fill where the bar is";
  } else if (name == "grandpa_chasing_accessible") {
    auto bar = r.rect("Canvas/ProximityBar", s.frame);
    ASSERT_TRUE(bar) << "the proximity bar was never shown";
    const int x0 = static_cast<int>((*bar)[0]), y0 = static_cast<int>((*bar)[1]);
    const int x1 = x0 + static_cast<int>((*bar)[2]), y1 = y0 + static_cast<int>((*bar)[3]);
    auto paletteEnd = [](const unsigned char* c) {
      return (c[2] > c[0] + 60 && c[1] > c[0] + 30) || (c[0] > 150 && c[0] > c[2] + 100 && c[1] < 130);
    };
    auto green = [](const unsigned char* c) { return c[1] > c[0] + 60 && c[1] > c[2] + 60; };
    EXPECT_GT(share(p, x0, y0, x1, y1, paletteEnd), 0.05) << "no blue-to-vermilion fill where the bar is";
    EXPECT_LT(share(p, x0, y0, x1, y1, green), 0.005) << "the green of the plain palette";
    EXPECT_TRUE(r.traced("caption", s.frame));
    // The caption line sits low in the middle, in warm white on its dark band.
    auto caption = [](const unsigned char* c) {
      return c[0] > 235 && c[1] > 225 && c[2] > 190 && c[2] < 235;
    };
    EXPECT_GT(share(p, 440, 465, 840, 500, caption), 0.01) << "no caption line";
  } else if (name == "catch_lift") {
    // Mid-lift: caught, the baby in GrandPa's hands, the panel not yet up.
    EXPECT_TRUE(r.traced("grandpa_catch", s.frame));
    EXPECT_TRUE(r.traced("shown", s.frame, "GrandPa/BabyHoldPoint/DummyBaby"));
    EXPECT_FALSE(r.traced("fail_panel", s.frame));
    // GrandPa and the baby fill the middle of his camera's view.
    expectSceneBehind(p, p.width / 4, p.height / 3, p.width * 3 / 4, p.height * 5 / 6, "the middle");
  } else if (name == "hud_icons") {
    // The same frame with the icon buttons hidden: every button's rect must change.
    Shot bare = s;
    bare.name = "hud_icons_hidden";
    bare.script.clear();
    for (const char* path : kIconButtons) bare.script += std::string("0 do widget hide ") + path + "\n";
    bare.script += s.script;
    ShotRun h = runShot(bare, false);
    ASSERT_EQ(h.code, 0) << h.output;
    ASSERT_EQ(h.png.width, p.width) << h.output;
    for (const char* path : kIconButtons) {
      SCOPED_TRACE(path);
      auto box = r.rect(path, s.frame);
      ASSERT_TRUE(box) << "never on screen";
      EXPECT_FALSE(h.rect(path, s.frame)) << "still shown in the run that hides it";
      const int x0 = static_cast<int>((*box)[0]), y0 = static_cast<int>((*box)[1]);
      const int x1 = static_cast<int>((*box)[0] + (*box)[2]), y1 = static_cast<int>((*box)[1] + (*box)[3]);
      EXPECT_GT(meanDifference(p, h.png, x0, y0, x1, y1), 20) << "the button does not show";
      // The icon: white ink in the middle of the button's coloured body.
      const int ix = static_cast<int>((*box)[2] * 0.25), iy = static_cast<int>((*box)[3] * 0.25);
      double ink = share(p, x0 + ix, y0 + iy, x1 - ix, y1 - iy, nearWhite);
      EXPECT_GT(ink, 0.12) << "no icon drawn in the button";
      EXPECT_LT(ink, 0.9) << "a white block, not an icon";
      EXPECT_LT(share(h.png, x0 + ix, y0 + iy, x1 - ix, y1 - iy, nearWhite), ink * 0.5);
    }
  } else if (name == "hit_burst") {
    EXPECT_TRUE(r.traced("impact_burst", s.frame)) << "no sparks at the impact";
    EXPECT_TRUE(r.traced("grandpa_hit", s.frame));
    EXPECT_TRUE(r.traced("ui_pop", s.frame));
    auto box = r.rect("Canvas/HitPop", s.frame);
    ASSERT_TRUE(box) << "the pop was never on screen";
    // "Bonk!" and its stars are a warm yellow over the grey room.
    double yellow = share(p, static_cast<int>((*box)[0]), static_cast<int>((*box)[1]),
                          static_cast<int>((*box)[0] + (*box)[2]), static_cast<int>((*box)[1] + (*box)[3]),
                          [](const unsigned char* c) { return c[0] > 200 && c[1] > 150 && c[2] < 120; });
    EXPECT_GT(yellow, 0.05) << "no pop where the pop is";
  } else if (name == "fail_panel") {
    EXPECT_TRUE(r.traced("fail_panel", s.frame));
    // The panel covers the screen in a dark red...
    double red = share(p, 0, 0, p.width, p.height,
                       [](const unsigned char* c) { return c[0] > c[1] + 25 && c[0] > c[2] + 25; });
    EXPECT_GT(red, 0.5);
    // ...and the catch still shows through it below the buttons.
    expectSceneBehind(p, p.width / 4, p.height * 2 / 3, p.width * 3 / 4, p.height * 24 / 25,
                      "below the buttons");
  }
}

INSTANTIATE_TEST_SUITE_P(Game, GameShot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

// Saturated pixels: the confetti's flakes, not the pastel house.
bool vivid(const unsigned char* c) {
  const int hi = std::max({c[0], c[1], c[2]}), lo = std::min({c[0], c[1], c[2]});
  return hi - lo > 110 && hi > 150;
}

using ObjectiveShot = GameShot;

TEST_P(ObjectiveShot, ShowsItsWidgetsOverTheScene) {
  const Shot& s = GetParam();
  const Png& p = r.png;
  const std::string name = s.name;
  EXPECT_GT(e2e::variance(p), s.minVariance) << "a flat frame: nothing was drawn";
  // The same frame with the pieces hidden just before it.
  Shot bare = s;
  const std::string bareName = name + "_hidden";
  bare.name = bareName.c_str();
  const std::vector<std::string> hidden = hiddenFor(name);
  for (const std::string& path : hidden)
    bare.script += std::to_string(s.frame - 1) + " do widget hide " + path + "\n";
  ShotRun h = runShot(bare, false);
  ASSERT_EQ(h.code, 0) << h.output;
  ASSERT_EQ(h.png.width, p.width) << h.output;
  const std::string widget =
      hidden.front() == "Canvas/LevelCompletePanel" ? "Canvas/LevelCompletePanel/Card" : hidden.front();
  auto box = r.rect(widget, s.frame);
  ASSERT_TRUE(box) << widget << " was never on screen";
  const int x0 = static_cast<int>((*box)[0]), y0 = static_cast<int>((*box)[1]);
  const int x1 = static_cast<int>((*box)[0] + (*box)[2]), y1 = static_cast<int>((*box)[1] + (*box)[3]);
  EXPECT_GT(meanDifference(p, h.png, x0, y0, x1, y1), 20) << widget << " does not show";
  auto gold = [](const unsigned char* c) { return c[0] > 200 && c[1] > 160 && c[2] < 120; };
  if (name == "objective_banner") {
    // The sentence is drawn inside the banner, the level line gold on its dark blue.
    auto sentence = r.rect("Canvas/ObjectiveBG/ObjectiveText", s.frame);
    ASSERT_TRUE(sentence) << "no objective sentence on screen";
    EXPECT_GE((*sentence)[0], x0);
    EXPECT_LE((*sentence)[0] + (*sentence)[2], x1);
    EXPECT_GT(share(p, x0, y0, x1, y1, gold), 0.002) << "no level text on the banner";
    // Behind the HUD the hall is drawn: its floor, the baby and the ball below the banner.
    expectSceneBehind(p, p.width * 11 / 20, p.height * 9 / 20, p.width * 19 / 20, p.height * 19 / 20,
                      "below the banner");
  } else if (name == "chest_reward") {
    EXPECT_TRUE(r.traced("shown", s.frame, "Chests/Chest0/Sparkles")) << "no sparkles at the opening";
    EXPECT_TRUE(r.traced("shown", s.frame, "Canvas/ChestRewardPanel"));
    EXPECT_TRUE(r.traced("reward_shown", s.frame));
    // The reward's gold disc and picture on the panel, the open chest beside it.
    EXPECT_GT(share(p, x0, y0, x1, y1, gold), 0.05) << "no reward disc";
    expectSceneBehind(p, p.width / 3, p.height / 3, x0, p.height * 2 / 3, "where the chest stands");
  } else {
    EXPECT_TRUE(r.traced("shown", s.frame, "MainCamera/Confetti"));
    // The garden through the porch's opening, under the card.
    expectSceneBehind(p, p.width / 10, y1 + 10, p.width * 9 / 10, p.height * 19 / 20, "below the card");
    // Flakes of many colours around the card, none in the run without them.
    auto flakes = [&](const Png& img) {
      return share(img, 0, 0, p.width, y0, vivid) + share(img, 0, y1, p.width, p.height, vivid) +
             share(img, 0, y0, x0, y1, vivid) + share(img, x1, y0, p.width, y1, vivid);
    };
    EXPECT_GT(flakes(p), flakes(h.png) + 0.004) << "no confetti around the panel";
  }
}

INSTANTIATE_TEST_SUITE_P(Game, ObjectiveShot, ::testing::ValuesIn(kObjectiveShots),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

}  // namespace
