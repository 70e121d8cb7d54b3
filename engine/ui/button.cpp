#include "engine/ui/button.h"

#include "engine/core/game_object.h"

namespace engine {
namespace {
ObserverList<const Button&>& observers() {
  static ObserverList<const Button&> o;
  return o;
}
}  // namespace

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  Ref<Button> self(this);
  observers().notify(*this);
  invokeBindings(onClick);
  // A binding may replace the scene at once (a start-up style load), freeing
  // this button: its own listeners are then not called.
  if (self) listeners_.invoke();
  return true;
}

int Button::addClickObserver(std::function<void(const Button&)> fn) { return observers().add(std::move(fn)); }
void Button::removeClickObserver(int id) { observers().remove(id); }

}  // namespace engine
