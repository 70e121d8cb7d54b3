#pragma once
// The game scene's hub: its shared panels and widgets, and the operations
// behind the scene's general buttons (pause, restart, home, music, the
// headphones, the tablet) and chest opening.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"

namespace engine {
class Text;
}

namespace game {

class ChestManager;

class GameManager : public engine::Behaviour {
 public:
  static inline engine::Ref<GameManager> instance;
  engine::Ref<engine::GameObject> LoadingPanel;
  engine::Ref<engine::GameObject> FailPanel;
  engine::Ref<engine::GameObject> PausePanel;
  engine::Ref<engine::GameObject> GamePlayButtons;
  engine::Ref<engine::GameObject> levelCompletePanel;
  engine::Ref<engine::GameObject> confetti;
  engine::Ref<engine::GameObject> HeadPhone;
  engine::Ref<engine::GameObject> HeadPhoneOPenBtn;
  engine::Ref<engine::GameObject> HeadPhoneUI;
  engine::Ref<engine::GameObject> nonClickableImage;
  engine::Ref<engine::GameObject> popupPanel;
  engine::Ref<engine::Text> popupText;
  engine::Ref<engine::Text> messageText;
  engine::Ref<engine::Behaviour> pickThrowManager;  // the PickAndThrow controller
  engine::Ref<engine::Animator> headphoneUiAnimator;
  engine::Ref<engine::AudioSource> audioSource;
  std::vector<engine::ClipHandle> audioClips;
  int currentAudioIndex = 0;
  std::vector<engine::Ref<engine::GameObject>> chests;
  engine::AnimationCurve arcCurve;
  float arcHeight = 0.5f;  // metres

  void Awake() override;
  // The pause key: pauses as onclickPause does, or resumes through the pause
  // panel. A lost window focus pauses too, and never resumes.
  void Update() override;

  void onclickRestart();
  void onClickHome();
  void onclickPause();
  void ShowMessage(std::string text);
  void ShowPopUp(std::string text);
  void OpenChest();
  void HeadPhonePutOn();
  void HeadPhonePutOff();
  void headphoneUIClose();
  void onClickMusicChange();
  void TabOpen();
  void TabClose();

 private:
  void ResumeFromPause();
  bool pauseCovered() const;
  void pauseForLostFocus();
  uint32_t focusLossesSeen_ = 0;
  engine::Routine LoadMainMenu();
  engine::Routine ShowRewardDelayed(engine::Ref<ChestManager> chest);
  engine::Routine headPhoneSmoothTransform(engine::Ref<engine::GameObject> item,
                                           engine::Ref<engine::Transform> hold);
  engine::Transform* headphoneHoldPoint() const;
  ChestManager* currentChest() const;
  ChestManager* aimedChest() const;
};

}  // namespace game
