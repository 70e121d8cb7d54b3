/*
 * Brings two stored settings to their sliders, then lets each slider movement write straight back
 * to the store, which is saved when the component is disabled. Volume also reaches the audio
 * listener as it changes, while sensitivity is only stored here.
 */
#include "game/menus/SettingsController.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/slider.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

void SettingsController::Start() {
  // The sliders move before they are connected, so moving them calls no setter.
  if (PrefsKeys::SoundVolume.exists()) {
    if (Slider* s = soundSlider.get()) s->setValueWithoutNotify(PrefsKeys::SoundVolume.get());
  } else {
    // With nothing stored yet, the setter is called directly, so the first volume is both applied
    // and stored. The slider is not moved here and keeps its scene position.
    SetVolume(PrefsKeys::kSoundVolumeFirstOpen);
  }
  if (PrefsKeys::Sensitivity.exists()) {
    if (Slider* s = sensitivitySlider.get()) s->setValueWithoutNotify(PrefsKeys::Sensitivity.get());
  } else {
    SetSensitivity(PrefsKeys::kSensitivityFirstOpenSettings);
  }
  if (Slider* s = soundSlider.get()) s->addListener(this, &SettingsController::SetVolume);
  if (Slider* s = sensitivitySlider.get()) s->addListener(this, &SettingsController::SetSensitivity);
}

void SettingsController::OnDisable() { PlayerPrefs::Save(); }

void SettingsController::SetVolume(float volume) {
  AudioListener::setVolume(volume);
  PrefsKeys::SoundVolume.set(volume);
}

void SettingsController::SetSensitivity(float sensitivity) { PrefsKeys::Sensitivity.set(sensitivity); }

void SettingsController::Settingback() { gameObject()->SetActive(false); }

}  // namespace game
