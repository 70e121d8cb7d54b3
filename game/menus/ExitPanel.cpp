/*
 * Ends the application on Quit() and hides the panel on onClickNo().
 */
#include "game/menus/ExitPanel.h"

#include "engine/core/game_object.h"
#include "engine/platform/application.h"

namespace game {

void ExitPanel::Quit() { engine::Application::Quit(); }
void ExitPanel::onClickNo() { gameObject()->SetActive(false); }

}  // namespace game
