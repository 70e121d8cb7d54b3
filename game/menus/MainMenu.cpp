/*
 * Switches the main menu's panels on button presses and opens outside pages, while a static
 * reference holds the one registered menu. Start claims that reference or queues its own object
 * for destruction, and OnDestroy gives it up. Start also sets the volume, the accessibility
 * settings and the pointer for the menu.
 */
#include "game/menus/MainMenu.h"

#include <string>

#include "engine/audio/audio_listener.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/ui/text.h"
#include "game/core/Accessibility.h"
#include "game/core/GameTexts.h"
#include "game/core/PrefsKeys.h"
#include "game/menus/ExternalPages.h"

namespace game {
using namespace engine;

namespace {
void show(const Ref<GameObject>& panel, bool visible) {
  if (GameObject* p = panel.get()) p->SetActive(visible);
}

// A menu already queued for destruction counts as gone, so one starting in that same frame can
// still register.
bool live(const MainMenu* m) { return m && m->gameObject() && !m->gameObject()->destroyQueued(); }

// The button keeps its name and says under it why nothing opened.
void openPage(pages::Page page, const Ref<GameObject>& button) {
  std::string said = pages::open(page);
  if (said.empty()) return;
  GameObject* b = button.get();
  Text* label = b ? b->GetComponentInChildren<Text>(true) : nullptr;
  if (!label) return;
  // Only the first line is the name, so a second press replaces the earlier message instead of
  // stacking under it; with no line break, find gives npos and the whole text is kept.
  std::string name = label->text().substr(0, label->text().find('\n'));
  label->setText(name + "\n" + said);
}
}  // namespace

void MainMenu::Start() {
  if (!live(instance.get())) {
    instance = this;
  } else if (instance.get() != this) {
    Log::info("MainMenu on '" + name() + "': another main menu is live, this one goes");
    Destroy(gameObject());
  }
  // The stored volume holds in the menu too when a run starts here.
  if (auto volume = PrefsKeys::StoredSoundVolume()) AudioListener::setVolume(*volume);
  Accessibility::ApplyStored();
  // A player coming back from mouse-look gets the pointer back.
  Application::setPointerLocked(false);
  Application::setPointerVisible(true);
}

void MainMenu::OnDestroy() {
  // A surplus menu must not clear the registered one's reference when it goes.
  if (instance.get() == this) instance = nullptr;
}

void MainMenu::onClickSettingBtn() {
  Log::info(texts::kLogSettingClicked);
  show(SettingPanel, true);
}

void MainMenu::onClickPlay() {
  Log::info(texts::kLogPlayClicked);
  show(ModesPanel, true);
  show(mainMenuPanel, false);
}

void MainMenu::onClickExit() {
  Log::info(texts::kLogExitClicked);
  show(ExitPanel, true);
}

void MainMenu::RateUS() { openPage(pages::Page::Rate, RateButton); }
void MainMenu::PrivacyPolicy() { openPage(pages::Page::Privacy, PrivacyButton); }
void MainMenu::MoreGames() { openPage(pages::Page::MoreGames, MoreGamesButton); }
void MainMenu::QuillonGame() { openPage(pages::Page::OtherGame, OtherGameButton); }

}  // namespace game
