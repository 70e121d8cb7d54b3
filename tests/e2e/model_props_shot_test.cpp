// Runs the binary on a small scene of the model-file props (a fixture with
// its own build table, tests/fixtures/model_props) and checks the screenshot:
// every prop in the front row covers its spot with something other than
// the sky, and nothing is drawn as the magenta box of a file that did not
// read. With NH_SHOTS_DIR set, the screenshot is kept there.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;

constexpr int kSky[3] = {0x30, 0x50, 0xA0};  // the fixture camera's background
constexpr int kMagenta[3] = {255, 0, 255};

// The fixture's camera: at (0, 0.5, -4.5) looking along +Z, 50 degrees high.
struct Spot {
  const char* prop;
  float x;  // centre, metres; every front prop stands at z 0, centre 0.5 m up
};
constexpr Spot kFront[] = {{"vase", -2.25f}, {"book", -0.75f}, {"toyblock", 0.75f}, {"duck", 2.25f}};

TEST(ModelProps, TheFrontRowIsDrawnFromItsFiles) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const e2e::FixtureShot shot = e2e::shootFixture(NH_APP_BINARY, "model_props", "Props", 4, 3, "model_props");
  const int code = shot.code;
  const std::string& output = shot.output;
  const e2e::Png& png = shot.png;
  ASSERT_EQ(code, 0) << output;
  ASSERT_EQ(png.width, 1280) << output;
  ASSERT_EQ(png.height, 720);
  EXPECT_EQ(output.find("drawn as a magenta box"), std::string::npos) << output;

  const float focal = 360.0f / std::tan(25.0f * 3.14159265f / 180.0f);
  const float depth = 4.5f;  // camera to the props' centres
  for (const Spot& s : kFront) {
    SCOPED_TRACE(s.prop);
    const int cx = static_cast<int>(640 + s.x / depth * focal), cy = 360;
    const int hw = static_cast<int>(0.15f / depth * focal), hh = static_cast<int>(0.2f / depth * focal);
    int covered = 0, total = 0, magenta = 0;
    for (int y = cy - hh; y <= cy + hh; ++y)
      for (int x = cx - hw; x <= cx + hw; ++x) {
        ++total;
        covered += !png.near(x, y, kSky, 12);
        magenta += png.near(x, y, kMagenta, 40);
      }
    EXPECT_GT(covered, total * 9 / 10) << "the middle of the prop shows the sky";
    EXPECT_EQ(magenta, 0) << "a placeholder where the model should be";
  }
}

}  // namespace
