/*
 * Stores the pressed mode number, then hides this panel and opens the next one; back returns to
 * the main menu instead.
 */
#include "game/menus/ModeSelection.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/GameTexts.h"
#include "game/core/PrefsKeys.h"
#include "game/menus/MainMenu.h"

namespace game {
using namespace engine;

void ModeSelection::SetMode(int mode) {
  PrefsKeys::GameMode.set(mode);
  PlayerPrefs::Save();
  Log::info(std::string(texts::kLogSelectedMode) + std::to_string(mode));
  onClickMode();
}

void ModeSelection::onClickMode() {
  gameObject()->SetActive(false);
  if (GameObject* p = PlayerSelection.get()) p->SetActive(true);
}

void ModeSelection::back() {
  gameObject()->SetActive(false);
  // The panel has no link to the main menu, so it goes through the registered instance, which may
  // be empty.
  MainMenu* menu = MainMenu::instance.get();
  if (GameObject* p = menu ? menu->mainMenuPanel.get() : nullptr) p->SetActive(true);
}

}  // namespace game
