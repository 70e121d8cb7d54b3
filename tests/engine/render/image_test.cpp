/*
 * Checks the generated pictures by reading single pixels back, then the limits on size and
 * coordinates, then saving as PNG. The pattern tests pick pixels on both sides of a cell, band or
 * end row, where an error of one would show. Bad input must yield a usable image or a false
 * return.
 */
#include <gtest/gtest.h>
#include <unistd.h>
#include <string>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/render/image.h"

namespace engine {
namespace {

// Allows one step of an 8-bit channel, so rounding to bytes does not fail a test.
void expectColor(Color got, Color want, const char* where) {
  EXPECT_NEAR(got.r, want.r, 1.0f / 255) << where;
  EXPECT_NEAR(got.g, want.g, 1.0f / 255) << where;
  EXPECT_NEAR(got.b, want.b, 1.0f / 255) << where;
  EXPECT_NEAR(got.a, want.a, 1.0f / 255) << where;
}

const Color kA{1, 0, 0, 1}, kB{0, 0, 1, 1};

TEST(PixelImage, CheckerAlternatesCellsFromTheTopLeft) {
  PixelImage img = makeCheckerImage(64, 32, 4, kA, kB);  // 4 cells on the short side: 8 px cells
  ASSERT_TRUE(img.valid());
  expectColor(img.pixel(0, 0), kA, "top left");
  expectColor(img.pixel(7, 7), kA, "end of first cell");
  expectColor(img.pixel(8, 0), kB, "second cell across");
  expectColor(img.pixel(0, 8), kB, "second cell down");
  expectColor(img.pixel(8, 8), kA, "diagonal");
}

TEST(PixelImage, GradientRunsFromFirstToSecondColour) {
  // With 11 rows the steps run 0 to 10, so row 5 is exactly halfway and mixes both colours
  // equally.
  PixelImage v = makeGradientImage(4, 11, kA, kB, true);
  expectColor(v.pixel(2, 0), kA, "top");
  expectColor(v.pixel(2, 10), kB, "bottom");
  expectColor(v.pixel(0, 5), {0.5f, 0, 0.5f, 1}, "middle");
  PixelImage h = makeGradientImage(11, 4, kA, kB, false);
  expectColor(h.pixel(0, 2), kA, "left");
  expectColor(h.pixel(10, 2), kB, "right");
}

TEST(PixelImage, StripesAtZeroDegreesAreVertical) {
  PixelImage img = makeStripesImage(40, 40, 4, kA, kB, 0);  // period 10 px
  // Rows 0, 13, 26 and 39 must agree, since upright stripes do not depend on y.
  for (int y = 0; y < 40; y += 13) {
    expectColor(img.pixel(2, y), kA, "first half of a period");
    expectColor(img.pixel(7, y), kB, "second half");
  }
  // At 90 degrees the band follows y instead: row 2 is in the first 5 px half of the period and
  // row 7 in the second.
  PixelImage horizontal = makeStripesImage(40, 40, 4, kA, kB, 90);
  expectColor(horizontal.pixel(30, 2), kA, "rotated: same row, far column");
  expectColor(horizontal.pixel(30, 7), kB, "rotated: next band down");
}

TEST(PixelImage, CircleIsOpaqueInTheMiddleAndClearAtTheCorners) {
  PixelImage img = makeCircleImage(32, Color::white(), 0.2f);
  EXPECT_NEAR(img.pixel(16, 16).a, 1.0f, 1e-3f);
  EXPECT_NEAR(img.pixel(0, 0).a, 0.0f, 1e-3f);
}

TEST(PixelImage, BadSizesAreClampedAndOutOfRangePixelsAreSafe) {
  Log::setQuiet(true);
  PixelImage zero = makeSolidImage(0, -5, kA);
  PixelImage huge = makeSolidImage(1 << 20, 2, kA);
  Log::setQuiet(false);
  EXPECT_TRUE(zero.valid());
  EXPECT_EQ(zero.width, 1);
  EXPECT_EQ(zero.height, 1);
  EXPECT_EQ(huge.width, kMaxImageSide);
  // The image is 1 x 1, so only (0, 0) exists and both reads lie one step outside.
  expectColor(zero.pixel(-1, 0), Color::clear(), "left of the image");
  expectColor(zero.pixel(0, 1), Color::clear(), "below the image");
  zero.setPixel(5, 5, kB);  // ignored, must not write past the buffer
  expectColor(zero.pixel(0, 0), kA, "untouched");
}

TEST(PixelImage, SavePngWritesAFileAndRefusesBadInput) {
  // The process id keeps test runs going on at the same time out of each other's folder.
  const auto dir =
      std::filesystem::temp_directory_path() / ("nh_render_image_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "checker.png").string();
  ASSERT_TRUE(savePng(makeCheckerImage(16, 16, 2, kA, kB), path));
  std::ifstream f(path, std::ios::binary);
  char sig[8] = {};
  f.read(sig, 8);
  // The letters start at the second byte of a PNG signature. The zeroed buffer makes a short read
  // fail the comparison.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");

  Log::setQuiet(true);
  EXPECT_FALSE(savePng(PixelImage{}, (dir / "empty.png").string()));
  // The parent folders do not exist, and saving must report that with false.
  EXPECT_FALSE(savePng(makeSolidImage(2, 2, kA), (dir / "no/such/folder/x.png").string()));
  Log::setQuiet(false);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace engine
