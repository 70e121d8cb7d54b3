#pragma once
// The main menu: its panels, its buttons and the one live instance. A second
// main menu in the scene removes itself at the end of the frame and leaves
// the registered one alone.

#include "engine/core/component.h"

namespace game {

class MainMenu : public engine::Behaviour {
 public:
  // Empty once the registered menu's object is gone (a scene change), so the
  // next load registers its own.
  static inline engine::Ref<MainMenu> instance;

  engine::Ref<engine::GameObject> mainMenuPanel;
  engine::Ref<engine::GameObject> SettingPanel;
  engine::Ref<engine::GameObject> ExitPanel;
  engine::Ref<engine::GameObject> ModesPanel;
  engine::Ref<engine::GameObject> LoadingPanel;
  // The page buttons, whose label says so when this build has no address.
  engine::Ref<engine::GameObject> RateButton;
  engine::Ref<engine::GameObject> PrivacyButton;
  engine::Ref<engine::GameObject> MoreGamesButton;
  engine::Ref<engine::GameObject> OtherGameButton;

  void Start() override;
  void OnDestroy() override;

  void onClickSettingBtn();
  void onClickPlay();
  void onClickExit();
  void RateUS();
  void PrivacyPolicy();
  void MoreGames();
  void QuillonGame();
};

}  // namespace game
