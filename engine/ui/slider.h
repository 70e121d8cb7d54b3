#pragma once
// A slider. Setting its value from code notifies its listeners when the value
// changes, just as a drag does: the scene's bindings first (those marked
// passValue get the new value), then the listeners added from code. A
// listener is a target and a method: adding the same one twice keeps one.

#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "engine/ui/listeners.h"
#include "engine/ui/ui_rect.h"

namespace engine {

class Slider : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  bool wholeNumbers = false;  // values snap to integers
  bool interactable = true;
  std::vector<HandlerBinding> onValueChanged;  // the scene's bindings
  Ref<GameObject> fillRect;                    // the fill bar (its Image grows with the value)

  float value() const { return value_; }
  // Clamped to min..max (rounded with wholeNumbers); notifies when it changes.
  void setValue(float v);
  void setValueWithoutNotify(float v);
  float normalizedValue() const;  // 0..1 between min and max
  void setNormalizedValue(float t);

  bool addListener(ListenerKey key, std::function<void(float)> fn) {
    return listeners_.add(std::move(key), std::move(fn));
  }
  template <class T>
  bool addListener(T* target, void (T::*method)(float)) {
    Ref<T> ref(target);
    return addListener(ListenerKey::of(target, method), [ref, method](float v) {
      if (T* t = ref.get()) (t->*method)(v);
    });
  }
  template <class T>
  bool removeListener(T* target, void (T::*method)(float)) {
    return listeners_.remove(ListenerKey::of(target, method));
  }
  bool removeListener(const ListenerKey& key) { return listeners_.remove(key); }
  void removeAllListeners() { listeners_.clear(); }
  size_t listenerCount() const { return listeners_.size(); }

 private:
  friend void registerUiComponents();
  float clampValue(float v) const;
  float value_ = 0;
  ListenerList<float> listeners_;
};

// Where an interactable slider's knob sits on its track `track` (screen
// pixels) at `scale` screen px per reference px. The knob's centre travels
// `inset` short of either end, so the knob (and its shadow) stays inside the
// track at 0 and at 1; drawing, the fill and dragging all use this.
struct SliderKnob {
  Vec2 centre;       // screen pixels
  float radius = 0;  // screen pixels
  float inset = 0;   // from either end of the track to the centre's travel limit
};
SliderKnob sliderKnob(const UiBox& track, float scale, float normalized);
// The normalised value (0..1) that puts the knob's centre at screen x `px`.
float sliderValueAt(const UiBox& track, float scale, float px);

}  // namespace engine
