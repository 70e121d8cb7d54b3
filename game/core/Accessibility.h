#pragma once
// The player's accessibility settings: controls, run mode, UI scale, the
// colour-safe palette, captions and screen flashes. Kept in the settings
// store (keys in PrefsKeys.h), applied when a scene starts and at once when
// the accessibility page changes one.
//
//   Accessibility::ApplyStored();                 // scene start
//   Color c = Accessibility::ChaseBarColour(0.8f);  // nearly caught
//
// Every stored value is checked: one out of range, or a binding to a key no
// action may take, is skipped with a log line and the default stays.

#include <string_view>

#include "engine/core/math.h"
#include "engine/input/input_bindings.h"

namespace engine {
class Outline;
}

namespace game::Accessibility {

struct Settings {
  engine::InputBindings bindings = engine::InputBindings::defaults();  // runToggle lives here too
  int uiScalePercent = 100;                                            // kMinUiScale..kMaxUiScale
  bool colourSafe = false;
  bool captions = false;
  bool flashesOff = false;

  bool operator==(const Settings&) const = default;
};

inline constexpr int kMinUiScale = 75;
inline constexpr int kMaxUiScale = 200;
inline constexpr int kUiScaleStep = 25;  // the page's - and + buttons

// What the store holds, checked; bad entries are skipped with a log line each.
Settings Stored();
// Writes every key (no flush: the page flushes when it closes).
void Store(const Settings& s);
// Into the input system, the canvases and the game's own readers.
void Apply(const Settings& s);
void ApplyStored();
// As last applied.
const Settings& Current();

// The chase bar's fill for `nearness` 0 (GrandPa far) .. 1 (about to catch).
engine::Color ChaseBarColour(float nearness);
// An outline switched on as a highlight takes the palette's colour and width.
void StyleHighlight(engine::Outline* outline);

// The caption of a sound by its clip name ("angry", "audio/effects/angry.ogg"
// alike); empty for a sound that has none (music).
std::string_view CaptionFor(std::string_view clip);

}  // namespace game::Accessibility
