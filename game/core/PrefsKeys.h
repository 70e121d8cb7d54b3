#pragma once
// Every key the game keeps in the settings store, defined once.
//
// Each fixed key carries its literal, its value type and the default every
// reader passes. Write sites use the same objects, so a literal is never
// spelled twice. A flag is an integer: kFlagSet means set, 0 or absent
// means not set.
//
// Keys marked "presence" are tested with exists() first; their default is
// what a plain read returns.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/math.h"

namespace game::PrefsKeys {

struct IntKey {
  std::string_view name;
  int32_t defaultValue = 0;

  int32_t get() const;            // stored value, or defaultValue
  void set(int32_t value) const;  // visible at once; durable at the next flush
  bool exists() const;
};

struct FloatKey {
  std::string_view name;
  float defaultValue = 0.0f;

  float get() const;
  void set(float value) const;
  bool exists() const;
};

inline constexpr int32_t kFlagSet = 1;

// Progress and inventory.
inline constexpr IntKey TotalKeys{"TotalKeys", 0};        // keys owned, never below 0
inline constexpr IntKey CurrentLevel{"CurrentLevel", 0};  // 0-based index into the level list
inline constexpr IntKey CurrentObjective{"CurrentObjective",
                                         0};                // 0-based; == objective count between levels
inline constexpr IntKey GameCompleted{"GameCompleted", 0};  // flag

// Rewards.
inline constexpr IntKey HeadPhone{"HeadPhone", 0};                // flag: headphones owned
inline constexpr IntKey HeadPhoneMission{"HeadPhoneMission", 0};  // presence: headphones put on once
inline constexpr IntKey Tab{"Tab", 0};                            // flag: tablet owned

// Choices made in the menus and the in-game look panel.
inline constexpr IntKey SelectedBabyIndex{"SelectedBabyIndex", 0};
inline constexpr IntKey SelectedGrandPaIndex{"SelectedGrandPaIndex", 0};
inline constexpr IntKey SelectedToolIndex{"SelectedToolIndex", 0};  // written only; nothing reads it
inline constexpr IntKey GrannyTextureIndex{"GrannyTextureIndex", 0};
inline constexpr IntKey GameMode{"GameMode", 0};  // written only; nothing reads it

// Settings. Both are presence-first: the panels write a first-open value
// when the key is absent, then read it back.
inline constexpr FloatKey SoundVolume{"SoundVolume", 0.0f};  // master volume 0..1
inline constexpr FloatKey Sensitivity{"Sensitivity", 1.0f};  // camera turn sensitivity

inline constexpr float kSoundVolumeFirstOpen = 1.0f;          // settings and pause panel alike
inline constexpr float kSensitivityFirstOpenSettings = 4.5f;  // settings panel
inline constexpr float kSensitivityFirstOpenPause = 4.0f;     // pause panel (also applied to the camera)

// The stored settings as a scene should start with them: the panels only
// write them, so without this a saved volume or look speed would wait for a
// slider to move. Empty when the key is absent or holds a value no slider
// could have written (a hand-edited file); that case also writes a log line.
std::optional<float> StoredSoundVolume();  // 0..1
std::optional<float> StoredSensitivity();  // degrees per unit of look input, (0, kMaxSensitivity]
inline constexpr float kMaxSensitivity = 100.0f;

// Accessibility, from the settings panel's accessibility page: written as
// the page changes them, flushed when it closes, read and applied when each
// scene starts (game/core/Accessibility.h). A value out of range is skipped
// with a log line and the default stays.
inline constexpr IntKey RunToggle{"RunToggle", 0};  // flag: a Run press starts running, the next stops
inline constexpr IntKey UiScalePercent{"UiScalePercent", 100};  // 75..200, every canvas
inline constexpr IntKey ColourSafe{"ColourSafe", 0};  // flag: the colour-safe chase bar and outlines
inline constexpr IntKey Captions{"Captions", 0};      // flag: a caption line for each sound
inline constexpr IntKey FlashesOff{"FlashesOff", 0};  // flag: no full-screen hit flash

// Bindings family: kBindKeyPrefix + an action's name (engine::actionName:
// "BindKey_Pick") holds the key's number in engine::KeyCode order;
// kBindPadPrefix + the name ("BindPad_Pick") the button's number in
// engine::GamepadButton order. Absent: the default binding. A number that is
// no key, a key no action may take (Escape, the back quote), a key that two
// stored actions claim, or a name that is no action with such a binding
// (BindKey_Pause: Escape always pauses) is skipped with a log line.
inline constexpr std::string_view kBindKeyPrefix = "BindKey_";
inline constexpr std::string_view kBindPadPrefix = "BindPad_";

// Drawing quality, read when the window opens. A stored value that is not
// one of the listed ones gives the default, with a log line.
inline constexpr IntKey RenderMsaaSamples{"RenderMsaaSamples", 0};         // 0, 2 or 4
inline constexpr IntKey RenderShadowMapSize{"RenderShadowMapSize", 1024};  // 512, 1024, 2048 or 4096

struct RenderQuality {
  int msaaSamples = RenderMsaaSamples.defaultValue;
  int shadowMapSize = RenderShadowMapSize.defaultValue;
};
RenderQuality StoredRenderQuality();

// Chest family: "Chest_" + the chest's world position at scene start. The
// default is 0 (closed); kFlagSet hides the chest for good.
inline constexpr std::string_view kChestPrefix = "Chest_";
inline constexpr int32_t kChestDefault = 0;

// "Chest_(1.50, 0.00, -3.25)": each coordinate with exactly two decimals, a
// point as separator and a leading minus for negatives, whatever the process
// locale. Rounding is half away from zero on the float's exact value. A value
// that rounds to zero prints "0.00", never "-0.00", so a chest at -0.001 and
// one at 0.001 share a key. Moving a chest by 0.01 gives it a new key.
std::string ChestKey(engine::Vec3 worldPos);

// One coordinate as ChestKey writes it ("-3.25"); NaN and infinities print
// as "NaN", "Infinity" and "-Infinity".
std::string FormatFixed2(float value);

}  // namespace game::PrefsKeys
