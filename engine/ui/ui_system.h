#pragma once
// The UI at run time: draws every canvas, routes pointers (mouse and
// several fingers) and the gamepad to the widgets, and records where each
// widget is on screen in the trace.
//
// The app adds it to the World (registerUiComponents does) and forwards
// window events and the draw call:
//   onEvent  = [](const WindowEvent& e) { UiSystem::instance().handleEvent(e); };
//   drawUi   = [](UiPainter& p, Vec2 s) { UiSystem::instance().draw(p, s); };
// draw() lives in engine_ui_draw (it needs the renderer); the rest works
// headless, where pointers are laid out against the last window size
// (1920x1080 when there never was a window).
//
// Pointers: the mouse is pointer 0, each finger gets its own. A pointer goes
// to the topmost widget under it when it goes down and stays with it until
// it goes up: a Button clicks when the pointer is let go inside it, a Slider
// follows the drag, the touch controls hold their inputs. A Panel takes the
// pointers that land on it, so a menu shields the HUD below it.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/input/input_bindings.h"
#include "engine/ui/ui_draw_list.h"
#include "engine/ui/ui_rect.h"

namespace engine {

struct WindowEvent;
class UiPainter;
class Button;
class GameObject;
struct UiNode;

class UiSystem : public System {
 public:
  static UiSystem& instance();

  // Before InputSystem samples, so touch controls count in the same frame.
  int order() const override { return -1100; }
  void beginFrame() override;  // effects advance, controls of hidden widgets let go
  void endFrame() override;    // indicators follow their targets, rects go to the trace
  void sceneUnloaded() override;

  // Window events. True when a pointer event went to the UI (the game
  // should not also take that click).
  bool handleEvent(const WindowEvent& e);

  // Pointers in screen pixels from the top left. True when the UI took it.
  bool pointerDown(int pointer, Vec2 px);
  void pointerMove(int pointer, Vec2 px);
  void pointerUp(int pointer, Vec2 px);
  // Fingers by their platform id, at normalised 0..1 coordinates (top left).
  bool fingerDown(int64_t fingerId, Vec2 normalised);
  void fingerMove(int64_t fingerId, Vec2 normalised);
  void fingerUp(int64_t fingerId, Vec2 normalised);
  bool pointerCaptured(int pointer) const { return captures_.count(pointer) != 0; }
  bool pressed(const GameObject* widget) const;  // a pointer holds it and is inside

  void setScreenSize(Vec2 px);
  Vec2 screenSize() const { return screen_; }
  // Relative mouse mode: the cursor is hidden and pinned, so the mouse
  // leaves the UI alone (its motion already feeds the look axes).
  void setPointerLocked(bool locked);
  bool pointerLocked() const { return pointerLocked_; }

  // Gamepad menu focus: the D-pad moves it between the buttons a pointer
  // could reach; A clicks it when no on-screen stick is in play.
  Button* focusedButton() const;
  void moveFocus(Vec2 direction);  // y down
  bool clickFocused();
  bool stickInPlay() const;  // an on-screen stick is shown and not covered
  bool focusShown() const { return showFocus_ && focusedButton(); }  // after D-pad use, until a pointer

  void buildDrawList(UiDrawList& out, Vec2 screen);
  void draw(UiPainter& painter, Vec2 screen);  // defined in engine_ui_draw

  // Projects a world point for the off-screen indicators: screen pixels
  // (top left) with z the depth in metres, and the distance from the camera;
  // false when there is no camera. engine_ui_draw installs the main camera's.
  using Projector = std::function<bool(Vec3 world, Vec2 screen, Vec3* screenPoint, float* distance)>;
  void setProjector(Projector p) { projector_ = std::move(p); }
  // The main camera as the projector, drawn or not: a headless run places
  // its indicators and pops as a windowed one does (engine_ui_draw).
  void useMainCameraProjector();
  bool hasProjector() const { return static_cast<bool>(projector_); }
  void updateIndicators();
  // World pops find their point on screen (before drawing and at the frame's end).
  void updatePops();

  // Trace "ui_rect" {path, x, y, w, h} (screen pixels) each frame a widget's
  // rect changes, while on and a trace is written.
  void setRecordRects(bool on);
  bool recordRects() const { return recordRects_; }
  // Records every shown widget's rect now; returns how many.
  int dumpRects();

  // The console commands "touch" and "rects".
  void registerCommands();
  // Lets go of every pointer and control, forgets focus and rects (tests).
  void reset();

 private:
  UiSystem() = default;
  enum class Kind : uint8_t { Block, Button, Slider, Stick, Look };
  struct Capture {
    Kind kind = Kind::Block;
    Ref<GameObject> widget;
    bool inside = true;
    Vec2 last;  // pixels
  };
  bool hitTest(int pointer, Vec2 px, Capture* out) const;
  bool hitTest(int pointer, Vec2 px, const std::vector<UiNode>& nodes, Capture* out) const;
  void releaseTouchControls();
  void releaseCapture(int pointer, const Capture& c);
  void dropAllPointers();
  void recordRectsNow(bool all, int* count);
  void gamepadEvent(const WindowEvent& e);
  // Holds or lets go of a pad action: held while any button on it is.
  void setPadAction(InputAction action);
  Vec2 normalisedToPixels(Vec2 n) const;

  std::map<int, Capture> captures_;
  std::map<int64_t, int> fingers_;  // platform finger id -> pointer
  int nextPointer_ = 1;
  Vec2 screen_{1920, 1080};
  bool pointerLocked_ = false;
  bool mouseDown_ = false;

  Ref<Button> focus_;
  bool showFocus_ = false;
  bool southToPlay_ = false;  // South went down in play, not as a menu press
  bool triggerWaterFire_ = false;
  std::array<bool, kPadButtonCount> padHeld_{};
  Vec2 leftStick_, rightStick_;

  Projector projector_;
  bool touchShownBefore_ = false;
  bool recordRects_ = false;
  std::map<uint64_t, UiBox> lastRects_;
};

}  // namespace engine
