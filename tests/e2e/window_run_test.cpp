// Runs `nappy-havoc --scene Demo` in a window (a virtual display under
// scripts/xvfb-run.sh), then checks its screenshot against the trace: the
// frame has content, the outlined object's band is where the trace puts
// the object, and the Play button's colour is where its rectangle is.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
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

constexpr int kShotFrame = 20;
// The demo scene's colours (assets/scenes/demo.json).
constexpr int kOutline[3] = {0xFF, 0xD9, 0x1A};
constexpr int kButton[3] = {0xFF, 0x8C, 0x26};
const char* kOutlinedPath = "Teddy";
const char* kButtonPath = "Canvas/Panel/PlayButton";

using e2e::Png;

struct Rect {
  double x = 0, y = 0, w = 0, h = 0;
};

struct DemoRun {
  bool skipped = false;
  std::string why;
  int code = -1;
  std::string output;
  std::vector<json> events;
  Png shot;

  // Where the trace last put `path` up to the screenshot's frame: rects
  // are written when they change ("ui_rect" widgets, "object_rect" outlined objects).
  std::optional<Rect> rectOf(const std::string& type, const std::string& path) const {
    std::optional<Rect> out;
    for (const json& e : events) {
      if (!e.is_object() || e.value("type", "") != type || e.value("path", "") != path ||
          e.value("frame", 1 << 30) > kShotFrame)
        continue;
      if (!e.contains("x") || !e.contains("y") || !e.contains("w") || !e.contains("h")) continue;
      out = Rect{e["x"].get<double>(), e["y"].get<double>(), e["w"].get<double>(), e["h"].get<double>()};
    }
    return out;
  }
};

DemoRun runDemo() {
  DemoRun r;
  if (!e2e::displayAvailable()) {
    r.skipped = true;
    r.why = "no display (run under scripts/xvfb-run.sh)";
    return r;
  }
  // One folder per process: ctest runs each test of this file in its own, at once.
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_demo_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  // Rects are traced only when asked: from the first frame on.
  std::ofstream(dir / "rects.txt") << "0 do rects on\n";
  const fs::path trace = dir / "trace.jsonl", shot = dir / "demo.png", log = dir / "out.txt";
  std::string cmd = std::string("'") + NH_APP_BINARY + "' --scene Demo --frames 30 --trace '" +
                    trace.string() + "' --screenshot '" + shot.string() + "@" + std::to_string(kShotFrame) +
                    "' --script '" + (dir / "rects.txt").string() + "' --data-dir '" +
                    (dir / "data").string() + "' > '" + log.string() + "' 2>&1";
  r.code = e2e::run(cmd);
  r.output = e2e::readAll(log);
  r.events = e2e::readTrace(trace);
  r.shot = e2e::loadPng(shot);
  // NH_E2E_KEEP=1 keeps the screenshot and trace for a look.
  if (const char* keep = std::getenv("NH_E2E_KEEP"); !keep || !*keep)
    fs::remove_all(dir);
  else
    std::fprintf(stderr, "e2e files kept in %s\n", dir.string().c_str());
  return r;
}

class DemoWindow : public ::testing::Test {
 protected:
  static const DemoRun& run() {
    static const DemoRun r = runDemo();
    return r;
  }
  void SetUp() override {
    if (run().skipped) GTEST_SKIP() << run().why;
    ASSERT_EQ(run().code, 0) << run().output;
    ASSERT_GT(run().shot.width, 0) << "no screenshot written:\n" << run().output;
  }
};

TEST_F(DemoWindow, TheScreenshotHasAScene) {
  const Png& s = run().shot;
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_GT(e2e::variance(s), 200) << "a flat frame: nothing was drawn";
  bool screenshotTraced = false;
  for (const json& e : run().events)
    screenshotTraced |= e.value("type", "") == "screenshot" && e.value("frame", -1) == kShotFrame;
  EXPECT_TRUE(screenshotTraced);
}

TEST_F(DemoWindow, TheOutlineBandSurroundsTheOutlinedObject) {
  std::optional<Rect> r = run().rectOf("object_rect", kOutlinedPath);
  ASSERT_TRUE(r) << "no object_rect for '" << kOutlinedPath << "' by frame " << kShotFrame;
  const Png& s = run().shot;
  ASSERT_GT(r->w, 20);
  ASSERT_GT(r->h, 20);
  // The band lies just outside the silhouette, so look a little beyond the bounds.
  const int margin = 10;
  int inside = 0, outside = 0;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      if (!s.near(x, y, kOutline, 40)) continue;
      bool in =
          x >= r->x - margin && x <= r->x + r->w + margin && y >= r->y - margin && y <= r->y + r->h + margin;
      (in ? inside : outside)++;
    }
  EXPECT_GT(inside, 150) << "too little outline colour around the object";
  EXPECT_LT(outside, inside / 10) << "outline colour away from where the trace puts the object";
}

TEST_F(DemoWindow, ThePlayButtonIsDrawnWhereItsRectIs) {
  std::optional<Rect> r = run().rectOf("ui_rect", kButtonPath);
  ASSERT_TRUE(r) << "no ui_rect for '" << kButtonPath << "' by frame " << kShotFrame;
  const Png& s = run().shot;
  // Sample a grid inside the rect, away from the label in the middle.
  int hits = 0, samples = 0;
  for (int i = 1; i < 8; ++i)
    for (double fy : {0.2, 0.8}) {
      int x = static_cast<int>(r->x + r->w * i / 8.0), y = static_cast<int>(r->y + r->h * fy);
      ++samples;
      hits += s.near(x, y, kButton, 40);
    }
  EXPECT_GE(hits, samples * 3 / 4) << "the button's colour is missing inside its rect";
  int far = 0;
  for (int y = static_cast<int>(r->y + r->h) + 20; y < s.height; y += 7)
    for (int x = 0; x < s.width; x += 7) far += s.near(x, y, kButton, 20);
  EXPECT_LT(far, 40) << "button colour far below the button";
}

}  // namespace
