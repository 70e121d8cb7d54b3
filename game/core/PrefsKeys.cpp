/*
 * Reads and writes typed settings through PlayerPrefs and filters stored values before a scene or
 * the renderer uses them. Range checks give an empty result so that the caller keeps its own
 * value, while choice checks fall back to the key's default. The rest builds chest keys from
 * positions, with number formatting that does not depend on the locale.
 */
#include "game/core/PrefsKeys.h"

#include <charconv>
#include <cmath>
#include <initializer_list>

#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"

namespace game::PrefsKeys {

using engine::PlayerPrefs;

int32_t IntKey::get() const { return PlayerPrefs::GetInt(name, defaultValue); }
void IntKey::set(int32_t value) const { PlayerPrefs::SetInt(name, value); }
bool IntKey::exists() const { return PlayerPrefs::HasKey(name); }

float FloatKey::get() const { return PlayerPrefs::GetFloat(name, defaultValue); }
void FloatKey::set(float value) const { PlayerPrefs::SetFloat(name, value); }
bool FloatKey::exists() const { return PlayerPrefs::HasKey(name); }

namespace {
// Existence is tested first because get() cannot tell an absent key from a stored default: an
// absent SoundVolume would read as 0 and pass as silence. openBelow excludes the lower bound, so
// volume 0 is accepted but sensitivity 0 is not.
std::optional<float> storedInRange(const FloatKey& key, float lo, float hi, bool openBelow) {
  if (!key.exists()) return std::nullopt;
  float v = key.get();
  bool ok = std::isfinite(v) && v <= hi && (openBelow ? v > lo : v >= lo);
  if (!ok) {
    engine::Log::info("settings: ignoring stored " + std::string(key.name) + " = " + std::to_string(v) +
                      " (out of range); the scene keeps its own value");
    return std::nullopt;
  }
  return v;
}
}  // namespace

std::optional<float> StoredSoundVolume() { return storedInRange(SoundVolume, 0.0f, 1.0f, false); }
std::optional<float> StoredSensitivity() { return storedInRange(Sensitivity, 0.0f, kMaxSensitivity, true); }

namespace {
// An absent key reads as its default, which is in both lists used below, so it passes without a
// log line.
int32_t storedChoice(const IntKey& key, std::initializer_list<int32_t> allowed) {
  const int32_t v = key.get();
  for (int32_t a : allowed)
    if (v == a) return v;
  std::string list;
  for (int32_t a : allowed) list += (list.empty() ? "" : ", ") + std::to_string(a);
  engine::Log::info("settings: ignoring stored " + std::string(key.name) + " = " + std::to_string(v) +
                    " (expected one of " + list + "); using " + std::to_string(key.defaultValue));
  return key.defaultValue;
}
}  // namespace

RenderQuality StoredRenderQuality() {
  RenderQuality q;
  q.msaaSamples = storedChoice(RenderMsaaSamples, {0, 2, 4});
  q.shadowMapSize = storedChoice(RenderShadowMapSize, {512, 1024, 2048, 4096});
  return q;
}

std::string FormatFixed2(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";

  // A float has 24 significant bits and 100 needs 7, so the product is exact
  // in a double: the rounding below sees the float's true value. std::round
  // goes half away from zero. Formatting only integers keeps std::to_chars
  // free of any rounding (and of the locale).
  double hundredths = std::round(static_cast<double>(value) * 100.0);
  bool negative = hundredths < 0;  // -0.0 is not < 0: no "-0.00"
  double magnitude = std::fabs(hundredths);

  // The largest float times 100 has 41 digits, so 64 characters are enough.
  char digits[64];
  auto [end, ec] = std::to_chars(digits, digits + sizeof digits, magnitude, std::chars_format::fixed, 0);
  if (ec != std::errc()) return "0.00";  // cannot happen for a finite float; never a crash
  std::string s(digits, end);
  // Guarantees one digit before the point: 0.05 becomes "5", then "005", then "0.05". The minus
  // goes in last so that it is not counted as a digit.
  if (s.size() < 3) s.insert(0, 3 - s.size(), '0');
  s.insert(s.size() - 2, 1, '.');
  if (negative) s.insert(0, 1, '-');
  return s;
}

// The text is the chest's identity in the store: a change to the format or rounding would leave
// keys already stored unmatched.
std::string ChestKey(engine::Vec3 worldPos) {
  std::string key(kChestPrefix);
  key += '(';
  key += FormatFixed2(worldPos.x);
  key += ", ";
  key += FormatFixed2(worldPos.y);
  key += ", ";
  key += FormatFixed2(worldPos.z);
  key += ')';
  return key;
}

}  // namespace game::PrefsKeys
