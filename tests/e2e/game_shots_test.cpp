// Runs the real game scene in a window (a virtual display under
// scripts/xvfb-run.sh) with scripted set-ups and checks each screenshot for
// content: the house from the baby's camera on both floors, a throw's arc,
// GrandPa sitting, GrandPa chasing with the proximity bar, and the fail panel.
// With NH_SHOTS_DIR set, the screenshots are kept there (the README's pictures).

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
  const char* script;  // set-up, script format
};

// GrandPa's first route with seed 8 is the TV lawn: he sits at about 4.2 s.
const Shot kShots[] = {
    {"house_ground_floor", 1, 20, "0 do teleport Player 5 0.05 4\n2 do aim Sofa\n"},
    {"house_first_floor", 1, 20, "0 do teleport Player -7 3.25 4.5\n2 do aim Crib\n"},
    {"throw_arc", 1, 40,
     "0 do teleport Player 5 0.05 3.4\n2 do aim Vase_02\n6 press Pick\n22 do aim Armchair\n"},
    {"grandpa_sitting", 8, 200, "150 do teleport Player 3.8 0.05 4.6\n152 do aim Armchair\n"},
    {"grandpa_chasing", 1, 78,
     "0 do teleport Player 1.5 0.05 6.6\n2 do call GrandPa GetAngry\n66 do aim ArmchairBack\n"},
    // He catches only within his lunge: the baby starts a metre from him.
    {"fail_panel", 1, 260, "0 do teleport Player -0.9 0.05 4.2\n2 do call GrandPa GetAngry\n"},
};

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
  bool traced(const std::string& type, int beforeFrame) const {
    for (const json& e : events)
      if (e.is_object() && e.value("type", "") == type && e.value("frame", 1 << 30) <= beforeFrame)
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

ShotRun runShot(const Shot& s) {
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
  if (const char* keep = std::getenv("NH_SHOTS_DIR"); keep && *keep && fs::exists(shot)) {
    fs::create_directories(keep);
    fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);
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

class GameShot : public ::testing::TestWithParam<Shot> {
 protected:
  ShotRun r;
  void SetUp() override {
    r = runShot(GetParam());
    if (r.skipped) GTEST_SKIP() << r.why;
    ASSERT_EQ(r.code, 0) << r.output;
    ASSERT_EQ(r.png.width, 1280) << "no screenshot written:\n" << r.output;
    for (const json& e : r.events) ASSERT_NE(e.value("type", ""), "error") << e.dump();
  }
};

TEST_P(GameShot, ShowsWhatItIsAbout) {
  const Shot& s = GetParam();
  const Png& p = r.png;
  EXPECT_GT(e2e::variance(p), 150) << "a flat frame: nothing was drawn";
  const std::string name = s.name;
  if (name == "throw_arc") {
    // The preview arc is a near-white ribbon across the middle of the frame.
    double white = share(p, 0, 0, p.width, p.height,
                         [](const unsigned char* c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; });
    EXPECT_GT(white, 0.0005) << "no arc drawn";
  } else if (name == "grandpa_sitting") {
    EXPECT_TRUE(r.traced("grandpa_sit", s.frame));
    EXPECT_FALSE(r.traced("grandpa_stood_up", s.frame));
  } else if (name == "grandpa_chasing") {
    EXPECT_TRUE(r.traced("grandpa_angry", s.frame));
    auto bar = r.rect("Canvas/ProximityBar", s.frame);
    ASSERT_TRUE(bar) << "the proximity bar was never shown";
    // The fill is red-to-green: a saturated colour, not the grey scene.
    double filled = share(p, static_cast<int>((*bar)[0]), static_cast<int>((*bar)[1]),
                          static_cast<int>((*bar)[0] + (*bar)[2]), static_cast<int>((*bar)[1] + (*bar)[3]),
                          [](const unsigned char* c) { return std::abs(c[0] - c[1]) > 80 && c[2] < 90; });
    EXPECT_GT(filled, 0.05) << "no bar fill where the bar is";
  } else if (name == "fail_panel") {
    EXPECT_TRUE(r.traced("fail_panel", s.frame));
    // The panel covers the screen in a dark red.
    double red = share(p, 0, 0, p.width, p.height,
                       [](const unsigned char* c) { return c[0] > c[1] + 25 && c[0] > c[2] + 25; });
    EXPECT_GT(red, 0.5);
  }
}

INSTANTIATE_TEST_SUITE_P(Game, GameShot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

}  // namespace
