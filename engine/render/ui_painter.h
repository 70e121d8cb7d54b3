#pragma once
// 2D drawing for the UI, in pixels from the top left of the window. Calls
// made between Renderer::beginFrame and endFrame are drawn over the 3D
// scene in call order. Dear ImGui does the tessellation and the text; none
// of its types appear here.

#include <cstddef>
#include <memory>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/text_anchor.h"
#include "engine/render/handles.h"

namespace engine {
class Renderer;
}

namespace engine {

class UiPainter {
 public:
  ~UiPainter();
  UiPainter(const UiPainter&) = delete;
  UiPainter& operator=(const UiPainter&) = delete;

  void rect(float x, float y, float w, float h, Color c, float rounding = 0);
  void rectOutline(float x, float y, float w, float h, Color c, float rounding = 0, float thickness = 1);
  // Vertical gradient, top colour to bottom colour (no rounding).
  void rectGradient(float x, float y, float w, float h, Color top, Color bottom);
  void circle(float cx, float cy, float radius, Color c);
  void circleOutline(float cx, float cy, float radius, Color c, float thickness = 1);
  void line(float x0, float y0, float x1, float y1, Color c, float thickness = 1);
  // Pie slice from `startDeg` (0 = up, clockwise) over `fill` 0..1 of a turn.
  void arcFill(float cx, float cy, float radius, float startDeg, float fill, Color c);
  // A filled convex polygon of `count` points (3 or more, either winding).
  void convexPolygon(const Vec2* points, size_t count, Color c);
  // A stroke through `count` points (2 or more), closed back to the first or not.
  void polyline(const Vec2* points, size_t count, Color c, float thickness = 1, bool closed = false);

  // Text of `size` pixels (line height); each line aligned by itself. With
  // `wrapWidth` > 0 the text wraps at word boundaries to that many pixels.
  void text(float x, float y, float size, Color c, std::string_view s,
            TextAnchor anchor = TextAnchor::UpperLeft, float wrapWidth = 0);
  // Width and height in pixels that text() would cover.
  Vec2 textSize(float size, std::string_view s, float wrapWidth = 0) const;

  // `uv0`/`uv1` pick part of the texture (top left / bottom right).
  void image(TextureId tex, float x, float y, float w, float h, Color tint = Color::white(),
             Vec2 uv0 = {0, 0}, Vec2 uv1 = {1, 1});
  // Radial fill of an image: the part of the rect swept from `startDeg`
  // (0 = up, clockwise) over `fill` 0..1 of a turn.
  void imageRadial(TextureId tex, float x, float y, float w, float h, float fill, Color tint = Color::white(),
                   float startDeg = 0);

  // Clips later calls to a rect (intersected with the current clip) until popClip.
  void pushClip(float x, float y, float w, float h);
  void popClip();

  Vec2 screenSize() const;  ///< pixels
  // The renderer the painter draws for (textures for pictures are made on it).
  Renderer& renderer();

  struct Impl;
  explicit UiPainter(std::unique_ptr<Impl> impl);
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
