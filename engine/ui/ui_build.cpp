// What each widget looks like: a mobile game's HUD, large rounded buttons
// with a soft shadow, bold text that reads on a phone over a busy 3D scene.
// Sizes are in reference pixels times the canvas scale, so a phone and a
// desktop window show the same layout.

#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_effects.h"
#include "engine/ui/ui_layout.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/ui_walk.h"

namespace engine {
namespace {

constexpr Color kShadow{0, 0, 0, 1};
constexpr Color kFocus{1.0f, 0.86f, 0.2f, 1};

// Scales the colour's own alpha rather than replacing it, so a half-clear colour at 0.5 ends at a
// quarter.
Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, c.a * a}; }
Color darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }
// Squeezes brightness into a narrow grey band, 0.45 for black up to 0.75 for white, and cuts alpha
// to 60%, so disabled buttons look alike whatever their colour.
Color greyed(Color c) {
  float l = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
  float g = 0.45f + 0.3f * l;
  return {g, g, g, c.a * 0.6f};
}
float luminance(Color c) { return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b; }

// Gives null for a null object, a missing component or a disabled one, so callers need a single
// test.
template <class T>
T* enabledOn(const GameObject* go) {
  T* c = go ? go->GetComponent<T>() : nullptr;
  return c && c->enabled() ? c : nullptr;
}

// A soft shadow: a few widening, fading layers under the shape.
void softShadow(UiDrawList& out, const UiBox& b, float rounding, float drop, float spread, float alpha) {
  // Drawn from the widest layer inwards: a spread of 6 gives margins of 6, 4 and 2. The layers
  // overlap, so the shadow darkens towards the shape, and adding the margin to the rounding keeps
  // the corners parallel.
  for (int i = 3; i >= 1; --i) {
    float e = spread * static_cast<float>(i) / 3.0f;
    out.rect(b.x - e, b.y + drop - e, b.width + 2 * e, b.height + 2 * e, withAlpha(kShadow, alpha * 0.45f),
             rounding + e);
  }
  out.rect(b.x, b.y + drop, b.width, b.height, withAlpha(kShadow, alpha), rounding);
}

void warnSpriteOnce(const std::string& sprite, const GameObject* go) {
  // One set for the whole process: a bad name is reported for the first object that shows it, not
  // on each frame or for each widget.
  static std::set<std::string> warned;
  if (warned.insert(sprite).second)
    Log::warning(
        "UI sprite '" + sprite + "' on '" + go->path() +
        "' is not one of circle, rounded, headphones, star, key, arrow, claws, launcher, water_gun, "
        "shock_gun, bow, crossbow, rocket, watergun, bolt, tablet (or empty): drawn as a plain rect.");
}

// Draws one frame of the UI. enter paints a widget before its children and leave adds what must
// lie over them; sinking and fading are kept on stacks between the two calls.
class Builder {
 public:
  Builder(UiSystem& ui, UiDrawList& out, Vec2 screen) : ui_(ui), out_(out), screen_(screen) {}

  void run() {
    // A fill bar's end comes from its slider's box, and the slider may be anywhere in the tree, so
    // the ends are gathered before anything is drawn.
    collectSliderFills();
    walkUi(
        screen_, [this](const UiNode& n) { return enter(n); }, [this](const UiNode& n) { leave(n); });
    // Bursts wait until the walk is over, so their particles lie on top of every widget.
    for (auto& b : bursts_) drawBurst(b.first, b.second);
  }

 private:
  // One pressed button's downward push, remembered so that leave can take back exactly that
  // amount.
  struct Shift {
    const GameObject* owner;
    float dy;
  };
  // The alpha in force before a pop was entered; restoring it avoids dividing by a pop alpha that
  // may be 0.
  struct Fade {
    const GameObject* owner;
    float alphaBefore;
  };

  struct Fill {
    const Slider* slider;
    float endX;  // screen x where the fill stops: the knob's centre, or the value's share of a bare bar
  };

  void collectSliderFills() {
    walkUi(screen_, [this](const UiNode& n) {
      if (auto* s = enabledOn<Slider>(n.go))
        if (GameObject* f = s->fillRect.get()) {
          float t = s->normalizedValue();
          // An interactive slider fills up to the knob's centre, which stops short of the track's
          // ends. A bare bar fills by plain share: 200 px wide at 0.25 ends 50 px in.
          float end = s->interactable ? sliderKnob(n.box, n.scale, t).centre.x : n.box.x + n.box.width * t;
          // Keyed by the bar's object, so if two sliders name the same bar the later one in the
          // walk wins. Button sinking moves things only vertically, so this x stays valid while
          // drawing.
          fills_[f->instanceId()] = {s, end};
        }
      return true;
    });
  }

  UiBox shifted(UiBox b) const {
    b.y += shift_;
    return b;
  }

  bool enter(const UiNode& n) {
    GameObject* go = n.go;
    out_.setSource(go->instanceId());
    if (auto* pop = enabledOn<UIWorldPop>(go)) {
      // Save first, then multiply: a pop inside another pop fades by both alphas.
      fades_.push_back({go, out_.alpha()});
      out_.setAlpha(out_.alpha() * pop->alpha());
    }
    UiBox b = shifted(n.box);
    float s = n.scale;
    if (auto* p = enabledOn<Panel>(go)) drawPanel(*p, b, s);
    auto* button = enabledOn<Button>(go);
    if (auto* img = enabledOn<Image>(go)) {
      // The order decides what an Image means: a button body first, then a slider's fill bar, then
      // a slider's own track with pill ends, and otherwise a plain image.
      if (button)
        drawButton(*button, *img, b, s, go);
      else if (auto it = fills_.find(go->instanceId()); it != fills_.end())
        drawSliderFill(it->second, *img, b);
      else if (enabledOn<Slider>(go))
        drawImage(*img, b, go, std::fmin(b.width, b.height) * 0.5f);
      else
        drawImage(*img, b, go, 0);
    }
    if (auto* stick = enabledOn<OnScreenStick>(go)) drawStick(*stick, b, s);
    if (auto* ind = enabledOn<TargetIndicator>(go)) drawIndicator(*ind, s);
    if (auto* t = enabledOn<Text>(go)) drawText(*t, b, s);
    if (auto* burst = enabledOn<UIParticleBurst>(go); burst && burst->playing())
      bursts_.emplace_back(burst, n);
    if (button && button->interactable && ui_.pressed(go)) {
      // The label sinks with the button.
      shifts_.push_back({go, 3 * s});
      // Added after this widget has drawn itself, so only its children move. drawButton lowers the
      // button's own shape by the same 3 * s.
      shift_ += 3 * s;
    }
    return true;
  }

  void leave(const UiNode& n) {
    GameObject* go = n.go;
    // The children have set their own ids since enter, so this widget's id is put back before more
    // is drawn for it.
    out_.setSource(go->instanceId());
    // Only a node that pushed a shift finds itself on top of the stack. Undoing it before the box
    // is computed keeps the handle and focus ring at the widget's own place.
    if (!shifts_.empty() && shifts_.back().owner == go) {
      shift_ -= shifts_.back().dy;
      shifts_.pop_back();
    }
    UiBox b = shifted(n.box);
    // Drawn on the way out, so the knob covers a fill bar that is a child of the slider.
    if (auto* sl = enabledOn<Slider>(go); sl && sl->interactable) drawHandle(*sl, b, n.scale);
    if (Button* f = ui_.focusedButton(); f && f->gameObject() == go && focusShown()) {
      // Uses the corner share of an ordinary button; adding the gap e to it keeps the ring
      // parallel to the button's edge.
      float r = std::fmin(b.width, b.height) * 0.28f;
      float e = 6 * n.scale;
      out_.rectOutline(b.x - e, b.y - e, b.width + 2 * e, b.height + 2 * e, kFocus, r + e, 5 * n.scale);
    }
    // Restored last, so the handle and the focus ring fade with their pop too.
    if (!fades_.empty() && fades_.back().owner == go) {
      out_.setAlpha(fades_.back().alphaBefore);
      fades_.pop_back();
    }
  }

  bool focusShown() const { return ui_.focusShown(); }

  void drawPanel(const Panel& p, const UiBox& b, float s) {
    // One pixel of slack absorbs rounding in the layout. A panel covering the screen gets square
    // corners and no shadow, since rounding would let the scene show in the corners.
    bool fullScreen = b.width >= screen_.x - 1 && b.height >= screen_.y - 1;
    if (fullScreen) {
      out_.rect(b.x, b.y, b.width, b.height, p.color);
      return;
    }
    float r = std::fmin(28 * s, std::fmin(b.width, b.height) * 0.5f);
    // A shadow would show through a faint panel, so one at the default alpha of 0.39 gets none.
    if (p.color.a > 0.5f) softShadow(out_, b, r, 8 * s, 10 * s, 0.22f * p.color.a);
    out_.rect(b.x, b.y, b.width, b.height, p.color, r);
  }

  void drawButton(const Button& btn, const Image& img, UiBox b, float s, const GameObject* go) {
    // The interactable test keeps a disabled button from looking pressed while a finger is on it.
    bool down = btn.interactable && ui_.pressed(go);
    Color body = !btn.interactable ? greyed(img.color) : down ? darker(img.color, 0.82f) : img.color;
    bool round = img.sprite == "circle";
    float r = round ? std::fmin(b.width, b.height) * 0.5f : std::fmin(b.width, b.height) * 0.28f;
    UiBox shape = b;
    if (round) {
      float side = std::fmin(b.width, b.height);
      // A round button is the largest centred square: in a 200 by 100 box it is 100 wide and
      // starts 50 in.
      shape = {b.x + (b.width - side) * 0.5f, b.y + (b.height - side) * 0.5f, side, side};
    }
    // Pressing shortens the shadow from 6 to 2 and lowers the body by 3, so the button seems to
    // move towards the surface.
    float drop = (down ? 2.0f : 6.0f) * s;
    if (down) shape.y += 3 * s;
    if (body.a > 0.05f) softShadow(out_, shape, r, drop, 6 * s, 0.28f * body.a);
    out_.rect(shape.x, shape.y, shape.width, shape.height, body, r);
    // A gloss on the upper half lifts the button off the scene.
    out_.rect(shape.x + 3 * s, shape.y + 3 * s, shape.width - 6 * s, shape.height * 0.45f,
              withAlpha(Color::white(), 0.13f * body.a), std::fmax(0.0f, r - 3 * s));
    // An icon button: the icon (or a picture sprite) in white on the coloured body.
    // A picture fills most of the button; an icon sits well inside it.
    float inset = std::fmin(shape.width, shape.height) * (isPictureSprite(img.sprite) ? 0.08f : 0.2f);
    UiBox in{shape.x + inset, shape.y + inset, shape.width - 2 * inset, shape.height - 2 * inset};
    Color ink = withAlpha(img.iconColor, btn.interactable ? 1.0f : 0.6f);
    // An icon takes the place of the sprite. "circle" and "rounded" name the body's shape, already
    // drawn above, so they are not drawn again as a symbol.
    if (img.icon != UiIcon::None)
      drawIcon(out_, img.icon, in.x, in.y, in.width, in.height, ink);
    else if (!img.sprite.empty() && img.sprite != "circle" && img.sprite != "rounded" &&
             !drawSprite(out_, img.sprite, in.x, in.y, in.width, in.height, ink))
      warnSpriteOnce(img.sprite, go);
  }

  void drawImage(const Image& img, const UiBox& b, const GameObject* go, float pillRounding) {
    // The body may return early, for a clear colour or an empty fill; the icon is still drawn,
    // whole, because it is outside that call and its clip.
    drawImageBody(img, b, go, pillRounding);
    if (img.icon != UiIcon::None) drawIcon(out_, img.icon, b.x, b.y, b.width, b.height, img.iconColor);
  }

  void drawImageBody(const Image& img, const UiBox& b, const GameObject* go, float pillRounding) {
    if (img.color.a <= 0) return;
    UiBox box = b;
    if (img.preserveAspect && !img.sprite.empty() && img.sprite != "rounded") {
      // Keeping the aspect here means a centred square. "rounded" is left out above because it is
      // meant to stretch with its box.
      float side = std::fmin(b.width, b.height);
      box = {b.x + (b.width - side) * 0.5f, b.y + (b.height - side) * 0.5f, side, side};
    }
    float f = img.fill();
    auto shape = [&] {
      if (pillRounding > 0 && img.sprite.empty()) {
        out_.rect(box.x, box.y, box.width, box.height, img.color, pillRounding);
        return;
      }
      if (!drawSprite(out_, img.sprite, box.x, box.y, box.width, box.height, img.color)) {
        warnSpriteOnce(img.sprite, go);
        out_.rect(box.x, box.y, box.width, box.height, img.color);
      }
    };
    switch (img.fillMethod) {
      case FillMethod::None:
        shape();
        return;
      case FillMethod::Horizontal:
        if (f <= 0) return;
        // Clipping uncovers the picture instead of squashing it: a 200 px image at 0.25 shows its
        // left 50 px unchanged. Each pushClip needs its popClip before returning.
        out_.pushClip(box.x, box.y, box.width * f, box.height);
        shape();
        out_.popClip();
        return;
      case FillMethod::Radial360: {
        if (f <= 0) return;
        Vec2 c = box.center();
        if (img.sprite == "circle") {
          out_.arc(c.x, c.y, std::fmin(box.width, box.height) * 0.5f, 0, f, img.color);
          return;
        }
        // A pie over the whole rect, cut to the rect: a dial of any shape of box.
        out_.pushClip(box.x, box.y, box.width, box.height);
        // Half the diagonal reaches the corners: a 60 by 80 box needs 50, and the extra 1 covers
        // the edge.
        out_.arc(c.x, c.y, std::hypot(box.width, box.height) * 0.5f + 1, 0, f, img.color);
        out_.popClip();
        return;
      }
    }
  }

  void drawSliderFill(const Fill& fill, const Image& img, const UiBox& b) {
    // The bar may start right of the slider's edge, so the width is measured from its own left
    // side. It can come out negative, which the next line drops.
    float w = std::fmin(fill.endX - b.x, b.width);
    if (w <= 0 || img.color.a <= 0) return;
    out_.pushClip(b.x, b.y, w, b.height);
    // The full-length pill is drawn and cut by the clip, so the left end keeps its round shape at
    // any value and the right is cut straight.
    out_.rect(b.x, b.y, b.width, b.height, img.color, std::fmin(b.width, b.height) * 0.5f);
    out_.popClip();
  }

  void drawHandle(const Slider& sl, const UiBox& b, float s) {
    // The same geometry as dragging, so the knob is drawn where sliderValueAt expects it.
    SliderKnob k = sliderKnob(b, s, sl.normalizedValue());
    float r = k.radius, x = k.centre.x, y = k.centre.y;
    out_.circle(x, y + 3 * s, r + 2 * s, withAlpha(kShadow, 0.25f));
    out_.circle(x, y, r, Color::white());
    Color dot{1.0f, 0.7f, 0.28f, 1};
    if (GameObject* f = sl.fillRect.get())
      if (auto* img = f->GetComponent<Image>()) dot = img->color;
    out_.circle(x, y, r * 0.45f, dot);
  }

  void drawText(const Text& t, const UiBox& b, float s) {
    if (t.text().empty() || t.color.a <= 0) return;
    float size = (t.fontSize > 0 ? t.fontSize : 36) * s;
    // Relies on the alignments being numbered in rows of three: value 5 gives column 2 and row 1,
    // so the text hangs from the right edge at half height.
    auto col = static_cast<int>(t.alignment) % 3, row = static_cast<int>(t.alignment) / 3;
    float x = b.x + b.width * 0.5f * static_cast<float>(col);
    float y = b.y + b.height * 0.5f * static_cast<float>(row);
    float wrap = t.wrap ? b.width : 0;
    // Light text over the 3D scene needs a drop shadow to read.
    if (luminance(t.color) > 0.6f)
      out_.text(x, y + 2.5f * s, size, withAlpha(kShadow, 0.35f * t.color.a), t.text(), t.alignment, wrap);
    out_.text(x, y, size, t.color, t.text(), t.alignment, wrap);
  }

  void drawStick(const OnScreenStick& st, const UiBox& b, float s) {
    // The same 110 as the field's default stands in for a radius that is zero, negative or not a
    // number.
    float r = (st.radius > 0 ? st.radius : 110) * s;
    if (st.active()) {
      Vec2 c = st.centre(), k = st.knob();
      out_.circle(c.x, c.y, r, withAlpha(kShadow, 0.22f));
      out_.circleOutline(c.x, c.y, r, withAlpha(Color::white(), 0.5f), 4 * s);
      out_.circle(k.x, k.y + 3 * s, r * 0.45f, withAlpha(kShadow, 0.2f));
      out_.circle(k.x, k.y, r * 0.45f, withAlpha(Color::white(), 0.8f));
      return;
    }
    // Idle: a faint hint of where the thumb goes.
    float cx = std::fmin(b.x + r * 1.8f, b.x + b.width * 0.5f);
    // The hint sits 1.8 radii in from the left and bottom edges but never past the middle: with r
    // 110 that is 198 px, or 150 px in a box 300 px wide.
    float cy = std::fmax(b.y + b.height - r * 1.8f, b.y + b.height * 0.5f);
    out_.circleOutline(cx, cy, r, withAlpha(Color::white(), 0.2f), 4 * s);
    out_.circle(cx, cy, r * 0.45f, withAlpha(Color::white(), 0.14f));
  }

  void drawIndicator(const TargetIndicator& ind, float s) {
    const IndicatorPlacement& p = ind.placement();
    if (!p.show) return;
    float r = (ind.size > 0 ? ind.size : 84) * 0.5f * s;
    Vec2 c = p.position;
    float a = p.angleDeg * 0.01745329252f;
    // Angle 0 points up and 90 points right; the cosine is negated because screen y grows
    // downward.
    Vec2 d{std::sin(a), -std::cos(a)};
    Vec2 tip = c + d * (r * 1.55f);
    out_.circle(c.x, c.y + 3 * s, r, withAlpha(kShadow, 0.25f));
    // A 60 degree wedge with its point outward, opening back towards the disc. It runs from 1.55 r
    // in to 0.7 r, so its inner end is hidden by the disc drawn next.
    out_.arc(tip.x, tip.y, r * 0.85f, p.angleDeg + 180 - 30, 60.0f / 360.0f, ind.color);
    out_.circle(c.x, c.y, r, ind.color);
    out_.circleOutline(c.x, c.y, r, withAlpha(Color::white(), 0.9f), 3 * s);
    // With a distanceText set, no label is drawn here. The cap on the distance keeps the
    // conversion to int in range.
    if (!ind.distanceText) {
      std::string label =
          std::to_string(static_cast<int>(std::lround(std::fmin(p.distance, 99999.0f)))) + " m";
      out_.text(c.x, c.y, r * 0.62f, Color::white(), label, TextAlign::MiddleCenter, 0);
    }
  }

  void drawBurst(UIParticleBurst* burst, const UiNode& n) {
    out_.setSource(n.go->instanceId());
    Vec2 from = n.box.center();
    // Without a visible target the particles start and end at the burst's own centre.
    Vec2 to = from;
    if (GameObject* t = burst->target.get(); t && t->activeInHierarchy())
      to = screenRect(t, screen_).center();
    float base = (burst->size > 0 ? burst->size : 56) * n.scale;
    for (const auto& p : burst->particles()) {
      Vec2 pos;
      float k = 1, alpha = 1;
      // A false result means this particle has nothing to show at the moment, and its outputs are
      // not used.
      if (!burst->place(p, from, to, n.scale, &pos, &k, &alpha)) continue;
      float sz = base * k;
      Color c = withAlpha(burst->color, alpha);
      // An unknown sprite becomes a dot here, without the warning that images and buttons give.
      if (!drawSprite(out_, burst->sprite, pos.x - sz * 0.5f, pos.y - sz * 0.5f, sz, sz, c))
        out_.circle(pos.x, pos.y, sz * 0.5f, c);
    }
  }

  UiSystem& ui_;
  UiDrawList& out_;
  Vec2 screen_;
  std::unordered_map<uint64_t, Fill> fills_;
  // Nodes are copied because they are used after the walk has ended.
  std::vector<std::pair<UIParticleBurst*, UiNode>> bursts_;
  std::vector<Shift> shifts_;
  std::vector<Fade> fades_;
  // The sum of the dy values in shifts_, so pressed buttons nested in each other add up.
  float shift_ = 0;
};

}  // namespace

void UiSystem::buildDrawList(UiDrawList& out, Vec2 screen) {
  // The order matters: the builder is given screen_, so the size is set first, and it reads each
  // pop's alpha, so updatePops runs before it. Alpha starts at 1 because fades multiply what is
  // already set.
  setScreenSize(screen);
  out.clear();
  out.setAlpha(1);
  updatePops();
  Builder(*this, out, screen_).run();
}

}  // namespace engine
