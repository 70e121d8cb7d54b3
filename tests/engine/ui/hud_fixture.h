#pragma once
// A small HUD on a 1920x1080 canvas, shown on a 1920x1080 screen (one
// screen pixel per reference pixel unless a test changes the screen), and
// helpers that feed window events the way the window layer does.

#include <gtest/gtest.h>

#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/platform/window_event.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/register_ui.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/touch_controls.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_system.h"

namespace engine::test {

class HudTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    World::get().reset();
    Input::resetForTests();
    registerUiComponents();
    ui().reset();
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
  }
  void TearDown() override {
    World::get().reset();
    ui().reset();
    Input::resetForTests();
    Trace::setCapture(false);
    Trace::clearCaptured();
    Log::setQuiet(false);
  }

  static UiSystem& ui() { return UiSystem::instance(); }

  // A widget pinned at `anchor` (0..1 of the parent, y up) with its centre
  // `pos` reference pixels from it.
  GameObject* widget(const char* name, GameObject* parent, Vec2 anchor, Vec2 pos, Vec2 size) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* r = go->AddComponent<UIRect>();
    r->anchorMin = r->anchorMax = anchor;
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return go;
  }
  // A region spanning anchors min..max of the parent.
  GameObject* region(const char* name, GameObject* parent, Vec2 min, Vec2 max) {
    GameObject* go = GameObject::Create(name, parent->transform());
    auto* r = go->AddComponent<UIRect>();
    r->anchorMin = min;
    r->anchorMax = max;
    r->sizeDelta = {0, 0};
    return go;
  }
  Button* button(const char* name, Vec2 centrePx, Vec2 size = {150, 150}) {
    // Screen pixels (top left) to a bottom-left anchored position on the 1080p canvas.
    GameObject* go = widget(name, canvas, {0, 0}, {centrePx.x, 1080 - centrePx.y}, size);
    go->AddComponent<Image>();
    return go->AddComponent<Button>();
  }

  // The window's events, as the window layer forwards them.
  static void finger(WindowEvent::Type t, int64_t id, Vec2 px) {
    Vec2 s = ui().screenSize();
    ui().handleEvent(WindowEvent::finger(t, id, px.x / s.x, px.y / s.y));
  }
  static void down(int64_t id, Vec2 px) { finger(WindowEvent::Type::FingerDown, id, px); }
  static void move(int64_t id, Vec2 px) { finger(WindowEvent::Type::FingerMove, id, px); }
  static void up(int64_t id, Vec2 px) { finger(WindowEvent::Type::FingerUp, id, px); }
  static void pad(GamepadButton b, bool isDown) {
    WindowEvent e;
    e.type = isDown ? WindowEvent::Type::GamepadButtonDown : WindowEvent::Type::GamepadButtonUp;
    e.gamepadButton = b;
    ui().handleEvent(e);
  }
  static void padAxis(GamepadAxis a, float v) {
    WindowEvent e;
    e.type = WindowEvent::Type::GamepadAxisMoved;
    e.gamepadAxis = a;
    e.axisValue = v;
    ui().handleEvent(e);
  }
  // One sampled frame of input, `dt` seconds long.
  static void sample(float dt = 1.0f / 60) { InputSystem::instance().sample(dt); }

  GameObject* canvas = nullptr;
};

}  // namespace engine::test
