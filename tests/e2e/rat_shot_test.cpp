// The rat machine in the real game scene, in a window (a virtual display
// under scripts/xvfb-run.sh), checked on its screenshot: the baby pays at
// the machine with the pick button and the rats run, each with its red
// indicator and its distance, over the rat in view or at the screen's edge.
// With NH_SHOTS_DIR set, the screenshot is kept there (the README's picture).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kPickFrame = 8;
constexpr int kShotFrame = 30;  // 0.7 s after the release: the rats are on the floor
constexpr int kRats = 3;
// The rat level with the keys the release costs.
constexpr const char* kRatLevel = R"({"CurrentLevel": {"int": 5}, "TotalKeys": {"int": 3}})";

struct ShotRun {
  int code = -1;
  std::string output;
  std::vector<json> events;
  e2e::Png png;
  int count(const std::string& type) const {
    int n = 0;
    for (const json& e : events)
      if (e.is_object() && e.value("type", "") == type && e.value("frame", 1 << 30) <= kShotFrame) ++n;
    return n;
  }
  std::optional<std::array<int, 4>> rect(const std::string& path) const {
    std::optional<std::array<int, 4>> out;
    for (const json& e : events)
      if (e.is_object() && e.value("type", "") == "ui_rect" && e.value("path", "") == path &&
          e.value("frame", 1 << 30) <= kShotFrame) {
        const double x = e["x"].get<double>(), y = e["y"].get<double>();
        out = std::array<int, 4>{static_cast<int>(x), static_cast<int>(y),
                                 static_cast<int>(x + e["w"].get<double>()),
                                 static_cast<int>(y + e["h"].get<double>())};
      }
    return out;
  }
};

// In the laundry, the machine ahead and a little to the left; the rats run
// out past the baby towards the door behind it.
ShotRun shoot() {
  e2e::GameShot g = e2e::shootGame(NH_APP_BINARY, "rats_running",
                                   "0 do rects on\n"
                                   "0 do teleport Player 3.6 0.05 -2.9\n"
                                   "2 do aim RatMachine\n" +
                                       std::to_string(kPickFrame) + " press Pick\n",
                                   kShotFrame, 3, kRatLevel);
  return ShotRun{g.code, std::move(g.output), std::move(g.events), std::move(g.png)};
}

template <class P>
double share(const e2e::Png& p, int x0, int y0, int x1, int y1, P pred) {
  x0 = std::max(0, x0), y0 = std::max(0, y0), x1 = std::min(p.width, x1), y1 = std::min(p.height, y1);
  size_t hit = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (pred(p.at(x, y))) ++hit;
  return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
}

TEST(RatShot, TheRatsRunWithTheirIndicators) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  ShotRun r = shoot();
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(r.png.width, 1280) << "no screenshot written:\n" << r.output;
  for (const json& e : r.events) {
    ASSERT_NE(e.value("type", ""), "error") << e.dump();
    EXPECT_NE(e.value("type", ""), "warning") << e.dump();
  }
  EXPECT_GT(e2e::variance(r.png), 150) << "a flat frame: nothing was drawn";
  ASSERT_EQ(r.count("rats_released"), 1) << "the pick press at the machine released nothing";
  EXPECT_EQ(r.count("rat_kick"), kRats);

  // Each indicator: a red disc, with its distance in white above it.
  auto red = [](const unsigned char* c) { return c[0] > 170 && c[1] < 110 && c[2] < 110; };
  auto white = [](const unsigned char* c) { return c[0] > 225 && c[1] > 225 && c[2] > 225; };
  for (int i = 0; i < kRats; ++i) {
    const std::string path = "Canvas/RatIndicators/RatIndicator" + std::to_string(i);
    SCOPED_TRACE(path);
    auto disc = r.rect(path);
    ASSERT_TRUE(disc) << "the indicator was never on screen";
    // The play controls may cover part of one (the machine's button is up while it is aimed at).
    EXPECT_GT(share(r.png, (*disc)[0], (*disc)[1], (*disc)[2], (*disc)[3], red), 0.12) << "no red disc";
    auto label = r.rect(path + "/Tag/Distance");
    ASSERT_TRUE(label);
    EXPECT_GT(share(r.png, (*label)[0], (*label)[1], (*label)[2], (*label)[3], white), 0.02) << "no distance";
  }
}

}  // namespace
