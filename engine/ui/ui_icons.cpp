#include "engine/ui/ui_icons.h"

#include <cmath>
#include <vector>

#include "engine/ui/ui_draw_list.h"

namespace engine {
namespace {
constexpr float kDegToRad = 0.01745329252f;

// 0 degrees up, clockwise, as the rest of the UI turns.
Vec2 dirOf(float deg) { return {std::sin(deg * kDegToRad), -std::cos(deg * kDegToRad)}; }

// A gable roof over walls with a doorway left open, so the body colour of
// the button shows through the door without a second colour.
void home(UiDrawList& out, Vec2 c, float s, Color col) {
  out.polygon(
      {{c.x, c.y - 0.42f * s}, {c.x + 0.46f * s, c.y - 0.02f * s}, {c.x - 0.46f * s, c.y - 0.02f * s}}, col);
  out.rect(c.x + 0.18f * s, c.y - 0.36f * s, 0.11f * s, 0.2f * s, col);  // chimney, behind the slope
  float wallTop = c.y - 0.06f * s, bottom = c.y + 0.42f * s, half = 0.3f * s, door = 0.09f * s;
  float lintel = c.y + 0.12f * s;
  out.rect(c.x - half, wallTop, half - door, bottom - wallTop, col);
  out.rect(c.x + door, wallTop, half - door, bottom - wallTop, col);
  out.rect(c.x - door, wallTop, 2 * door, lintel - wallTop, col);
}

// Most of a turn clockwise with a head at its end pointing on round: "again".
void restart(UiDrawList& out, Vec2 c, float s, Color col) {
  constexpr float kFrom = 60, kTo = 340;
  constexpr int kSegments = 28;
  float r = 0.3f * s;
  std::vector<Vec2> arc;
  arc.reserve(kSegments + 1);
  for (int i = 0; i <= kSegments; ++i) {
    float a = kFrom + (kTo - kFrom) * static_cast<float>(i) / kSegments;
    arc.push_back(c + dirOf(a) * r);
  }
  out.polyline(std::move(arc), col, 0.12f * s);
  Vec2 end = c + dirOf(kTo) * r, radial = dirOf(kTo), along = dirOf(kTo + 90);
  // The head's base straddles the stroke's end, covering its square cut.
  out.polygon({end + radial * (0.19f * s), end + along * (0.22f * s), end - radial * (0.19f * s)}, col);
}

void pause(UiDrawList& out, Vec2 c, float s, Color col) {
  float w = 0.2f * s, h = 0.64f * s, gap = 0.09f * s, round = 0.05f * s;
  out.rect(c.x - gap - w, c.y - h * 0.5f, w, h, col, round);
  out.rect(c.x + gap, c.y - h * 0.5f, w, h, col, round);
}

void headphones(UiDrawList& out, Vec2 c, float s, Color col) {
  float r = s * 0.34f, t = s * 0.09f;
  Vec2 o{c.x, c.y + s * 0.06f};
  constexpr int kSegments = 12;
  std::vector<Vec2> band;
  band.reserve(kSegments + 1);
  // The band: the upper half of a circle, left ear to right ear.
  for (int i = 0; i <= kSegments; ++i)
    band.push_back(o + dirOf(-90.0f + 180.0f * static_cast<float>(i) / kSegments) * r);
  out.polyline(std::move(band), col, t);
  float cw = s * 0.2f, ch = s * 0.32f;
  out.rect(o.x - r - cw * 0.5f, o.y - ch * 0.2f, cw, ch, col, cw * 0.4f);
  out.rect(o.x + r - cw * 0.5f, o.y - ch * 0.2f, cw, ch, col, cw * 0.4f);
}
}  // namespace

const char* iconName(UiIcon icon) {
  switch (icon) {
    case UiIcon::Home:
      return "home";
    case UiIcon::Restart:
      return "restart";
    case UiIcon::Pause:
      return "pause";
    case UiIcon::Headphones:
      return "headphones";
    case UiIcon::None:
      break;
  }
  return "none";
}

bool drawIcon(UiDrawList& out, UiIcon icon, float x, float y, float w, float h, Color c) {
  if (!(w > 0) || !(h > 0)) return false;
  Vec2 centre{x + w * 0.5f, y + h * 0.5f};
  float side = std::fmin(w, h);
  switch (icon) {
    case UiIcon::Home:
      home(out, centre, side, c);
      return true;
    case UiIcon::Restart:
      restart(out, centre, side, c);
      return true;
    case UiIcon::Pause:
      pause(out, centre, side, c);
      return true;
    case UiIcon::Headphones:
      headphones(out, centre, side, c);
      return true;
    case UiIcon::None:
      break;
  }
  return false;
}

}  // namespace engine
