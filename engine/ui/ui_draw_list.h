#pragma once
// What the UI draws in a frame, as plain commands in screen pixels (top-left
// origin). The UiSystem builds the list headless; engine_ui_draw replays it
// on the renderer's painter. Tests read it to see what would be on screen.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/text.h"

namespace engine {

struct UiDrawCmd {
  enum class Kind : uint8_t {
    Rect,
    RectOutline,
    Circle,
    CircleOutline,
    Line,
    Arc,
    Polygon,
    Polyline,
    Text,
    PushClip,
    PopClip,
    Picture
  };
  Kind kind = Kind::Rect;
  // Rect, RectOutline, PushClip: x, y, w, h. Circle(Outline): centre x, y, radius w.
  // Line: x, y to w, h. Arc: centre x, y, radius w, start degrees h (0 up, clockwise), fill `fill`.
  // Polygon: `points`, convex, filled. Polyline: `points` stroked `thickness` wide, `closed` or not.
  // Text: anchor point x, y, wrap width w (0: none).
  // Picture: x, y, w, h, the file (under the assets) in `text`, tinted by `color`.
  float x = 0, y = 0, w = 0, h = 0;
  float rounding = 0;
  float thickness = 1;
  float fill = 0;
  float size = 0;  // text pixels
  Color color;
  TextAlign align = TextAlign::UpperLeft;
  std::string text;
  std::vector<Vec2> points;  // Polygon, Polyline
  bool closed = false;       // Polyline
  uint64_t source = 0;       // instance id of the object that drew it
};

class UiDrawList {
 public:
  void rect(float x, float y, float w, float h, Color c, float rounding = 0);
  void rectOutline(float x, float y, float w, float h, Color c, float rounding, float thickness);
  void circle(float cx, float cy, float r, Color c);
  void circleOutline(float cx, float cy, float r, Color c, float thickness);
  void line(float x0, float y0, float x1, float y1, Color c, float thickness);
  void arc(float cx, float cy, float r, float startDeg, float fill, Color c);
  // A convex polygon (3 or more points, either winding).
  void polygon(std::vector<Vec2> points, Color c);
  void polyline(std::vector<Vec2> points, Color c, float thickness, bool closed = false);
  void text(float x, float y, float size, Color c, std::string s, TextAlign align, float wrapWidth);
  void pushClip(float x, float y, float w, float h);
  void popClip();
  // A picture file under the assets ("pictures/looks/baby0.png") over a rect.
  void picture(float x, float y, float w, float h, Color tint, std::string file);

  void setSource(uint64_t id) { source_ = id; }
  // Multiplies the alpha of everything added from now on (a fading subtree), 0..1.
  void setAlpha(float a) { alpha_ = a >= 0 ? (a <= 1 ? a : 1.0f) : 0.0f; }
  float alpha() const { return alpha_; }
  const std::vector<UiDrawCmd>& commands() const { return cmds_; }
  void clear() { cmds_.clear(); }

 private:
  UiDrawCmd& add(UiDrawCmd::Kind k);
  Color faded(Color c) const { return {c.r, c.g, c.b, c.a * alpha_}; }
  std::vector<UiDrawCmd> cmds_;
  uint64_t source_ = 0;
  float alpha_ = 1;
};

// The procedural sprites: "circle", "rounded", "headphones", "star", "key",
// "arrow", "claws" (three scratch marks), the toys of ui_toy_sprites.h and the reward pictures "rocket",
// "watergun", "bolt", "tablet"; "" is a plain rect; a name ending in ".png" is a
// picture file under the assets, drawn stretched over the rect. False (nothing
// drawn) for another name.
// `angleDeg` turns the arrow (0 up, clockwise); the others ignore it.
bool drawSprite(UiDrawList& out, const std::string& sprite, float x, float y, float w, float h, Color c,
                float angleDeg = 0);
bool isKnownSprite(const std::string& sprite);
// A sprite that names a picture file (".png").
bool isPictureSprite(const std::string& sprite);

}  // namespace engine
