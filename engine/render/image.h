#pragma once
// RGBA8 images on the CPU: procedural textures for art made in code, the
// screenshot buffer, and PNG output. Pure CPU (headless-safe).

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct PixelImage {
  int width = 0;              ///< pixels
  int height = 0;             ///< pixels
  std::vector<uint8_t> rgba;  ///< width * height * 4 bytes, rows top to bottom

  bool valid() const {
    return width > 0 && height > 0 && rgba.size() == static_cast<size_t>(width) * height * 4;
  }
  Color pixel(int x, int y) const;       ///< transparent black out of range
  void setPixel(int x, int y, Color c);  ///< ignored out of range
};

// Largest side accepted by the makers below; bigger requests are clamped.
constexpr int kMaxImageSide = 4096;

// A `width` x `height` image of one colour (sides clamped to 1..kMaxImageSide).
PixelImage makeSolidImage(int width, int height, Color c);
// `cells` squares across the shorter side, starting with `a` at the top left.
PixelImage makeCheckerImage(int width, int height, int cells, Color a, Color b);
// Linear blend from `from` (top, or left) to `to` (bottom, or right).
PixelImage makeGradientImage(int width, int height, Color from, Color to, bool vertical = true);
// `count` pairs of stripes; angleDeg 0 gives vertical stripes, 90 horizontal.
PixelImage makeStripesImage(int width, int height, int count, Color a, Color b, float angleDeg = 0);
// A soft disc on transparent, for sprites and glows; `softness` 0..1 of the radius.
PixelImage makeCircleImage(int size, Color c, float softness = 0.1f);

// Writes a PNG; false (and a log line) when the image is invalid or the
// file cannot be written.
bool savePng(const PixelImage& image, const std::string& path);

}  // namespace engine
