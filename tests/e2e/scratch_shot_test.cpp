// A scratch in the real game scene, in a window (a virtual display under
// scripts/xvfb-run.sh), checked on its screenshot: the cat's paw in the lower
// right, the claw marks over the middle, and the vase gone in a puff.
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

constexpr int kScratchFrame = 8;
constexpr int kShotFrame = 11;  // 0.1 s later: the paw is up for 0.35 s

struct ShotRun {
  int code = -1;
  std::string output;
  std::vector<json> events;
  e2e::Png png;
  bool traced(const std::string& type, const std::string& key = "", const std::string& value = "") const {
    for (const json& e : events)
      if (e.is_object() && e.value("type", "") == type && e.value("frame", 1 << 30) <= kShotFrame &&
          (key.empty() || e.value(key, "") == value))
        return true;
    return false;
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

ShotRun shoot() {
  e2e::GameShot g = e2e::shootGame(NH_APP_BINARY, "scratch",
                                   "0 do rects on\n"
                                   "0 do teleport Player 5 0.05 3.4\n"
                                   "2 do aim Vase_02\n" +
                                       std::to_string(kScratchFrame) + " press Scratch\n",
                                   kShotFrame, 1);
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

TEST(ScratchShot, ShowsThePawTheClawMarksAndThePuff) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  ShotRun r = shoot();
  ASSERT_EQ(r.code, 0) << r.output;
  ASSERT_EQ(r.png.width, 1280) << "no screenshot written:\n" << r.output;
  for (const json& e : r.events) {
    ASSERT_NE(e.value("type", ""), "error") << e.dump();
    EXPECT_NE(e.value("type", ""), "warning") << e.dump();
  }
  EXPECT_GT(e2e::variance(r.png), 150) << "a flat frame: nothing was drawn";
  EXPECT_TRUE(r.traced("scratch", "object", "Vase_02"));
  EXPECT_TRUE(r.traced("hidden", "path", "Props/Vase_02"));

  // The claw marks: white strokes over the middle, neither empty nor a block.
  auto marks = r.rect("Canvas/ScratchPNG");
  ASSERT_TRUE(marks) << "the claw marks were never on screen";
  auto white = [](const unsigned char* c) { return c[0] > 225 && c[1] > 225 && c[2] > 225; };
  const double ink = share(r.png, (*marks)[0], (*marks)[1], (*marks)[2], (*marks)[3], white);
  EXPECT_GT(ink, 0.08) << "no claw marks drawn";
  EXPECT_LT(ink, 0.6) << "a white block, not claw marks";

  // The paw: ginger fur across the lower right of the view.
  auto ginger = [](const unsigned char* c) { return c[0] > 150 && c[0] > c[1] + 30 && c[1] > c[2] + 20; };
  const int w = r.png.width, h = r.png.height;
  EXPECT_GT(share(r.png, w / 2, h / 2, w, h, ginger), 0.08) << "no paw in the lower right";
}

}  // namespace
