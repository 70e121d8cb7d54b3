#include "engine/ui/ui_layout.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"

namespace engine {

UiLayout layoutOf(const GameObject* object, Vec2 screen) {
  UiLayout out;
  if (!object) return out;
  // Collect the chain up to (and including) the nearest canvas.
  std::vector<const UIRect*> chain;
  const Canvas* canvas = nullptr;
  for (const Transform* t = object->transform(); t; t = t->parent()) {
    const GameObject* g = t->gameObject();
    if (const auto* c = g->GetComponent<Canvas>()) {
      canvas = c;
      break;
    }
    if (const auto* r = g->GetComponent<UIRect>()) chain.push_back(r);
  }
  static const Canvas fallback;
  if (!canvas) {
    // Once per object: layout runs every frame.
    static std::unordered_set<uint64_t> warned;
    if (warned.insert(object->instanceId()).second)
      Log::warning("UI object '" + object->name +
                   "' has no Canvas above it: laid out on a default 1920x1080 canvas.");
    canvas = &fallback;
  }
  float base = canvas->baseScaleFactor(screen);
  if (!(base > 0)) base = 1;
  float scale = base * Canvas::userScale();
  UiBox box{0, 0, screen.x / scale, screen.y / scale};  // the canvas covers the screen
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    box = (*it)->placeIn(box);
    // A capped subtree goes on at its smaller scale: the same box on screen,
    // measured in the larger reference pixels of that scale.
    const float cap = (*it)->maxUserScale;
    if (cap >= 1 && base * cap < scale) {
      const float k = scale / (base * cap);
      box = {box.x * k, box.y * k, box.width * k, box.height * k};
      scale = base * cap;
    }
  }
  out.canvasBox = box;
  out.scale = scale;
  out.canvas = canvas == &fallback ? nullptr : canvas;
  out.screenBox = {box.x * scale, screen.y - (box.y + box.height) * scale, box.width * scale,
                   box.height * scale};
  return out;
}

UiBox screenRect(const GameObject* object, Vec2 screen) { return layoutOf(object, screen).screenBox; }

}  // namespace engine
