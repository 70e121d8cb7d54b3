/*
 * Turns the numbers in the preference store into a checked Settings value and back, and keeps the
 * one copy that the rest of the game reads. Stored only reads and checks; Apply copies a Settings
 * into a function-local static and passes the bindings and the UI scale on to the input system and
 * the canvas. The colour, highlight and Current functions read that static, so before the first
 * Apply they work from the defaults. Store writes preferences and nothing else, so a change that
 * must both last and take effect needs Store and Apply.
 */
#include "game/core/Accessibility.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "engine/core/log.h"
#include "engine/input/input_system.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/components.h"
#include "engine/ui/canvas.h"
#include "game/core/GameTexts.h"
#include "game/core/PrefsKeys.h"

namespace game::Accessibility {
using namespace engine;

namespace {
// Built on first use, so a reader that runs before any Apply still gets complete default settings.
Settings& current() {
  static Settings s;
  return s;
}

// Only logs. The bad number stays in the store, and the default survives because the callers do
// not use the value.
void skip(std::string_view key, int32_t v, std::string_view why) {
  Log::info("settings: ignoring stored " + std::string(key) + " = " + std::to_string(v) + " (" +
            std::string(why) + "); keeping the default");
}

// An absent key gives its default silently. 0 reads as off and kFlagSet as on; any other number is
// logged and gives the default too, rather than counting as on for being non-zero.
bool storedFlag(const PrefsKeys::IntKey& key) {
  if (!key.exists()) return key.defaultValue != 0;
  int32_t v = key.get();
  if (v == 0 || v == PrefsKeys::kFlagSet) return v != 0;
  skip(key.name, v, "a flag is 0 or 1");
  return key.defaultValue != 0;
}

std::string keyName(std::string_view prefix, InputAction a) { return std::string(prefix) + actionName(a); }

// A stored number as a key or pad button, when it is one the action may take.
std::optional<KeyCode> storedKey(InputAction a) {
  std::string name = keyName(PrefsKeys::kBindKeyPrefix, a);
  // Checked before reading so that an action never rebound passes without a log line; only a
  // number really present can be reported as bad.
  if (!PlayerPrefs::HasKey(name)) return std::nullopt;
  int32_t v = PlayerPrefs::GetInt(name, 0);
  const char* why = "not a key number";
  // The range test comes first and short-circuits, so keyAllowed is never handed a number outside
  // the key table. `why` starts as the range message and is passed to keyAllowed by address, so
  // that a refusal there can give its own reason.
  if (v > 0 && v < static_cast<int32_t>(kKeyCount) &&
      InputBindings::keyAllowed(static_cast<KeyCode>(v), &why))
    return static_cast<KeyCode>(v);
  skip(name, v, why);
  return std::nullopt;
}

std::optional<GamepadButton> storedPad(InputAction a) {
  std::string name = keyName(PrefsKeys::kBindPadPrefix, a);
  if (!PlayerPrefs::HasKey(name)) return std::nullopt;
  int32_t v = PlayerPrefs::GetInt(name, 0);
  const char* why = "not a button number";
  // Unlike keys, button number 0 is accepted here.
  if (v >= 0 && v < static_cast<int32_t>(kPadButtonCount) &&
      InputBindings::padAllowed(static_cast<GamepadButton>(v), &why))
    return static_cast<GamepadButton>(v);
  skip(name, v, why);
  return std::nullopt;
}

// Two actions holding one key (a hand-edited store): each goes back to its
// default, and again until none clash; the defaults never do.
template <typename T, size_t N>
void settleClashes(std::array<T, N>& table, const std::array<T, N>& defaults, T none,
                   std::string_view prefix) {
  // With defaults 1, 2, 3 and a stored table 2, 3, 3, the first pass resets the second entry to 2,
  // which now clashes with the first; the next pass resets that one to 1, and the third finds
  // nothing and returns. Every pass that sets `clash` puts at least one entry back to its default
  // for good, so N + 1 passes are enough. Entries equal to `none` are left out, as several actions
  // may be unbound at once.
  for (size_t pass = 0; pass <= N; ++pass) {
    bool clash = false;
    for (size_t i = 0; i < N; ++i)
      for (size_t j = i + 1; j < N; ++j)
        if (table[i] != none && table[i] == table[j]) {
          for (size_t k : {i, j})
            if (table[k] != defaults[k]) {
              Log::info("settings: ignoring stored " + keyName(prefix, static_cast<InputAction>(k)) +
                        " (another action has the same one); keeping the default");
              table[k] = defaults[k];
              clash = true;
            }
        }
    if (!clash) return;
  }
  table = defaults;
}

// A binding key naming no action (hand-edited, or from a build with other
// actions) binds nothing; say so rather than drop it unseen.
void reportUnknownActions() {
  for (const std::string& key : PlayerPrefs::store().keys())
    for (std::string_view prefix : {PrefsKeys::kBindKeyPrefix, PrefsKeys::kBindPadPrefix}) {
      // Searching backwards from position 0 can match only at the very start, so this is a
      // starts-with test.
      if (key.rfind(prefix, 0) != 0) continue;
      InputAction a;
      std::string_view action = std::string_view(key).substr(prefix.size());
      // `a` has no value until the lookup succeeds; the && on the next line keeps it from being
      // read before that.
      const bool known = actionFromName(action, &a);
      const bool bindable = known && (prefix == PrefsKeys::kBindKeyPrefix ? InputBindings::keyRemappable(a)
                                                                          : InputBindings::padRemappable(a));
      if (!bindable)
        Log::info("settings: ignoring stored " + key + " (" +
                  (known ? "that action has no such binding" : "no such action") + ")");
    }
}
}  // namespace

// Begins with default settings and overwrites only what passes its check, so every rejected or
// absent entry needs no further handling.
Settings Stored() {
  Settings s;
  reportUnknownActions();
  const InputBindings defaults = InputBindings::defaults();
  for (size_t i = 0; i < kActionCount; ++i) {
    auto a = static_cast<InputAction>(i);
    if (InputBindings::keyRemappable(a))
      if (auto k = storedKey(a)) s.bindings.keys[i] = *k;
    if (InputBindings::padRemappable(a))
      if (auto p = storedPad(a)) s.bindings.pads[i] = *p;
  }
  // Has to wait until all actions are read: a stored key may clash with an action further on, or
  // with one still at its default.
  settleClashes(s.bindings.keys, defaults.keys, KeyCode::None, PrefsKeys::kBindKeyPrefix);
  settleClashes(s.bindings.pads, defaults.pads, GamepadButton::Other, PrefsKeys::kBindPadPrefix);
  s.bindings.runToggle = storedFlag(PrefsKeys::RunToggle);
  if (PrefsKeys::UiScalePercent.exists()) {
    int32_t v = PrefsKeys::UiScalePercent.get();
    // A scale out of range is refused, not clamped: a stored 210 leaves 100 here, while Apply
    // would turn 210 into 200.
    if (v >= kMinUiScale && v <= kMaxUiScale)
      s.uiScalePercent = v;
    else
      skip(PrefsKeys::UiScalePercent.name, v, "75..200");
  }
  s.colourSafe = storedFlag(PrefsKeys::ColourSafe);
  s.captions = storedFlag(PrefsKeys::Captions);
  s.flashesOff = storedFlag(PrefsKeys::FlashesOff);
  return s;
}

// Bindings that equal their defaults are written as well, so from then on the store decides them.
// Actions that cannot be remapped are left out, which keeps reportUnknownActions from complaining
// about them at the next read.
void Store(const Settings& s) {
  for (size_t i = 0; i < kActionCount; ++i) {
    auto a = static_cast<InputAction>(i);
    if (InputBindings::keyRemappable(a))
      PlayerPrefs::SetInt(keyName(PrefsKeys::kBindKeyPrefix, a), static_cast<int32_t>(s.bindings.keys[i]));
    if (InputBindings::padRemappable(a))
      PlayerPrefs::SetInt(keyName(PrefsKeys::kBindPadPrefix, a), static_cast<int32_t>(s.bindings.pads[i]));
  }
  PrefsKeys::RunToggle.set(s.bindings.runToggle ? PrefsKeys::kFlagSet : 0);
  PrefsKeys::UiScalePercent.set(s.uiScalePercent);
  PrefsKeys::ColourSafe.set(s.colourSafe ? PrefsKeys::kFlagSet : 0);
  PrefsKeys::Captions.set(s.captions ? PrefsKeys::kFlagSet : 0);
  PrefsKeys::FlashesOff.set(s.flashesOff ? PrefsKeys::kFlagSet : 0);
}

void Apply(const Settings& s) {
  current() = s;
  // Clamps the kept copy, not the caller's. A percentage of 250 becomes 200 and reaches the canvas
  // as a factor of 2.0.
  current().uiScalePercent = std::clamp(s.uiScalePercent, kMinUiScale, kMaxUiScale);
  InputSystem::instance().setBindings(s.bindings);
  Canvas::setUserScale(static_cast<float>(current().uiScalePercent) / 100.0f);
}

void ApplyStored() { Apply(Stored()); }

const Settings& Current() { return current(); }

Color ChaseBarColour(float nearness) {
  float t = std::isfinite(nearness) ? mathf::clamp01(nearness) : 1.0f;
  if (!current().colourSafe) return Color(t, 1 - t, 0, 1);  // green far, red near
  // Sky blue far, vermilion near: apart for every kind of colour vision,
  // and the near end is also the darker one.
  const Color far(0.34f, 0.71f, 0.91f, 1), near(0.84f, 0.37f, 0.0f, 1);
  // A straight mix of the two ends: halfway gives 0.59, 0.54, 0.455.
  return Color(far.r + (near.r - far.r) * t, far.g + (near.g - far.g) * t, far.b + (near.b - far.b) * t, 1);
}

void StyleHighlight(Outline* outline) {
  if (!outline) return;
  // A default-built outline serves as the baseline. Widths are worked out from it and not from the
  // outline passed in, so styling the same one twice does not widen it twice, and leaving the
  // colour-safe palette restores the normal look.
  static const Outline plain;
  if (current().colourSafe) {
    outline->outlineColor = Color::white();
    outline->outlineWidth = plain.outlineWidth * 1.5f;
  } else {
    outline->outlineColor = plain.outlineColor;
    outline->outlineWidth = plain.outlineWidth;
  }
}

std::string_view CaptionFor(std::string_view clip) {
  // "audio/effects/angry.ogg" and the bank's "angry" are the same sound.
  if (size_t slash = clip.find_last_of('/'); slash != std::string_view::npos) clip.remove_prefix(slash + 1);
  // Cuts at the first dot, after the folders are gone, so a dot in a folder name does no harm.
  if (size_t dot = clip.find('.'); dot != std::string_view::npos) clip = clip.substr(0, dot);
  // The size is spelt out, so adding a sound means raising 18 as well.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kCaptions = {{
      {"chase", texts::kCaptionChase},
      {"angry", texts::kCaptionAngry},
      {"grunt", texts::kCaptionGrunt},
      {"giggle", texts::kCaptionGiggle},
      {"keys", texts::kCaptionKeys},
      {"squeak", texts::kCaptionSqueak},
      {"whoosh", texts::kCaptionWhoosh},
      {"pick", texts::kCaptionPick},
      {"thud", texts::kCaptionThud},
      {"crash", texts::kCaptionCrash},
      {"boing", texts::kCaptionBoing},
      {"pop", texts::kCaptionPop},
      {"chest", texts::kCaptionChest},
      {"rats", texts::kCaptionRats},
      {"scratch", texts::kCaptionScratch},
      {"splash", texts::kCaptionSplash},
      {"buzz", texts::kCaptionBuzz},
      {"click", texts::kCaptionClick},
  }};
  // The match is exact and case-sensitive.
  for (const auto& [name, caption] : kCaptions)
    if (clip == name) return caption;
  return {};
}

}  // namespace game::Accessibility
