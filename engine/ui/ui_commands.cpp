// The UI's console commands: widget rects in the trace, fingers from a
// script, and showing or hiding a widget by its path.

#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

// The rects and touch handlers capture `this`, so they must not run once this UiSystem is gone;
// the widget handler works through World::get() and captures nothing.
void UiSystem::registerCommands() {
  Console& c = console();
  c.registerCommand("rects", "rects on|off|dump", [this](const Console::Args& a) -> CommandResult {
    if (a.size() != 1) return CommandResult::fail("expected on, off or dump");
    if (a[0] == "on") {
      setRecordRects(true);
      return Trace::active() ? "widget rects go to the trace each frame they change"
                             : "widget rects on (no trace is written: run with --trace FILE)";
    }
    if (a[0] == "off") {
      setRecordRects(false);
      return "widget rects off";
    }
    if (a[0] == "dump") {
      // A dump has nowhere to go without an active trace, so it fails here, while `on` still sets
      // the flag and only says in its reply that no trace is written.
      if (!Trace::active()) return CommandResult::fail("no trace is written: run with --trace FILE");
      return std::to_string(dumpRects()) + " widget rects";
    }
    return CommandResult::fail("expected on, off or dump, got '" + a[0] + "'");
  });
  c.registerCommand("widget", "widget show|hide PATH", [](const Console::Args& a) -> CommandResult {
    if (a.size() != 2 || (a[0] != "show" && a[0] != "hide"))
      return CommandResult::fail("expected show or hide and the path of a widget (Canvas/PauseButton)");
    // By path among every object: a hidden widget is what `show` is for.
    for (auto& go : World::get().objects()) {
      // Templates and objects queued for destruction can share a path with a live widget, so they
      // are passed over. The first match is the only one changed: with two live objects at the
      // same path, the later one keeps its state.
      if (go->isTemplate() || go->destroyQueued() || go->path() != a[1]) continue;
      go->SetActive(a[0] == "show");
      return a[0] + " " + a[1];
    }
    return CommandResult::fail("no object at '" + a[1] + "'");
  });
  c.registerCommand("touch", "touch down|move|up ID X Y", [this](const Console::Args& a) -> CommandResult {
    if (a.size() != 4)
      return CommandResult::fail("expected down|move|up ID X Y (X, Y 0..1 from the top left)");
    int id = 0;
    float x = 0, y = 0;
    if (!parseIntArg(a[1], &id) || id < 0)
      return CommandResult::fail("finger id '" + a[1] + "' is not a number >= 0");
    if (!parseFloatArg(a[2], &x) || !parseFloatArg(a[3], &y) || x < 0 || x > 1 || y < 0 || y > 1)
      return CommandResult::fail("X and Y are 0..1 of the screen from the top left");
    if (a[0] == "down") {
      // The bool does not say which widget took the finger, so the name is looked up afterwards:
      // finger id to capture key in fingers_, then capture key to widget in captures_. A miss at
      // either step, or a widget that is gone, leaves the pointer null and the reply says
      // "nothing".
      bool taken = fingerDown(id, {x, y});
      auto it = fingers_.find(id);
      const Capture* cap = nullptr;
      if (it != fingers_.end())
        if (auto ci = captures_.find(it->second); ci != captures_.end()) cap = &ci->second;
      GameObject* go = cap ? cap->widget.get() : nullptr;
      return "finger " + a[1] + " down on " + (taken && go ? go->path() : std::string("nothing"));
    }
    // The verb is checked before the finger, so a mistyped verb is reported as such and not as a
    // finger that is not down.
    if (a[0] != "move" && a[0] != "up")
      return CommandResult::fail("expected down, move or up, got '" + a[0] + "'");
    if (!fingers_.count(id)) return CommandResult::fail("finger " + a[1] + " is not down");
    if (a[0] == "move")
      fingerMove(id, {x, y});
    else
      fingerUp(id, {x, y});
    return "finger " + a[1] + " " + a[0];
  });
}

}  // namespace engine
