/*
 * Builds RGBA8 images pixel by pixel and writes them as PNG. The makers start from blank, which
 * clamps the size and allocates a zeroed buffer, then compute a colour per pixel and store it
 * through setPixel, which bounds-checks and converts to bytes. Because of the clamp, they loop
 * over the image's own width and height, not over their arguments.
 */
#include "engine/render/image.h"

#include <stb_image_write.h>

#include "engine/core/log.h"

namespace engine {
namespace {

// Adding 0.5 rounds to nearest instead of truncating: 0.5 becomes 128, not 127. The clamp keeps
// the result within a byte.
uint8_t toByte(float v) { return static_cast<uint8_t>(mathf::clamp01(v) * 255.0f + 0.5f); }

Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

PixelImage blank(int width, int height) {
  PixelImage img;
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide) {
    Log::warning("image size " + std::to_string(width) + "x" + std::to_string(height) + " clamped to 1.." +
                 std::to_string(kMaxImageSide));
  }
  img.width = std::clamp(width, 1, kMaxImageSide);
  img.height = std::clamp(height, 1, kMaxImageSide);
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  return img;
}

}  // namespace

Color PixelImage::pixel(int x, int y) const {
  if (!valid() || x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void PixelImage::setPixel(int x, int y, Color c) {
  if (!valid() || x < 0 || y < 0 || x >= width || y >= height) return;
  uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  p[0] = toByte(c.r);
  p[1] = toByte(c.g);
  p[2] = toByte(c.b);
  p[3] = toByte(c.a);
}

PixelImage makeSolidImage(int width, int height, Color c) {
  PixelImage img = blank(width, height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.setPixel(x, y, c);
  return img;
}

PixelImage makeCheckerImage(int width, int height, int cells, Color a, Color b) {
  PixelImage img = blank(width, height);
  // Both max calls guard against zero: one for the cell count, one for the cell size used as a
  // divisor below. The division drops the remainder, so 100 pixels in 8 cells gives squares of 12
  // and a narrow strip left over.
  const int cell = std::max(1, std::min(img.width, img.height) / std::max(1, cells));
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.setPixel(x, y, ((x / cell + y / cell) % 2 == 0) ? a : b);
  return img;
}

PixelImage makeGradientImage(int width, int height, Color from, Color to, bool vertical) {
  PixelImage img = blank(width, height);
  // Steps between pixels, not pixels, so the last row or column is exactly `to`. A side of 1 would
  // give 0, hence the minimum of 1.
  const int span = std::max(1, (vertical ? img.height : img.width) - 1);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.setPixel(x, y, mix(from, to, static_cast<float>(vertical ? y : x) / span));
  return img;
}

PixelImage makeStripesImage(int width, int height, int count, Color a, Color b, float angleDeg) {
  PixelImage img = blank(width, height);
  const float ca = std::cos(angleDeg * kDeg2Rad), sa = std::sin(angleDeg * kDeg2Rad);
  const float period = static_cast<float>(img.width) / std::max(1, count);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      // Distance of the pixel's centre along the stripe direction; a pair of stripes repeats every
      // period pixels.
      float d = (x + 0.5f) * ca + (y + 0.5f) * sa;
      float phase = std::fmod(d / period, 1.0f);
      // fmod keeps the sign of its input, and some angles make d negative. Shifting by 1 keeps the
      // pattern even across zero.
      if (phase < 0) phase += 1.0f;
      img.setPixel(x, y, phase < 0.5f ? a : b);
    }
  return img;
}

PixelImage makeCircleImage(int size, Color c, float softness) {
  PixelImage img = blank(size, size);
  const float r = img.width * 0.5f;
  // The fade lies inside the radius and is at least one pixel wide, which smooths the edge even at
  // softness 0. For size 64 and softness 0.1, r is 32 and soft 3.2, so a pixel at distance 30 gets
  // alpha 0.625.
  const float soft = std::max(mathf::clamp01(softness) * r, 1.0f);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      float dx = x + 0.5f - r, dy = y + 0.5f - r;
      float d = std::sqrt(dx * dx + dy * dy);
      float alpha = mathf::clamp01((r - d) / soft);
      img.setPixel(x, y, {c.r, c.g, c.b, c.a * alpha});
    }
  return img;
}

bool savePng(const PixelImage& image, const std::string& path) {
  if (!image.valid()) {
    Log::error("savePng: image is empty or its pixel buffer does not match its size; nothing written to " +
               path);
    return false;
  }
  if (stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4) == 0) {
    Log::error("savePng: could not write " + path + " (does the folder exist and is it writable?)");
    return false;
  }
  return true;
}

}  // namespace engine
