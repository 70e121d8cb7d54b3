/*
 * Restores the stored volume and look sensitivity to their sliders on opening, then lets the
 * sliders drive the setters. Each setter applies its value and writes it to the preferences;
 * hiding the panel, as Resume does, saves them through OnDisable.
 */
#include "game/menus/PausePanel.h"

#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/time.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/slider.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

void PausePanel::OnEnable() {
  // Moving the sliders before they are connected does not call the setters.
  if (Slider* s = soundSlider.get()) {
    if (PlayerPrefs::HasKey(PrefsKeys::SoundVolume.name)) s->setValue(PrefsKeys::SoundVolume.get());
  }
  // Going through the setter applies the first-open volume and also stores it, so this branch is
  // not taken again while the key exists.
  if (!PlayerPrefs::HasKey(PrefsKeys::SoundVolume.name)) SetVolume(PrefsKeys::kSoundVolumeFirstOpen);
  if (Slider* s = sensitivitySlider.get()) {
    if (PlayerPrefs::HasKey(PrefsKeys::Sensitivity.name)) s->setValue(PrefsKeys::Sensitivity.get());
  }
  if (!PlayerPrefs::HasKey(PrefsKeys::Sensitivity.name))
    SetSensitivity(PrefsKeys::kSensitivityFirstOpenPause);
  if (Slider* s = soundSlider.get()) s->addListener(this, &PausePanel::SetVolume);
  if (Slider* s = sensitivitySlider.get()) s->addListener(this, &PausePanel::SetSensitivity);
}

void PausePanel::OnDisable() { PlayerPrefs::Save(); }

void PausePanel::SetVolume(float volume) {
  AudioListener::setVolume(volume);
  PlayerPrefs::SetFloat(PrefsKeys::SoundVolume.name, volume);
}

void PausePanel::SetSensitivity(float sensitivity) {
  // The same value goes to both axes, so 2 becomes (2, 2); it is stored even when no camera is
  // linked.
  if (Behaviour* cam = TPController.get())
    if (!setFieldValue(cam, "sensitivity", Vec2(sensitivity, sensitivity)))
      Log::warning("PausePanel: TPController on '" + name() + "' has no sensitivity to set");
  PlayerPrefs::SetFloat(PrefsKeys::Sensitivity.name, sensitivity);
}

void PausePanel::Resume() {
  Time::timeScale = 1;
  gameObject()->SetActive(false);
}

}  // namespace game
