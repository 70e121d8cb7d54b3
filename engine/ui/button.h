#pragma once
// A button. Its click runs the scene's own bindings first (target, handler
// name, argument: kept with the scene, never removed from code), then the
// listeners added from code. removeAllListeners removes only the latter.
//
//   button->addListener(this, &PauseMenu::onclickResume);
//   button->addListener(ListenerKey::named("console"), [] { ... });

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/ui/listeners.h"

namespace engine {

class Button : public Component {
 public:
  bool interactable = true;
  std::vector<HandlerBinding> onClick;  // the scene's bindings

  // False when the key is already there (one call per key).
  bool addListener(ListenerKey key, std::function<void()> fn) {
    return listeners_.add(std::move(key), std::move(fn));
  }
  // A method of a live object; skipped once the object is gone.
  template <class T>
  bool addListener(T* target, void (T::*method)()) {
    Ref<T> ref(target);
    return addListener(ListenerKey::of(target, method), [ref, method] {
      if (T* t = ref.get()) (t->*method)();
    });
  }
  template <class T>
  bool removeListener(T* target, void (T::*method)()) {
    return listeners_.remove(ListenerKey::of(target, method));
  }
  bool removeListener(const ListenerKey& key) { return listeners_.remove(key); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

  // A click as the player makes it: refused (false) while the button is not
  // interactable or not shown and enabled.
  bool click();

  static int addClickObserver(std::function<void(const Button&)> fn);
  static void removeClickObserver(int id);

 private:
  ListenerList<> listeners_;
};

}  // namespace engine
