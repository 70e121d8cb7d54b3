/*
 * Enters the hub, the tip line, the message line and the captions in the engine's registry with
 * their fields and handlers, and calls the progress and looks registrations on the way. The checks
 * beside it refuse bad scene values with a sentence. checkObjectiveSentences is shared with
 * checkLevels, which runs it on the objectives of each level.
 */
#include "game/core/Registration.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/ui/text.h"
#include "game/core/Captions.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/LooksRegistration.h"
#include "game/core/ProgressRegistration.h"
#include "game/core/ShowTextSequentially.h"
#include "game/core/TextManager.h"

namespace game {

// A sentence outside the game's table could never be completed: no reporter
// compares against it, so the level would hang on it for good.
std::string checkObjectiveSentences(const std::vector<std::string>& sentences, std::string* at) {
  // Stops at the first unknown sentence: with entries 1 and 3 unknown only "/1" is reported. An
  // empty list passes here, which is why checkLevels tests for that case itself.
  for (size_t i = 0; i < sentences.size(); ++i)
    if (!texts::isObjectiveSentence(sentences[i])) {
      *at = "/" + std::to_string(i);
      return "\"" + sentences[i] +
             "\" is not one of the game's objective sentences, so nothing could complete it";
    }
  return "";
}

namespace {
// 0 is allowed, and the finite test keeps out infinity, which would pass the comparison alone.
std::string checkSeconds(const float& value, std::string*) {
  return std::isfinite(value) && value >= 0 ? "" : "seconds are 0 or more";
}
// Unlike checkSeconds this refuses 0 as well.
std::string checkLineHeight(const float& value, std::string*) {
  return std::isfinite(value) && value > 0 ? "" : "a line is more than 0 reference pixels high";
}
}  // namespace

void registerCoreComponents() {
  // The quoted names are separate from the C++ ones: renaming a member leaves its registered name
  // alone, while changing the string changes what it is registered under.
  engine::registry()
      .add<GameManager>("GameManager")
      .field("LoadingPanel", &GameManager::LoadingPanel)
      .field("FailPanel", &GameManager::FailPanel)
      .field("PausePanel", &GameManager::PausePanel)
      .field("GamePlayButtons", &GameManager::GamePlayButtons)
      .field("levelCompletePanel", &GameManager::levelCompletePanel)
      .field("confetti", &GameManager::confetti)
      .field("HeadPhone", &GameManager::HeadPhone)
      .field("HeadPhoneOPenBtn", &GameManager::HeadPhoneOPenBtn)
      .field("HeadPhoneUI", &GameManager::HeadPhoneUI)
      .field("nonClickableImage", &GameManager::nonClickableImage)
      .field("popupPanel", &GameManager::popupPanel)
      .field("popupText", &GameManager::popupText)
      .field("messageText", &GameManager::messageText)
      .field("pickThrowManager", &GameManager::pickThrowManager)
      .field("headphoneUiAnimator", &GameManager::headphoneUiAnimator)
      .field("audioSource", &GameManager::audioSource)
      .field("audioClips", &GameManager::audioClips)
      .field("currentAudioIndex", &GameManager::currentAudioIndex)
      .field("chests", &GameManager::chests)
      .field("arcCurve", &GameManager::arcCurve)
      .field("arcHeight", &GameManager::arcHeight)
      .handler("onclickRestart", &GameManager::onclickRestart)
      .handler("onClickHome", &GameManager::onClickHome)
      .handler("onclickPause", &GameManager::onclickPause)
      .handler("ShowMessage", &GameManager::ShowMessage)
      .handler("ShowPopUp", &GameManager::ShowPopUp)
      .handler("OpenChest", &GameManager::OpenChest)
      .handler("HeadPhonePutOn", &GameManager::HeadPhonePutOn)
      .handler("HeadPhonePutOff", &GameManager::HeadPhonePutOff)
      .handler("headphoneUIClose", &GameManager::headphoneUIClose)
      .handler("onClickMusicChange", &GameManager::onClickMusicChange)
      .handler("TabOpen", &GameManager::TabOpen)
      .handler("TabClose", &GameManager::TabClose)
      .checkedAfterLoad(checkChestList);
  // Both helpers are called from here, so one call to registerCoreComponents covers their types
  // too.
  registerProgressComponents();
  registerLooksComponents();

  // delayBetweenTexts has no check at this point; ShowTextSequentially::delay() replaces a
  // negative or non-finite value with 0 during play and logs a warning.
  engine::registry()
      .add<ShowTextSequentially>("ShowTextSequentially")
      .field("textDisplay", &ShowTextSequentially::textDisplay)
      .field("delayBetweenTexts", &ShowTextSequentially::delayBetweenTexts)
      .field("messages", &ShowTextSequentially::messages)
      .handler("ShowTip", &ShowTextSequentially::ShowTip);
  // No field is registered, because the delay is the constant kHideDelay.
  engine::registry().add<TextManager>("TextManager").handler("delayHide", &TextManager::delayHide);
  engine::registry()
      .add<Captions>("Captions")
      .field("captionText", &Captions::captionText)
      .field("backdrop", &Captions::backdrop)
      .field("lineHeight", &Captions::lineHeight)
      .checkedBy<float>(checkLineHeight)
      .field("holdSeconds", &Captions::holdSeconds)
      .checkedBy<float>(checkSeconds)
      .field("fadeSeconds", &Captions::fadeSeconds)
      .checkedBy<float>(checkSeconds);
}

}  // namespace game
