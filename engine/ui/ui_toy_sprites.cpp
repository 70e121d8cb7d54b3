/*
 * Builds toy pictures from lines, discs, boxes and polygons of a single colour. drawToySprite
 * checks the name and the rect, fits a centred Square into it and passes that to the painter for
 * the toy. The painters give positions and thicknesses as fractions of the square, so a picture
 * scales as a whole. Nothing is kept between calls; the shapes go straight into the caller's draw
 * list.
 */
#include "engine/ui/ui_toy_sprites.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/ui_draw_list.h"

namespace engine {

namespace {
// A square of side `s` centred on `c`; points in -0.5..0.5 of it, y down.
struct Square {
  Vec2 c;
  float s;
  // With c = (100, 50) and s = 40, at(-0.5, 0.25) gives (80, 60).
  Vec2 at(float u, float v) const { return {c.x + u * s, c.y + v * s}; }
  float len(float u) const { return u * s; }
};

void bar(UiDrawList& out, const Square& q, float u0, float v0, float u1, float v1, float thick, Color c) {
  Vec2 a = q.at(u0, v0), b = q.at(u1, v1);
  out.line(a.x, a.y, b.x, b.y, c, q.len(thick));
}

// (u, v) is the corner the box starts from, not its centre as in dot; w, h and round are fractions
// of the side too.
void box(UiDrawList& out, const Square& q, float u, float v, float w, float h, Color c, float round = 0.02f) {
  Vec2 a = q.at(u, v);
  out.rect(a.x, a.y, q.len(w), q.len(h), c, q.len(round));
}

void dot(UiDrawList& out, const Square& q, float u, float v, float r, Color c) {
  Vec2 a = q.at(u, v);
  out.circle(a.x, a.y, q.len(r), c);
}

// An arc through `steps` points from angle a0 to a1 (degrees, 0 right, y down), radius r about (u, v).
std::vector<Vec2> arcPoints(const Square& q, float u, float v, float r, float a0, float a1, int steps) {
  // Both ends are included, so 16 steps give 17 points. `steps` must not be 0, since the angle is
  // divided by it.
  std::vector<Vec2> pts;
  for (int i = 0; i <= steps; ++i) {
    float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * kDeg2Rad;
    pts.push_back(q.at(u + r * std::cos(a), v + r * std::sin(a)));
  }
  return pts;
}

void arrowShaft(UiDrawList& out, const Square& q, float u0, float v0, float u1, float v1, Color c) {
  bar(out, q, u0, v0, u1, v1, 0.035f, c);
  Vec2 tip = q.at(u1, v1), d{u1 - u0, v1 - v0};
  // The two ends must differ: a shaft of no length would divide by zero here.
  float n = std::hypot(d.x, d.y);
  d = {d.x / n, d.y / n};
  // The head is 0.12 long and 0.06 to each side however long the shaft is. For the bow's arrow, d
  // is (1, 0) and side (0, 1), so the tip at (0.44, 0) gets corners at (0.32, 0.06) and (0.32,
  // -0.06).
  Vec2 side{-d.y, d.x};
  out.polygon({tip, q.at(u1 - d.x * 0.12f + side.x * 0.06f, v1 - d.y * 0.12f + side.y * 0.06f),
               q.at(u1 - d.x * 0.12f - side.x * 0.06f, v1 - d.y * 0.12f - side.y * 0.06f)},
              c);
}

void launcher(UiDrawList& out, const Square& q, Color c) {
  bar(out, q, -0.38f, 0.16f, 0.22f, -0.14f, 0.2f, c);  // the tube, pointing up and right
  dot(out, q, 0.3f, -0.2f, 0.13f, c);                  // the fruit leaving it
  box(out, q, -0.16f, 0.08f, 0.1f, 0.26f, c);          // the grip
  bar(out, q, -0.02f, 0.2f, 0.1f, 0.2f, 0.05f, c);     // the trigger guard
}

void waterGun(UiDrawList& out, const Square& q, Color c) {
  box(out, q, -0.34f, -0.1f, 0.56f, 0.2f, c, 0.08f);  // the body
  dot(out, q, -0.12f, -0.2f, 0.14f, c);               // the tank on top
  box(out, q, 0.2f, -0.04f, 0.14f, 0.08f, c);         // the nozzle
  out.polygon({q.at(-0.3f, 0.08f), q.at(-0.12f, 0.08f), q.at(-0.18f, 0.38f), q.at(-0.36f, 0.38f)},
              c);                         // handle
  dot(out, q, 0.42f, -0.02f, 0.035f, c);  // drops
  dot(out, q, 0.47f, 0.07f, 0.028f, c);
}

void shockGun(UiDrawList& out, const Square& q, Color c) {
  box(out, q, -0.36f, -0.04f, 0.46f, 0.18f, c, 0.06f);  // the body
  dot(out, q, 0.12f, 0.05f, 0.1f, c);                   // the emitter dish
  out.polygon({q.at(-0.3f, 0.12f), q.at(-0.12f, 0.12f), q.at(-0.18f, 0.4f), q.at(-0.36f, 0.4f)}, c);
  // The bolt from the dish.
  out.polyline({q.at(0.2f, -0.02f), q.at(0.3f, -0.22f), q.at(0.24f, -0.2f), q.at(0.38f, -0.42f)}, c,
               q.len(0.05f));
  out.polyline({q.at(0.22f, 0.08f), q.at(0.4f, 0.02f), q.at(0.36f, 0.1f), q.at(0.48f, 0.06f)}, c,
               q.len(0.04f));
}

void bow(UiDrawList& out, const Square& q, Color c) {
  out.polyline(arcPoints(q, -0.16f, 0, 0.42f, -70, 70, 16), c, q.len(0.06f));  // the limbs
  // The limb ends, taken from the same arc so that the string meets them; centre, radius and
  // angles must change together with the limbs above.
  Vec2 top = arcPoints(q, -0.16f, 0, 0.42f, -70, -70, 1)[0],
       bottom = arcPoints(q, -0.16f, 0, 0.42f, 70, 70, 1)[0];
  // The limb ends lie at about u = -0.016, so a nock at -0.1 bends the string back, away from the
  // limbs.
  Vec2 nock = q.at(-0.1f, 0);
  out.line(top.x, top.y, nock.x, nock.y, c, q.len(0.015f));  // the string, drawn back
  out.line(nock.x, nock.y, bottom.x, bottom.y, c, q.len(0.015f));
  arrowShaft(out, q, -0.12f, 0, 0.44f, 0, c);
}

void crossbow(UiDrawList& out, const Square& q, Color c) {
  out.polyline(arcPoints(q, 0.2f, 0.36f, 0.48f, -150, -30, 16), c, q.len(0.06f));  // the prod, across
  box(out, q, -0.06f, -0.14f, 0.12f, 0.56f, c);                                    // the stock
  // The butt, widening from the stock's 0.12 to 0.2.
  out.polygon({q.at(-0.06f, 0.3f), q.at(0.06f, 0.3f), q.at(0.1f, 0.46f), q.at(-0.1f, 0.46f)}, c);
  arrowShaft(out, q, 0, 0.1f, 0, -0.44f, c);
}
}  // namespace

// A name added here needs its own branch in drawToySprite, or it would draw as a crossbow.
bool isToySprite(std::string_view s) {
  return s == "launcher" || s == "water_gun" || s == "shock_gun" || s == "bow" || s == "crossbow";
}

// An empty or negative rect also returns false and draws nothing, even for a known name.
bool drawToySprite(UiDrawList& out, std::string_view sprite, float x, float y, float w, float h, Color c) {
  if (!isToySprite(sprite) || w <= 0 || h <= 0) return false;
  // The shorter side sets the size: a 200 x 100 rect at (0, 0) gives a square of side 100 about
  // (100, 50), from x = 50 to 150.
  const Square q{{x + w * 0.5f, y + h * 0.5f}, std::fmin(w, h)};
  if (sprite == "launcher")
    launcher(out, q, c);
  else if (sprite == "water_gun")
    waterGun(out, q, c);
  else if (sprite == "shock_gun")
    shockGun(out, q, c);
  else if (sprite == "bow")
    bow(out, q, c);
  else
    crossbow(out, q, c);
  return true;
}

}  // namespace engine
