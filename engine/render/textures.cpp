/*
 * Turns a texture name into RGBA pixels on the CPU. makeNamedTexture is the centre: it matches the
 * name to a painter function, to a shared image helper, or to loadPng for names ending in .png.
 * The painters hand paint a function from (u, v) to a colour and build their patterns from hash2
 * and valueNoise, so they keep no state between calls. checkTextureNames runs the same path on a
 * whole list and keeps just the first error.
 */
#include "engine/render/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/data/scene_loader.h"

#include <stb_image.h>  // Debian's libstb holds the implementation

namespace engine {
namespace {

constexpr int kSize = 256;  // pixels a side of every procedural texture

// Deterministic lattice noise: the same texture on every run and machine.
float hash2(int x, int y, uint32_t seed) {
  // Unsigned arithmetic wraps by definition, which keeps the result the same everywhere, also for
  // negative x or y. The low 24 bits fit a float exactly, and the result runs from 0 to 1
  // inclusive.
  uint32_t h =
      static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  return static_cast<float>(h & 0xffffffu) / static_cast<float>(0xffffff);
}

// Smooth value noise that tiles every `period` cells.
float valueNoise(float x, float y, int period, uint32_t seed) {
  int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  float fx = x - x0, fy = y - y0;
  // The second modulo handles negative cells: with period 8, cell -1 becomes 7.
  auto wrap = [period](int v) { return ((v % period) + period) % period; };
  auto at = [&](int xi, int yi) { return hash2(wrap(xi), wrap(yi), seed); };
  // These weights have zero slope at both ends of a cell, so neighbouring cells join without a
  // visible crease.
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  float b = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return a + (b - a) * sy;
}

Color mix(Color a, Color b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

template <class F>
PixelImage paint(F&& colourAt) {
  PixelImage img = makeSolidImage(kSize, kSize, Color::white());
  // u and v stop at 255/256 and never reach 1, so the last column does not repeat the first, and
  // int(u * n) stays below n.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      img.setPixel(x, y, colourAt(static_cast<float>(x) / kSize, static_cast<float>(y) / kSize));
  return img;
}

// Planks along v with grain rings and a dark seam between boards.
PixelImage wood() {
  const Color light{0.78f, 0.58f, 0.38f}, dark{0.55f, 0.36f, 0.2f};
  return paint([&](float u, float v) {
    const int planks = 4;
    float pu = u * planks;
    int plank = static_cast<int>(pu);
    float across = pu - plank;
    // Each board gets its own offset along v, so the grain does not run on from one board to the
    // next.
    float shift = hash2(plank, 0, 7) * 3.0f;
    // The across * 3 term alone gives three rings a board; the noise bends them.
    float grain = valueNoise(across * 4 + plank * 5.0f, (v + shift) * 2, 64, 11) * 6 + across * 3;
    float ring = 0.5f + 0.5f * std::sin(grain * 6.2831f);
    Color c = mix(light, dark, ring * 0.45f + hash2(plank, 1, 3) * 0.2f);
    float seam = std::min(across, 1 - across);
    // A board is 64 pixels wide, so 0.02 catches its pixels 0, 1 and 63: a seam three pixels wide
    // where two boards meet.
    if (seam < 0.02f) c = mix(c, {0.3f, 0.18f, 0.1f}, 0.8f);
    return c;
  });
}

// Square glazed tiles with light grout.
PixelImage tiles() {
  const Color tile{0.9f, 0.93f, 0.95f}, grout{0.68f, 0.7f, 0.72f};
  return paint([&](float u, float v) {
    const int n = 4;
    float fu = u * n - std::floor(u * n), fv = v * n - std::floor(v * n);
    // Distance to the nearest side of the tile, from 0 at the side to 0.5 in the middle. With 64
    // pixels a tile, the 0.035 limit makes grout lines five pixels wide.
    float edge = std::min(std::min(fu, 1 - fu), std::min(fv, 1 - fv));
    if (edge < 0.035f) return grout;
    float shade = hash2(static_cast<int>(u * n), static_cast<int>(v * n), 5) * 0.06f;
    // A faint highlight around (0.3, 0.3) of each tile that fades to nothing a third of a tile
    // away.
    float gloss = std::max(0.0f, 1 - std::hypot(fu - 0.3f, fv - 0.3f) * 3) * 0.06f;
    Color c = mix(tile, Color::white(), gloss);
    return Color{c.r - shade, c.g - shade, c.b - shade * 0.5f, 1};
  });
}

// Soft woolly speckle.
PixelImage carpet() {
  const Color a{0.62f, 0.3f, 0.32f}, b{0.78f, 0.42f, 0.42f};
  return paint([&](float u, float v) {
    // Fine tufts of 4 pixels over blotches of 32. Each period equals its scale, so both layers
    // wrap at the texture edge, and the weights add up to 1.
    float n = valueNoise(u * 64, v * 64, 64, 21) * 0.6f + valueNoise(u * 8, v * 8, 8, 22) * 0.4f;
    return mix(a, b, n);
  });
}

// Pale stripes with a small dot between them.
PixelImage wallpaper() {
  const Color base{0.96f, 0.9f, 0.78f}, stripe{0.86f, 0.74f, 0.6f}, dot{0.65f, 0.78f, 0.7f};
  return paint([&](float u, float v) {
    const int stripes = 8;
    float su = u * stripes - std::floor(u * stripes);
    if (su > 0.42f && su < 0.58f) return stripe;
    float dv = v * stripes - std::floor(v * stripes);
    // Moves the cell boundary to the middle, so a dot that straddles two cells is measured as one
    // circle.
    float du = su < 0.5f ? su + 0.5f : su - 0.5f;  // centred between two stripes
    if (std::hypot(du - 0.5f, dv - 0.5f) < 0.08f) return dot;
    return base;
  });
}

// Lawn: two greens of blotchy noise with fine blades.
PixelImage grass() {
  const Color a{0.3f, 0.58f, 0.24f}, b{0.45f, 0.72f, 0.3f};
  return paint([&](float u, float v) {
    // The second layer has cells 2 pixels wide and 8 tall, which draws the noise out into upright
    // blades.
    float n = valueNoise(u * 8, v * 8, 8, 31) * 0.5f + valueNoise(u * 128, v * 32, 128, 32) * 0.5f;
    return mix(a, b, n);
  });
}

bool loadPng(const std::string& relative, PixelImage* out, std::string* why) {
  std::string path = data::assetRoot() + "/" + relative;
  int w = 0, h = 0, n = 0;
  // The last argument forces four channels whatever the file holds, so the copy below can count on
  // 4 bytes a pixel; n receives the file's own channel count.
  unsigned char* px = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!px) {
    *why = "cannot read texture '" + path + "' (" + (stbi_failure_reason() ? stbi_failure_reason() : "?") +
           "): check the file name under the asset folder";
    return false;
  }
  if (w > kMaxImageSide || h > kMaxImageSide) {
    stbi_image_free(px);
    *why = "texture '" + path + "' is larger than " + std::to_string(kMaxImageSide) + " pixels a side";
    return false;
  }
  out->width = w;
  out->height = h;
  // The cast comes first so that the product is computed in size_t rather than int. The pixels are
  // copied, so stb's buffer can be freed right after.
  out->rgba.assign(px, px + static_cast<size_t>(w) * h * 4);
  stbi_image_free(px);
  return true;
}

}  // namespace

const std::vector<std::string>& proceduralTextureNames() {
  // Must list the same names as the branches in makeNamedTexture: isProceduralTexture answers from
  // this list alone.
  static const std::vector<std::string> names = {"wood",  "tiles",   "carpet",  "wallpaper",
                                                 "grass", "checker", "stripes", "white"};
  return names;
}

bool isProceduralTexture(const std::string& name) {
  const auto& n = proceduralTextureNames();
  return std::find(n.begin(), n.end(), name) != n.end();
}

bool makeNamedTexture(const std::string& name, PixelImage* out, std::string* why) {
  std::string ignored;
  // Callers may pass null for why; this gives the error branches and loadPng somewhere to write.
  // On success it is left alone, and on failure *out is.
  if (!why) why = &ignored;
  if (name == "wood")
    *out = wood();
  else if (name == "tiles")
    *out = tiles();
  else if (name == "carpet")
    *out = carpet();
  else if (name == "wallpaper")
    *out = wallpaper();
  else if (name == "grass")
    *out = grass();
  else if (name == "checker")
    *out = makeCheckerImage(kSize, kSize, 8, {0.93f, 0.89f, 0.8f}, {0.82f, 0.76f, 0.66f});
  else if (name == "stripes")
    *out = makeStripesImage(kSize, kSize, 6, {1, 0.55f, 0.65f}, {1, 0.85f, 0.9f}, 45);
  else if (name == "white")
    *out = makeSolidImage(4, 4, Color::white());
  else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".png") == 0)
    return loadPng(name, out, why);
  else {
    *why = "unknown texture '" + name +
           "': use wood, tiles, carpet, wallpaper, grass, checker, stripes, white "
           "or a .png file under the asset folder";
    return false;
  }
  return true;
}

std::string checkTextureNames(const std::vector<std::string>& names, std::string* at) {
  for (size_t i = 0; i < names.size(); ++i) {
    // Every name is really built or decoded and the image then dropped, so the cost grows with the
    // list, and repeated names are made again. On success *at is not written.
    PixelImage img;
    std::string why;
    if (!makeNamedTexture(names[i], &img, &why)) {
      *at = "/" + std::to_string(i);
      return why;
    }
  }
  return "";
}

}  // namespace engine
