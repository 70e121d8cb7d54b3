/*
 * Records UI drawing as commands and builds the procedural sprites from the same primitives. A
 * drawing method scales the colour by the list's current alpha, drops what could not show, and
 * otherwise has add() append a command stamped with the current source, whose fields it then
 * fills. Setting the source or alpha therefore affects later commands, not stored ones. drawSprite
 * chooses a shape by name and fits it to the rect; the shape functions draw through the same list,
 * so fading and source stamping reach sprites as well.
 */
#include "engine/ui/ui_draw_list.h"

#include <cmath>

#include "engine/ui/ui_icons.h"
#include "engine/ui/ui_toy_sprites.h"

namespace engine {

// The reference points into cmds_ and is good only until the next add, which may move the storage.
// Callers fill it at once and do not keep it.
UiDrawCmd& UiDrawList::add(UiDrawCmd::Kind k) {
  UiDrawCmd& c = cmds_.emplace_back();
  c.kind = k;
  c.source = source_;
  return c;
}

void UiDrawList::rect(float x, float y, float w, float h, Color c, float rounding) {
  // Fading comes before the test, so a subtree at alpha 0 adds no shapes at all. A colour alpha of
  // 0.5 under a list alpha of 0.5 is stored as 0.25.
  c = faded(c);
  if (c.a <= 0 || w <= 0 || h <= 0) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Rect);
  d.x = x, d.y = y, d.w = w, d.h = h, d.color = c, d.rounding = rounding;
}
void UiDrawList::rectOutline(float x, float y, float w, float h, Color c, float rounding, float thickness) {
  c = faded(c);
  if (c.a <= 0 || w <= 0 || h <= 0) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::RectOutline);
  d.x = x, d.y = y, d.w = w, d.h = h, d.color = c, d.rounding = rounding, d.thickness = thickness;
}
void UiDrawList::circle(float cx, float cy, float r, Color c) {
  c = faded(c);
  if (c.a <= 0 || r <= 0) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Circle);
  d.x = cx, d.y = cy, d.w = r, d.color = c;
}
void UiDrawList::circleOutline(float cx, float cy, float r, Color c, float thickness) {
  c = faded(c);
  if (c.a <= 0 || r <= 0) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::CircleOutline);
  d.x = cx, d.y = cy, d.w = r, d.color = c, d.thickness = thickness;
}
void UiDrawList::line(float x0, float y0, float x1, float y1, Color c, float thickness) {
  c = faded(c);
  // Only the alpha is tested, as the ends may lie in any direction from each other; a line of zero
  // length is still recorded.
  if (c.a <= 0) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Line);
  d.x = x0, d.y = y0, d.w = x1, d.h = y1, d.color = c, d.thickness = thickness;
}
void UiDrawList::arc(float cx, float cy, float r, float startDeg, float fill, Color c) {
  c = faded(c);
  // Written as !(fill > 0) so that a NaN fill is dropped too; `fill <= 0` would let it through.
  if (c.a <= 0 || r <= 0 || !(fill > 0)) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Arc);
  d.x = cx, d.y = cy, d.w = r, d.h = startDeg, d.fill = fill > 1 ? 1 : fill, d.color = c;
}
void UiDrawList::polygon(std::vector<Vec2> points, Color c) {
  c = faded(c);
  if (c.a <= 0 || points.size() < 3) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Polygon);
  d.points = std::move(points), d.color = c;
}
void UiDrawList::polyline(std::vector<Vec2> points, Color c, float thickness, bool closed) {
  c = faded(c);
  if (c.a <= 0 || points.size() < 2) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Polyline);
  d.points = std::move(points), d.color = c, d.thickness = thickness, d.closed = closed;
}
void UiDrawList::text(float x, float y, float size, Color c, std::string s, TextAlign align,
                      float wrapWidth) {
  c = faded(c);
  if (c.a <= 0 || size <= 0 || s.empty()) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Text);
  d.x = x, d.y = y, d.w = wrapWidth, d.size = size, d.color = c, d.text = std::move(s), d.align = align;
}
void UiDrawList::picture(float x, float y, float w, float h, Color tint, std::string file) {
  tint = faded(tint);
  if (tint.a <= 0 || w <= 0 || h <= 0 || file.empty()) return;
  UiDrawCmd& d = add(UiDrawCmd::Kind::Picture);
  d.x = x, d.y = y, d.w = w, d.h = h, d.color = tint, d.text = std::move(file);
}

void UiDrawList::pushClip(float x, float y, float w, float h) {
  // Clips skip the alpha and size tests of the shapes. Dropping a push while its pop was still
  // recorded would make that pop close an outer clip.
  UiDrawCmd& d = add(UiDrawCmd::Kind::PushClip);
  d.x = x, d.y = y, d.w = w, d.h = h;
}
void UiDrawList::popClip() { add(UiDrawCmd::Kind::PopClip); }

// ---- procedural sprites ---------------------------------------------------

namespace {
constexpr float kDegToRad = 0.01745329252f;

// Unit vector for an angle with 0 up and y growing downwards: 0 gives (0, -1) and 90 gives (1, 0),
// so angles run clockwise like those of arc.
Vec2 dirOf(float deg) { return {std::sin(deg * kDegToRad), -std::cos(deg * kDegToRad)}; }

// A spike: a narrow pie slice with its point at `tip`, opening back along `deg` + 180.
void spike(UiDrawList& out, Vec2 tip, float deg, float length, float spreadDeg, Color c) {
  // The slice is centred on the direction back from the tip, so it starts half the spread earlier.
  // With deg 0 and a spread of 38 it starts at 161 and fills 38/360 of a turn, ending at 199.
  out.arc(tip.x, tip.y, length, deg + 180 - spreadDeg * 0.5f, spreadDeg / 360.0f, c);
}

// Here `s` is the outer radius, not the full side the other shapes take. Spikes start at the
// radius and reach back 0.78 of it, to 0.22 from the centre, so the disc of 0.42 covers their
// inner ends.
void star(UiDrawList& out, Vec2 c, float s, Color col) {
  for (int k = 0; k < 5; ++k) {
    float a = static_cast<float>(k) * 72.0f;
    Vec2 tip = c + dirOf(a) * s;
    spike(out, tip, a, s * 0.78f, 38, col);
  }
  out.circle(c.x, c.y, s * 0.42f, col);
}

void key(UiDrawList& out, Vec2 c, float s, Color col) {
  // Offsets run from the left edge. The shaft starts at 0.37, inside the ring's edge at 0.24 +
  // 0.15 = 0.39, so no gap shows between them, and both teeth hang from the shaft's middle line.
  float x0 = c.x - s * 0.5f;
  out.circleOutline(x0 + s * 0.24f, c.y, s * 0.15f, col, s * 0.1f);
  out.rect(x0 + s * 0.37f, c.y - s * 0.055f, s * 0.6f, s * 0.11f, col, s * 0.03f);
  out.rect(x0 + s * 0.74f, c.y, s * 0.08f, s * 0.19f, col, s * 0.02f);
  out.rect(x0 + s * 0.87f, c.y, s * 0.08f, s * 0.14f, col, s * 0.02f);
}

// Three claw marks slashed from the top right down to the bottom left, each
// a lens that is thickest in its middle and sharp at both ends.
void claws(UiDrawList& out, Vec2 c, float s, Color col) {
  constexpr int kSteps = 8;
  const Vec2 along = Vec2{-0.62f, 0.78f};  // unit, screen y down
  // `along` turned by a quarter, giving (0.78, 0.62): the direction for both the spacing of the
  // marks and their thickness.
  const Vec2 across = Vec2{along.y, -along.x};
  for (int k = -1; k <= 1; ++k) {
    Vec2 mid = c + across * (static_cast<float>(k) * s * 0.24f) +
               along * (std::fabs(static_cast<float>(k)) * s * 0.06f);
    float half = s * (k == 0 ? 0.46f : 0.38f), width = s * 0.075f;
    std::vector<Vec2> pts;
    // One edge is walked from end to end, nine points, and the next loop returns along the other
    // with seven. It skips both ends, where the sine is 0 and the edges meet, so no point is
    // doubled. The sine bulge keeps the outline convex, as polygon requires.
    for (int i = 0; i <= kSteps; ++i) {
      float t = static_cast<float>(i) / kSteps;
      pts.push_back(mid + along * ((t * 2 - 1) * half) + across * (std::sin(t * 3.14159265f) * width));
    }
    for (int i = kSteps - 1; i > 0; --i) {
      float t = static_cast<float>(i) / kSteps;
      pts.push_back(mid + along * ((t * 2 - 1) * half) - across * (std::sin(t * 3.14159265f) * width));
    }
    out.polygon(std::move(pts), col);
  }
}

// The chest rewards' pictures: silhouettes in one colour, each inside its square.
void rocket(UiDrawList& out, Vec2 c, float s, Color col) {
  out.rect(c.x - s * 0.13f, c.y - s * 0.2f, s * 0.26f, s * 0.48f, col, s * 0.05f);
  out.polygon(
      {{c.x - s * 0.13f, c.y - s * 0.18f}, {c.x + s * 0.13f, c.y - s * 0.18f}, {c.x, c.y - s * 0.48f}}, col);
  // Mirroring by `side` reverses the winding of one fin, which polygon accepts.
  for (float side : {-1.0f, 1.0f})
    out.polygon({{c.x + side * s * 0.12f, c.y + s * 0.04f},
                 {c.x + side * s * 0.32f, c.y + s * 0.3f},
                 {c.x + side * s * 0.12f, c.y + s * 0.26f}},
                col);
  out.polygon(
      {{c.x - s * 0.08f, c.y + s * 0.32f}, {c.x + s * 0.08f, c.y + s * 0.32f}, {c.x, c.y + s * 0.48f}}, col);
}

void waterGun(UiDrawList& out, Vec2 c, float s, Color col) {
  out.rect(c.x - s * 0.36f, c.y - s * 0.16f, s * 0.7f, s * 0.2f, col, s * 0.08f);    // body
  out.rect(c.x - s * 0.48f, c.y - s * 0.12f, s * 0.16f, s * 0.09f, col, s * 0.03f);  // nozzle
  out.polygon({{c.x + s * 0.06f, c.y},
               {c.x + s * 0.3f, c.y},
               {c.x + s * 0.24f, c.y + s * 0.42f},
               {c.x + s * 0.0f, c.y + s * 0.42f}},
              col);                                                                              // grip
  out.circle(c.x + s * 0.08f, c.y - s * 0.3f, s * 0.13f, col);                                   // tank
  out.line(c.x - s * 0.12f, c.y + s * 0.04f, c.x - s * 0.04f, c.y + s * 0.18f, col, s * 0.05f);  // trigger
}

void bolt(UiDrawList& out, Vec2 c, float s, Color col) {
  // A zigzag is not convex, so it is made of two convex pieces. They overlap between 0.08 above
  // and 0.08 below the centre, which hides the joint.
  out.polygon({{c.x + s * 0.1f, c.y - s * 0.48f},
               {c.x - s * 0.24f, c.y + s * 0.08f},
               {c.x + s * 0.04f, c.y + s * 0.08f},
               {c.x + s * 0.32f, c.y - s * 0.48f}},
              col);
  out.polygon({{c.x - s * 0.06f, c.y - s * 0.08f},
               {c.x + s * 0.26f, c.y - s * 0.08f},
               {c.x - s * 0.16f, c.y + s * 0.48f}},
              col);
}

void tablet(UiDrawList& out, Vec2 c, float s, Color col) {
  float w = s * 0.64f, h = s * 0.9f, x0 = c.x - w * 0.5f, y0 = c.y - h * 0.5f;
  out.rectOutline(x0, y0, w, h, col, s * 0.08f, s * 0.07f);
  out.circle(c.x, y0 + h - s * 0.08f, s * 0.035f, col);
  // Four app tiles on the screen.
  float tile = s * 0.16f, gap = s * 0.06f, tx = c.x - tile - gap * 0.5f, ty = y0 + s * 0.16f;
  // Column is i % 2 and row is i / 2, so tile 3 lands at the lower right. Two tiles and their gap
  // span 0.38 of the side, centred across the screen.
  for (int i = 0; i < 4; ++i)
    out.rect(tx + static_cast<float>(i % 2) * (tile + gap), ty + static_cast<float>(i / 2) * (tile + gap),
             tile, tile, col, s * 0.03f);
}

void arrow(UiDrawList& out, Vec2 c, float s, Color col, float deg) {
  Vec2 d = dirOf(deg);
  // The head reaches 0.5 back from a tip at 0.46, to 0.04 behind the centre, so it covers the
  // shaft's end at 0.02 ahead of it.
  Vec2 tip = c + d * (s * 0.46f), tail = c - d * (s * 0.42f), neck = c + d * (s * 0.02f);
  out.line(tail.x, tail.y, neck.x, neck.y, col, s * 0.18f);
  spike(out, tip, deg, s * 0.5f, 60, col);
}
}  // namespace

// The name needs something before the ending, so ".png" alone is no picture. The comparison is
// case-sensitive: "a.PNG" does not count.
bool isPictureSprite(const std::string& s) { return s.size() > 4 && s.compare(s.size() - 4, 4, ".png") == 0; }

// Has to list the same names that drawSprite handles, because drawSprite returns this answer for
// an empty rect. A sprite added to one must be added to the other.
bool isKnownSprite(const std::string& s) {
  return isPictureSprite(s) || s.empty() || s == "circle" || s == "rounded" || s == "headphones" ||
         s == "star" || s == "key" || s == "arrow" || s == "claws" || isToySprite(s) || s == "rocket" ||
         s == "watergun" || s == "bolt" || s == "tablet";
}

bool drawSprite(UiDrawList& out, const std::string& sprite, float x, float y, float w, float h, Color c,
                float angleDeg) {
  // Nothing can be drawn in an empty rect, but the result still tells whether the name is known,
  // so a widget of zero size is not mistaken for one with a bad sprite name.
  if (w <= 0 || h <= 0) return isKnownSprite(sprite);
  Vec2 centre{x + w * 0.5f, y + h * 0.5f};
  // Most shapes are sized by the shorter side and centred, so they are not stretched: a 100 by 40
  // rect gives side 40 around (50, 20) from its corner. The plain rect, pictures, headphones and
  // toys get the whole rect instead.
  float side = std::fmin(w, h);
  if (sprite.empty())
    out.rect(x, y, w, h, c);
  else if (isPictureSprite(sprite))
    out.picture(x, y, w, h, c, sprite);
  else if (sprite == "rounded")
    out.rect(x, y, w, h, c, side * 0.25f);
  else if (sprite == "circle")
    out.circle(centre.x, centre.y, side * 0.5f, c);
  else if (sprite == "star")
    star(out, centre, side * 0.5f, c);
  else if (sprite == "key")
    key(out, centre, side, c);
  else if (sprite == "headphones")
    drawIcon(out, UiIcon::Headphones, x, y, w, h, c);
  else if (sprite == "arrow")
    arrow(out, centre, side, c, angleDeg);
  else if (sprite == "claws")
    claws(out, centre, side, c);
  else if (sprite == "rocket")
    rocket(out, centre, side, c);
  else if (sprite == "watergun")
    waterGun(out, centre, side, c);
  else if (sprite == "bolt")
    bolt(out, centre, side, c);
  else if (sprite == "tablet")
    tablet(out, centre, side, c);
  else
    return drawToySprite(out, sprite, x, y, w, h, c);
  return true;
}

}  // namespace engine
