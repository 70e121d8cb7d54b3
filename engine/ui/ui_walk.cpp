/*
 * Finds the shown widgets and where each is on screen. walkUi gathers and sorts the enabled
 * canvases, then sends one Walker down the children of each; visit lays a widget out, moves it if
 * an indicator or a pop places it, and calls enter, the children and leave in turn. flattenUi is
 * the same walk collected into a vector, parents before children.
 */
#include "engine/ui/ui_walk.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_effects.h"
#include "engine/ui/ui_layout.h"

namespace engine {
namespace {

// Holds references to the callbacks, so it must not outlive the walkUi call.
struct Walker {
  Vec2 screen;
  const std::function<bool(const UiNode&)>& enter;
  const std::function<void(const UiNode&)>& leave;
  bool skipTouchControls;

  // `offset` sums the shifts of the indicators and pops above this widget. An early return calls
  // neither enter nor leave.
  void visit(GameObject* go, Vec2 offset) {
    if (!go->activeInHierarchy()) return;
    if (skipTouchControls && isTouchControl(go)) return;
    UiLayout l = layoutOf(go, screen);
    UiNode n{go, l.screenBox, l.scale};
    n.box.x += offset.x;
    n.box.y += offset.y;
    if (auto* ind = go->GetComponent<TargetIndicator>(); ind && ind->enabled()) {
      const IndicatorPlacement& p = ind->placement();
      if (!p.show) return;
      Vec2 shift = p.position - n.box.center();
      // Passed on to the children, so the subtree moves as one.
      offset = offset + shift;
      n.box.x += shift.x;
      n.box.y += shift.y;
    }
    if (auto* pop = go->GetComponent<UIWorldPop>(); pop && pop->enabled()) {
      const UIWorldPop::Placement& p = pop->placement();
      // Without a target the pop climbs from its laid-out place.
      Vec2 at = n.box.center();
      if (pop->target) {
        if (!p.show) return;
        at = p.position;
      }
      // Up is minus y: a rise of 40 at scale 2, half climbed, lifts it 40 pixels. A negative rise
      // counts as 0.
      at.y -= std::fmax(pop->rise, 0.0f) * l.scale * pop->climb();
      Vec2 shift = at - n.box.center();
      offset = offset + shift;
      n.box.x += shift.x;
      n.box.y += shift.y;
    }
    bool down = enter(n);
    if (down) {
      for (Transform* t : go->transform()->children()) {
        GameObject* c = t->gameObject();
        if (c->GetComponent<Canvas>()) continue;  // a nested canvas draws in its own turn
        visit(c, offset);
      }
    }
    // Runs even when enter returned false, so the two calls stay paired.
    if (leave) leave(n);
  }
};

}  // namespace

void walkUi(Vec2 screen, const std::function<bool(const UiNode&)>& enter,
            const std::function<void(const UiNode&)>& leave, bool withHiddenTouchControls) {
  std::vector<Canvas*> canvases;
  for (auto& go : World::get().objects()) {
    if (go->destroyQueued() || go->isTemplate() || !go->activeInHierarchy()) continue;
    if (auto* c = go->GetComponent<Canvas>(); c && c->enabled()) canvases.push_back(c);
  }
  // Stable, so canvases of equal sortingOrder keep the World's order.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  Walker w{screen, enter, leave, !withHiddenTouchControls && !touchControlsShown()};
  for (Canvas* c : canvases)
    for (Transform* t : c->transform()->children()) {
      GameObject* child = t->gameObject();
      // Already in the list in its own right if enabled; visiting it here would walk it twice.
      if (child->GetComponent<Canvas>()) continue;
      w.visit(child, {});
    }
}

std::vector<UiNode> flattenUi(Vec2 screen, bool withHiddenTouchControls) {
  std::vector<UiNode> out;
  walkUi(
      screen,
      [&out](const UiNode& n) {
        out.push_back(n);
        return true;
      },
      {}, withHiddenTouchControls);
  return out;
}

}  // namespace engine
