// Runs the binary on both characters standing before a fixed camera (a
// fixture with its own build table, tests/fixtures/characters, whose prefabs
// and models are the game's own) and checks the screenshot where their parts
// must be drawn: GrandPa's cardigan over his belly, dark spectacle rims round
// his eyes without filling them, the baby's face, and open sky just above
// GrandPa's head and beside his chest, so a skin drawn off its joints (a
// wrong inverse bind, a joint object it did not find) shows. Nothing may be a
// magenta placeholder, and nothing may log an error or a warning. With
// NH_SHOTS_DIR set, the screenshot is kept there.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/e2e/e2e_support.h"

namespace {

constexpr int kMagenta[3] = {255, 0, 255};
constexpr int kSky[3] = {0x9E, 0xC7, 0xEB};  // the fixture camera's background

struct Vec {
  float x, y, z;
};

// The fixture's camera: at (0.05, 0.85, 2.75) looking along -Z, 50 degrees high.
constexpr Vec kCamera{0.05f, 0.85f, 2.75f};
const float kFocal = 360.0f / std::tan(25.0f * 3.14159265f / 180.0f);

// A point of a character placed at `at`, turned `yaw` degrees (+Z toward +X).
Vec placed(Vec at, float yaw, Vec p) {
  const float a = yaw * 3.14159265f / 180.0f;
  return {at.x + p.x * std::cos(a) + p.z * std::sin(a), at.y + p.y,
          at.z - p.x * std::sin(a) + p.z * std::cos(a)};
}
const Vec kGrandPa{-0.25f, 0, 0};
constexpr float kGrandPaYaw = 15;
const Vec kBaby{0.4f, 0, 0.6f};
constexpr float kBabyYaw = -25;

// Share of the pixels in a square of `half` metres round a world point that satisfy `pred`.
template <class P>
float shareAround(const e2e::Png& png, Vec p, float half, P pred) {
  const float depth = kCamera.z - p.z;
  const int cx = static_cast<int>(640 - (p.x - kCamera.x) / depth * kFocal);
  const int cy = static_cast<int>(360 - (p.y - kCamera.y) / depth * kFocal);
  const int h = static_cast<int>(half / depth * kFocal);
  int hit = 0, total = 0;
  for (int y = cy - h; y <= cy + h; ++y)
    for (int x = cx - h; x <= cx + h; ++x) {
      if (x < 0 || y < 0 || x >= png.width || y >= png.height) continue;
      ++total;
      hit += pred(png.at(x, y)) ? 1 : 0;
    }
  return total ? static_cast<float>(hit) / static_cast<float>(total) : 0;
}

TEST(CharacterModels, BothAreDrawnOnTheirJoints) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const e2e::FixtureShot shot =
      e2e::shootFixture(NH_APP_BINARY, "characters", "Characters", 4, 3, "character_models");
  const e2e::Png& png = shot.png;
  ASSERT_EQ(shot.code, 0) << shot.output;
  ASSERT_EQ(png.width, 1280) << shot.output;
  ASSERT_EQ(png.height, 720);
  EXPECT_EQ(shot.output.find("[error]"), std::string::npos) << shot.output;
  EXPECT_EQ(shot.output.find("[warning]"), std::string::npos) << shot.output;

  // Olive, lit or in shadow: green over red over blue, the floor and sky are not.
  auto cardigan = [](const unsigned char* c) {
    return c[1] >= c[0] && c[0] > c[2] && c[1] - c[2] > 20 && c[1] - c[0] < 30;
  };
  auto dark = [](const unsigned char* c) { return c[0] < 60 && c[1] < 60 && c[2] < 60; };
  auto skin = [](const unsigned char* c) {
    return c[0] > 170 && c[0] > c[1] + 15 && c[1] > c[2] + 10 && c[2] > 110;
  };
  auto sky = [](const unsigned char* c) {
    return std::abs(c[0] - kSky[0]) <= 12 && std::abs(c[1] - kSky[1]) <= 12 && std::abs(c[2] - kSky[2]) <= 12;
  };
  EXPECT_GT(shareAround(png, placed(kGrandPa, kGrandPaYaw, {0.1f, 1.0f, 0.2f}), 0.04f, cardigan), 0.6f)
      << "no cardigan over GrandPa's belly";
  const float rims = shareAround(png, placed(kGrandPa, kGrandPaYaw, {0, 1.607f, 0.364f}), 0.07f, dark);
  EXPECT_GT(rims, 0.05f) << "no spectacles round GrandPa's eyes";
  EXPECT_LT(rims, 0.4f) << "the spectacles are a dark blot, not rims";
  EXPECT_GT(shareAround(png, placed(kBaby, kBabyYaw, {0, 0.37f, 0.3f}), 0.06f, skin), 0.4f)
      << "no baby's face";
  EXPECT_GT(shareAround(png, placed(kGrandPa, kGrandPaYaw, {0, 2.0f, 0.1f}), 0.08f, sky), 0.95f)
      << "something drawn above GrandPa's head";
  EXPECT_GT(shareAround(png, placed(kGrandPa, kGrandPaYaw, {0.45f, 1.3f, 0}), 0.05f, sky), 0.95f)
      << "something drawn beside GrandPa's chest";
  int magenta = 0;
  for (int y = 0; y < png.height; ++y)
    for (int x = 0; x < png.width; ++x) magenta += png.near(x, y, kMagenta, 40) ? 1 : 0;
  EXPECT_EQ(magenta, 0) << "a model drawn as its placeholder";
}

}  // namespace
