#pragma once
// The settings panel's accessibility page: rebind every key and pad button,
// run held or toggled, the UI scale, the colour-safe palette, captions and
// the hit flash. Each change is applied at once and written to the settings
// store; the store is flushed when the page closes.
//
// Rebinding: a row's button waits for the next key (or pad button) and
// binds it; Escape (the pad's Back) cancels. A key another action holds is
// swapped: that action takes this row's old key, and the message line says
// so. A key no action may take (Escape, the back quote, the D-pad) is
// refused with a message and the wait goes on.
//
// The label lists hold one label per action that has a key (keyLabels) or a
// pad button (padLabels) to rebind, in engine::InputAction order; the
// buttons' handlers take the action's number. A number out of range, or an
// action with no binding of that kind, is a log line and nothing else.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/input/input_bindings.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/Accessibility.h"

namespace game {

class AccessibilityPanel : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> pages;    // the page's tabs: keys, pad, options
  std::vector<engine::Ref<engine::Image>> tabs;          // their buttons, in the same order
  engine::Color tabColour{0.24f, 0.27f, 0.4f, 1};        // a tab not shown
  engine::Color shownTabColour{0.42f, 0.37f, 0.78f, 1};  // the tab shown
  std::vector<engine::Ref<engine::Text>> keyLabels;      // Forward .. Run
  std::vector<engine::Ref<engine::Text>> padLabels;      // Jump .. Pause
  engine::Ref<engine::Text> runModeLabel;
  engine::Ref<engine::Text> uiScaleLabel;
  engine::Ref<engine::Text> colourSafeLabel;
  engine::Ref<engine::Text> captionsLabel;
  engine::Ref<engine::Text> flashesLabel;
  engine::Ref<engine::Text> message;

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  void ShowPage(int index);
  void BindKey(int action);
  void BindPad(int action);
  void ResetControls();
  void ToggleRunMode();
  void UiScaleDown();
  void UiScaleUp();
  void ToggleColourSafe();
  void ToggleCaptions();
  void ToggleFlashes();
  void Back();

  // "Left Shift", "A" (the South button): what a binding reads as on the page.
  static std::string keyLabel(engine::KeyCode key);
  static std::string padLabel(engine::GamepadButton button);
  static std::string actionLabel(engine::InputAction action);

 private:
  bool actionIndex(int action, engine::InputAction* out);
  // Stores and applies `s`, then shows it.
  void save(const Accessibility::Settings& s);
  void refresh();
  void say(const std::string& text);
  // The label on an action's key (or pad) button, if the page has that row.
  engine::Ref<engine::Text>* rowLabel(engine::InputAction action, bool key);
  engine::InputAction waitingFor_ = engine::InputAction::Count;
};

}  // namespace game
