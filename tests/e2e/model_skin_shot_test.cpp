// Runs the binary on the sample model made into objects (a fixture with its
// own build table, tests/fixtures/model_skin) whose Animator holds the elbow
// bent, and checks the screenshot: the forearm is drawn where only the bent
// arm reaches and not where the straight one would stand, nothing is a
// magenta placeholder, and nothing logs an error. With NH_SHOTS_DIR set, the
// screenshot is kept there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;

constexpr int kSky[3] = {0x30, 0x50, 0xA0};  // the fixture camera's background
constexpr int kMagenta[3] = {255, 0, 255};

TEST(ModelSkin, TheArmIsDrawnBentByItsElbowObject) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const e2e::FixtureShot shot = e2e::shootFixture(NH_APP_BINARY, "model_skin", "Skin", 4, 3, "model_skin");
  const int code = shot.code;
  const std::string& output = shot.output;
  const e2e::Png& png = shot.png;
  ASSERT_EQ(code, 0) << output;
  ASSERT_EQ(png.width, 1280) << output;
  ASSERT_EQ(png.height, 720);
  EXPECT_EQ(output.find("[error]"), std::string::npos) << output;
  EXPECT_EQ(output.find("[warning]"), std::string::npos) << output;

  // The fixture's camera: at (0, 0.5, -2.5) looking along +Z, 50 degrees
  // high; the arm stands at z 0 from the origin, its elbow 0.5 m up.
  const float focal = 360.0f / std::tan(25.0f * 3.14159265f / 180.0f);
  const float depth = 2.5f;
  auto skyIn = [&](float x, float y, float half) {
    const int cx = static_cast<int>(640 + x / depth * focal),
              cy = static_cast<int>(360 - (y - 0.5f) / depth * focal);
    const int h = static_cast<int>(half / depth * focal);
    int sky = 0, magenta = 0, total = 0;
    for (int py = cy - h; py <= cy + h; ++py)
      for (int px = cx - h; px <= cx + h; ++px) {
        ++total;
        sky += png.near(px, py, kSky, 12);
        magenta += png.near(px, py, kMagenta, 40);
      }
    EXPECT_EQ(magenta, 0);
    return static_cast<float>(sky) / static_cast<float>(total);
  };
  EXPECT_LT(skyIn(-0.43f, 0.5f, 0.04f), 0.05f) << "the bent forearm's tip is drawn";
  EXPECT_GT(skyIn(0.0f, 0.85f, 0.04f), 0.95f) << "no straight forearm above the elbow";
}

}  // namespace
