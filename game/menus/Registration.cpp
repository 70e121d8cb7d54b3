/*
 * Tells the engine's registry which menu components exist, and under which names their fields and
 * button handlers can be reached. Each component gets one builder chain that pairs a string with a
 * member pointer, so a renamed member needs its chain changed too, while its string can stay. The
 * small check functions at the top are hooked into those chains: some test a single value, others
 * compare whole lists after loading. They share one convention, in which an empty string means
 * accepted and other text is the complaint.
 */
#include "game/menus/Registration.h"

#include <string>

#include "engine/core/registry.h"
#include "engine/render/textures.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "game/menus/AccessibilityPanel.h"
#include "game/menus/ExitPanel.h"
#include "game/menus/GrandPaSelection.h"
#include "game/menus/GrannyPanSelection.h"
#include "game/menus/LoadSplash.h"
#include "game/menus/MainMenu.h"
#include "game/menus/ModeSelection.h"
#include "game/menus/PausePanel.h"
#include "game/menus/PlayerSelection.h"
#include "game/menus/ReviewsRegistration.h"
#include "game/menus/SceneLoader.h"
#include "game/menus/SceneLoader_2.h"
#include "game/menus/SettingsController.h"

namespace game {
namespace {
// Refuses zero and negative durations as well as 1e6 and above. NaN is refused too, since both
// comparisons with it are false. A value of 0 is reported as 0.000000, because std::to_string
// prints six decimals.
std::string checkFillDuration(const float& seconds, std::string*) {
  if (seconds > 0 && seconds < 1e6f) return "";
  return "fillDuration must be a positive number of seconds, found " + std::to_string(seconds);
}

// Both loaders have the same timed-load members but are separate types, so a template registers
// them for either one. It returns the builder so that the caller can add fields of its own.
template <class L>
engine::TypeBuilder<L>& timedLoadFields(engine::TypeBuilder<L>& b) {
  // The checker follows fillDuration directly because it belongs to that field; a field put
  // between the two would come between the check and its value. The template keyword is required
  // since b's type depends on L.
  return b.field("image", &L::image)
      .field("progressText", &L::progressText)
      .field("fillDuration", &L::fillDuration)
      .template checkedBy<float>(checkFillDuration)
      .handler("LoadScene", &L::LoadScene);
}
// One camera pose per baby, in the same order: a pose without its baby, or a
// baby without its pose, is a fault of the scene.
std::string checkPoses(const PlayerSelection& p, const std::vector<engine::GameObject*>&, std::string* at) {
  // Two empty lists pass as well, as only the sizes are compared; whether each entry is set is not
  // looked at here.
  if (p.Cats.size() == p.cameraPositions.size()) return "";
  *at = "/cameraPositions";
  // With 4 babies and 3 poses, at names /cameraPositions and the text ends in "found 3", so the
  // report points at the list to correct.
  return "one camera pose for each of the " + std::to_string(p.Cats.size()) + " babies in Cats, found " +
         std::to_string(p.cameraPositions.size());
}
// One close-up pose and one arrow heading per GrandPa.
std::string checkGrandPaLists(const GrandPaSelection& g, const std::vector<engine::GameObject*>&,
                              std::string* at) {
  // The number of GrandPas is the reference for both lists below, and it goes into either message.
  const std::string n = std::to_string(g.GrandPas.size());
  // The first mismatch returns at once, so when both lists are wrong only the poses are reported,
  // and the headings show up after the poses are put right.
  if (g.GrandPaCameraPositions.size() != g.GrandPas.size()) {
    *at = "/GrandPaCameraPositions";
    return "one close-up pose for each of the " + n + " GrandPas, found " +
           std::to_string(g.GrandPaCameraPositions.size());
  }
  if (g.grandPaRotationsY.size() != g.GrandPas.size()) {
    *at = "/grandPaRotationsY";
    return "one arrow heading for each of the " + n + " GrandPas, found " +
           std::to_string(g.grandPaRotationsY.size());
  }
  return "";
}

// Shared by the camera and arrow speeds of the GrandPa panel. It accepts values above 0 and below
// 1e6; NaN fails both comparisons and is refused.
std::string checkSpeed(const float& perSecond, std::string*) {
  if (perSecond > 0 && perSecond < 1e6f) return "";
  return "a speed in progress per second is above 0, found " + std::to_string(perSecond);
}
}  // namespace

void registerMenusComponents() {
  // TPController is held as a plain Behaviour, so its C++ type does not say which component
  // belongs there; expects names it. PausePanel later sets that component's "sensitivity" field by
  // name.
  engine::registry()
      .add<PausePanel>("PausePanel")
      .field("soundSlider", &PausePanel::soundSlider)
      .field("sensitivitySlider", &PausePanel::sensitivitySlider)
      .field("TPController", &PausePanel::TPController)
      .expects("TouchOrbitCamera")
      .handler("SetVolume", &PausePanel::SetVolume)
      .handler("SetSensitivity", &PausePanel::SetSensitivity)
      .handler("Resume", &PausePanel::Resume);

  // The builder needs a variable of its own because timedLoadFields takes it by non-const
  // reference, which cannot bind to a temporary.
  auto splashLoader = engine::registry().add<SceneLoader>("SceneLoader");
  // versionText is added outside the helper since only this loader registers it.
  timedLoadFields(splashLoader).field("versionText", &SceneLoader::versionText);
  auto menuLoader = engine::registry().add<SceneLoader_2>("SceneLoader_2");
  timedLoadFields(menuLoader);

  engine::registry().add<LoadSplash>("LoadSplash").field("sceneLoader", &LoadSplash::sceneLoader);

  // The static instance is not registered: Start fills it at run time. LoadingPanel is registered
  // although no handler in MainMenu.cpp touches it.
  engine::registry()
      .add<MainMenu>("MainMenu")
      .field("mainMenuPanel", &MainMenu::mainMenuPanel)
      .field("SettingPanel", &MainMenu::SettingPanel)
      .field("ExitPanel", &MainMenu::ExitPanel)
      .field("ModesPanel", &MainMenu::ModesPanel)
      .field("LoadingPanel", &MainMenu::LoadingPanel)
      .field("RateButton", &MainMenu::RateButton)
      .field("PrivacyButton", &MainMenu::PrivacyButton)
      .field("MoreGamesButton", &MainMenu::MoreGamesButton)
      .field("OtherGameButton", &MainMenu::OtherGameButton)
      .handler("onClickSettingBtn", &MainMenu::onClickSettingBtn)
      .handler("onClickPlay", &MainMenu::onClickPlay)
      .handler("onClickExit", &MainMenu::onClickExit)
      .handler("RateUS", &MainMenu::RateUS)
      .handler("PrivacyPolicy", &MainMenu::PrivacyPolicy)
      .handler("MoreGames", &MainMenu::MoreGames)
      .handler("QuillonGame", &MainMenu::QuillonGame);

  engine::registry()
      .add<ExitPanel>("ExitPanel")
      .handler("Quit", &ExitPanel::Quit)
      .handler("onClickNo", &ExitPanel::onClickNo);

  // Has the same slider and setter names as PausePanel, but no camera field, and it closes through
  // Settingback instead of Resume.
  engine::registry()
      .add<SettingsController>("SettingsController")
      .field("soundSlider", &SettingsController::soundSlider)
      .field("sensitivitySlider", &SettingsController::sensitivitySlider)
      .handler("SetVolume", &SettingsController::SetVolume)
      .handler("SetSensitivity", &SettingsController::SetSensitivity)
      .handler("Settingback", &SettingsController::Settingback);
  // No checker is attached to this type, so pages, tabs and the label lists are not compared with
  // each other by this chain.
  engine::registry()
      .add<AccessibilityPanel>("AccessibilityPanel")
      .field("pages", &AccessibilityPanel::pages)
      .field("tabs", &AccessibilityPanel::tabs)
      .field("tabColour", &AccessibilityPanel::tabColour)
      .field("shownTabColour", &AccessibilityPanel::shownTabColour)
      .field("keyLabels", &AccessibilityPanel::keyLabels)
      .field("padLabels", &AccessibilityPanel::padLabels)
      .field("runModeLabel", &AccessibilityPanel::runModeLabel)
      .field("uiScaleLabel", &AccessibilityPanel::uiScaleLabel)
      .field("colourSafeLabel", &AccessibilityPanel::colourSafeLabel)
      .field("captionsLabel", &AccessibilityPanel::captionsLabel)
      .field("flashesLabel", &AccessibilityPanel::flashesLabel)
      .field("message", &AccessibilityPanel::message)
      .handler("ShowPage", &AccessibilityPanel::ShowPage)
      .handler("BindKey", &AccessibilityPanel::BindKey)
      .handler("BindPad", &AccessibilityPanel::BindPad)
      .handler("ResetControls", &AccessibilityPanel::ResetControls)
      .handler("ToggleRunMode", &AccessibilityPanel::ToggleRunMode)
      .handler("UiScaleDown", &AccessibilityPanel::UiScaleDown)
      .handler("UiScaleUp", &AccessibilityPanel::UiScaleUp)
      .handler("ToggleColourSafe", &AccessibilityPanel::ToggleColourSafe)
      .handler("ToggleCaptions", &AccessibilityPanel::ToggleCaptions)
      .handler("ToggleFlashes", &AccessibilityPanel::ToggleFlashes)
      .handler("Back", &AccessibilityPanel::Back);

  // onClickMode can be bound by itself, but it only changes panels; a button that should store a
  // mode has to call SetMode with its number.
  engine::registry()
      .add<ModeSelection>("ModeSelection")
      .field("PlayerSelection", &ModeSelection::PlayerSelection)
      .handler("SetMode", &ModeSelection::SetMode)
      .handler("onClickMode", &ModeSelection::onClickMode)
      .handler("back", &ModeSelection::back);

  // currentCatIndex is left out, so a newly made panel starts from its default, baby 0. checkPoses
  // runs after the load because it needs both lists filled.
  engine::registry()
      .add<PlayerSelection>("PlayerSelection")
      .field("PanSelection", &PlayerSelection::PanSelection)
      .field("ModeSelection", &PlayerSelection::ModeSelection)
      .field("Cats", &PlayerSelection::Cats)
      .field("mainCamera", &PlayerSelection::mainCamera)
      .field("cameraPositions", &PlayerSelection::cameraPositions)
      .field("audioSource", &PlayerSelection::audioSource)
      .field("meow", &PlayerSelection::meow)
      .checkedAfterLoad(checkPoses)
      .handler("OnClickNext", &PlayerSelection::OnClickNext)
      .handler("OnClickPrevious", &PlayerSelection::OnClickPrevious)
      .handler("OnClickSelect", &PlayerSelection::OnClickSelect)
      .handler("back", &PlayerSelection::back);

  // checkSpeed appears twice, each time directly behind the speed it guards; keep each pair
  // together when adding fields.
  engine::registry()
      .add<GrandPaSelection>("GrandPaSelection")
      .field("playerSelection", &GrandPaSelection::playerSelection)
      .field("GrandPas", &GrandPaSelection::GrandPas)
      .field("GrandPaCameraPositions", &GrandPaSelection::GrandPaCameraPositions)
      .field("mainCamera", &GrandPaSelection::mainCamera)
      .field("cameraOriginalPose", &GrandPaSelection::cameraOriginalPose)
      .field("cameraMoveSpeed", &GrandPaSelection::cameraMoveSpeed)
      .checkedBy<float>(checkSpeed)
      .field("selectButton", &GrandPaSelection::selectButton)
      .field("playButton", &GrandPaSelection::playButton)
      .field("arrowIndicator", &GrandPaSelection::arrowIndicator)
      .field("rotationSpeed", &GrandPaSelection::rotationSpeed)
      .checkedBy<float>(checkSpeed)
      .field("grandPaRotationsY", &GrandPaSelection::grandPaRotationsY)
      .field("sceneLoader", &GrandPaSelection::sceneLoader)
      .field("toolsPanel", &GrandPaSelection::toolsPanel)
      .checkedAfterLoad(checkGrandPaLists)
      .handler("NextGrandPa", &GrandPaSelection::NextGrandPa)
      .handler("PreviousGrandPa", &GrandPaSelection::PreviousGrandPa)
      .handler("OnClickSelect", &GrandPaSelection::OnClickSelect)
      .handler("onClickPlay", &GrandPaSelection::onClickPlay)
      .handler("back", &GrandPaSelection::back)
      .handler("UpdateUIButtons", &GrandPaSelection::UpdateUIButtons)
      .handler("onClickTools", &GrandPaSelection::onClickTools);

  // The texture names are checked as one whole list, hence the vector type given to checkedBy. The
  // chosen tool and the texture step are not registered, so they start from their defaults in the
  // class.
  engine::registry()
      .add<GrannyPanSelection>("GrannyPanSelection")
      .field("Granny", &GrannyPanSelection::Granny)
      .field("playerSelection", &GrannyPanSelection::playerSelection)
      .field("LoadingPanel", &GrannyPanSelection::LoadingPanel)
      .field("Tools", &GrannyPanSelection::Tools)
      .field("toolButtons", &GrannyPanSelection::toolButtons)
      .field("toolSelectionIndicators", &GrannyPanSelection::toolSelectionIndicators)
      .field("SelectButton", &GrannyPanSelection::SelectButton)
      .field("tooltext", &GrannyPanSelection::tooltext)
      .field("grannyTextures", &GrannyPanSelection::grannyTextures)
      .checkedBy<std::vector<std::string>>(engine::checkTextureNames)
      .field("grannyRenderer", &GrannyPanSelection::grannyRenderer)
      .field("leftButton", &GrannyPanSelection::leftButton)
      .field("rightButton", &GrannyPanSelection::rightButton)
      .field("mainCamera", &GrannyPanSelection::mainCamera)
      .field("cameraPose", &GrannyPanSelection::cameraPose)
      .checkedAfterLoad(checkToolLists)
      .handler("OnClickToolButton", &GrannyPanSelection::OnClickToolButton)
      .handler("Select", &GrannyPanSelection::Select)
      .handler("back", &GrannyPanSelection::back)
      .handler("ChangeTextureLeft", &GrannyPanSelection::ChangeTextureLeft)
      .handler("ChangeTextureRight", &GrannyPanSelection::ChangeTextureRight);

  // The review components have a registration function of their own; calling it here lets one call
  // to registerMenusComponents cover them too.
  registerReviewsComponents();
}

}  // namespace game
