#pragma once
// The touch-input layer: on-screen controls that write the named axes,
// buttons and keys of engine/input. The UiSystem hit-tests pointers and
// hands each control the pointers that started on it; a finger belongs to
// one control from its down to its up, so the stick, the look area and a
// button work at the same time.
//
// Hiding a control (its object, or the component) lets go of what it held:
// a hidden Pick button never leaves Pick down.
//
// The stick and the on-screen buttons are there for thumbs only: they are
// drawn and hit-tested while the last input came from the touch screen, and
// left out (letting go of what they held) once a key, the mouse or a gamepad
// is used. A run starts with them out until the first touch: the first
// finger down brings them back in time to land on them.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class GameObject;

// True while the last input was a touch (see above).
bool touchControlsShown();
// `go` carries an enabled OnScreenStick or OnScreenButton.
bool isTouchControl(const GameObject* go);

// A thumb stick that appears where the thumb lands inside its rect.
class OnScreenStick : public Component {
 public:
  std::string horizontalAxis = "Horizontal";
  std::string verticalAxis = "Vertical";
  float radius = 110;      // reference pixels of knob travel for a full push, > 0
  float deadZone = 0.12f;  // 0..1 of the radius that still reads as centred

  // Pointer calls from the UiSystem: screen pixels (top-left origin);
  // `scale` is screen pixels per reference pixel.
  void pointerDown(int pointer, Vec2 screenPos);
  void pointerMove(int pointer, Vec2 screenPos, float scale);
  // Finger up, or the control went away: back to centre.
  void release();

  bool active() const { return pointer_ >= 0; }
  int pointer() const { return pointer_; }
  Vec2 centre() const { return centre_; }  // screen pixels, where the thumb landed
  Vec2 knob() const { return knob_; }      // screen pixels
  Vec2 value() const { return value_; }    // -1..1, y up, what the axes hold

  // The axes' value for a thumb `offset` reference pixels from the centre (y up).
  static Vec2 valueFor(Vec2 offset, float radius, float deadZone);

  void OnDisable() override { release(); }

 private:
  void write(Vec2 v);
  int pointer_ = -1;
  Vec2 centre_, knob_, value_;
};

// A region where dragging a finger turns the camera.
class LookArea : public Component {
 public:
  std::string horizontalAxis = "Mouse X";
  std::string verticalAxis = "Mouse Y";
  float sensitivity = 0.12f;  // look axis units per reference pixel dragged, >= 0

  // A drag of `screenDelta` pixels (y down) at `scale` screen px per reference px.
  void drag(Vec2 screenDelta, float scale);
};

// Holds an input button ("Jump") or a key ("LeftShift") while pressed; with
// `toggle`, each press flips it instead. Sits on a widget with an Image or a
// Button, which gives it its rect and looks.
class OnScreenButton : public Component {
 public:
  std::string button;  // an input button name: Jump, Pick, Scratch, WaterFire, Run; or empty
  std::string key;     // a key name like LeftShift; or empty
  bool toggle = false;

  void press(int pointer);
  void releasePointer(int pointer);
  // Lets go of everything (hidden, scene change).
  void release();
  bool held() const { return applied_; }

  void OnDisable() override { release(); }

 private:
  void apply(bool held);
  std::vector<int> pointers_;  // pointers pressing it now
  bool on_ = false;            // toggle state
  bool applied_ = false;       // what the input layer holds for us
  bool warnedKey_ = false;
};

// Shows and hides its own object from scene bindings (the HUD's close buttons).
class SetActiveSwitch : public Component {
 public:
  void show();
  void hide();
  void toggle();
};

}  // namespace engine
