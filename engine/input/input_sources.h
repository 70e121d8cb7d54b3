#pragma once
// Where input comes from. Each source keeps what it was told between two
// samples; InputSystem reads every source once a frame.
//
// A press and release that both land between two samples (a quick tap, a
// scripted one-frame press) still counts as held for one sampled frame, so
// GetButtonDown never misses it.

#include <array>

#include "engine/core/math.h"
#include "engine/input/input_names.h"
#include "engine/platform/key_code.h"

namespace engine {

// A held flag that also remembers a press since the last sample.
struct Latch {
  bool held = false;
  bool pressed = false;  // went down since the last sample
  void set(bool down) {
    if (down && !held) pressed = true;
    held = down;
  }
  void tap() { pressed = true; }  // down for exactly one sampled frame
  bool sample() {
    bool v = held || pressed;
    pressed = false;
    return v;
  }
  void release() { held = pressed = false; }
};

// Keyboard and mouse, fed by the window layer.
class KeyboardMouseSource {
 public:
  void keyDown(KeyCode key);  // auto-repeat downs are harmless
  void keyUp(KeyCode key);
  void mouseButton(MouseButton button, bool down);
  // Position in pixels from the top left of the window; delta in pixels.
  void mouseMoved(Vec2 position, Vec2 delta);
  // Window focus lost: every key and button is let go.
  void releaseAll();

  // Read by InputSystem once a frame.
  bool sampleKey(KeyCode key) { return index(key) < kKeyCount && keys_[index(key)].sample(); }
  bool sampleMouse(MouseButton b);
  Vec2 takeMouseDelta();  // pixels moved since the last call
  Vec2 mousePosition() const { return position_; }

 private:
  static size_t index(KeyCode k) { return static_cast<size_t>(k); }
  std::array<Latch, kKeyCount> keys_{};
  std::array<Latch, kMouseButtonCount> mouse_{};
  Vec2 position_;
  Vec2 delta_;
};

// Scripted input (headless runs, tests, replays). The runner calls these
// before the frame they belong to is sampled.
class ScriptSource {
 public:
  void setAxis(InputAxis axis, float value);  // held until changed; -1..1 (look axes: per frame)
  void pressButton(InputButton button);       // down this frame, up the next
  void holdButton(InputButton button, bool held);
  void holdKey(KeyCode key, bool held);
  void clear();

  float axis(InputAxis a) const { return axes_[static_cast<size_t>(a)]; }
  bool sampleButton(InputButton b) { return buttons_[static_cast<size_t>(b)].sample(); }
  bool sampleKey(KeyCode key);

 private:
  std::array<float, kAxisCount> axes_{};
  std::array<Latch, kButtonCount> buttons_{};
  std::array<Latch, kKeyCount> keys_{};
};

// On-screen controls for touch: a stick writes axes, buttons write buttons
// (or keys), a look area adds per-frame look
// deltas.
class VirtualSource {
 public:
  void setAxis(InputAxis axis, float value);       // held until changed, -1..1
  void addAxisDelta(InputAxis axis, float delta);  // look axes: summed until the next sample
  void setButton(InputButton button, bool held);
  void setKey(KeyCode key, bool held);
  void releaseAll();

  float takeAxis(InputAxis a);  // held value, or the summed delta of a look axis (then cleared)
  bool sampleButton(InputButton b) { return buttons_[static_cast<size_t>(b)].sample(); }
  bool sampleKey(KeyCode key);

 private:
  std::array<float, kAxisCount> axes_{};
  std::array<float, kAxisCount> deltas_{};
  std::array<Latch, kButtonCount> buttons_{};
  std::array<Latch, kKeyCount> keys_{};
};

// A game controller, already mapped to the game's controls by the UI layer
// (which also decides when A drives a menu instead of a jump).
class GamepadSource {
 public:
  void setButton(InputButton button, bool held);
  void setRun(bool held) { setButton(InputButton::Run, held); }
  void setPause(bool held);  // Start: held as Escape, the pause key
  // Sticks -1..1 each way, y up; a small dead zone hides resting drift.
  void setMoveStick(Vec2 v);
  void setLookStick(Vec2 v);
  void releaseAll();

  bool sampleButton(InputButton b) { return buttons_[static_cast<size_t>(b)].sample(); }
  bool samplePause() { return pause_.sample(); }
  Vec2 moveStick() const { return move_; }
  Vec2 lookStick() const { return look_; }

  static constexpr float kDeadZone = 0.15f;  // 0..1 of full deflection

 private:
  std::array<Latch, kButtonCount> buttons_{};
  Latch pause_;
  Vec2 move_, look_;
};

}  // namespace engine
