#include "game/menus/LoadSplash.h"

#include "engine/audio/audio_listener.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/core/Accessibility.h"
#include "game/core/PrefsKeys.h"
#include "game/menus/SceneLoader.h"

namespace game {
using namespace engine;

void LoadSplash::Start() {
  // Errors still print; a development run keeps everything with --debug-log.
  Log::disable();
  Time::timeScale = 1;
  // The volume chosen last run holds from the first sound on, not only once a
  // slider moves.
  if (auto volume = PrefsKeys::StoredSoundVolume()) AudioListener::setVolume(*volume);
  Accessibility::ApplyStored();
  if (SceneLoader* loader = sceneLoader.get())
    loader->LoadScene(kMainMenuIndex);
  else
    Log::error("LoadSplash on '" + name() + "': no sceneLoader set, the splash stays");
}

}  // namespace game
