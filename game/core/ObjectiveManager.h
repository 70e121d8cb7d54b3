#pragma once
// Play as a sequence of levels, each a short list of objective sentences.
// The manager shows the current one with the level number and a progress
// bar, prepares the scene objects an objective needs (a chest, the football,
// the guide arrows), advances when a reporter says its sentence was met,
// pays the level's keys, opens the level-complete panel and moves on, and
// keeps the progress in the settings store.
//
// Reporters never hold the list: they compare their fixed sentence with
// GetCurrentObjective() (or isCurrentObjective) and call CompleteObjective.

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"

namespace engine {
class Text;
class Slider;
class Transform;
}  // namespace engine

namespace game {

// One level of the list, authored in the scene.
struct Level {
  std::vector<std::string> objectives;  // sentences of GameTexts' table, in order; at least one
  int rewardKeys = 0;                   // keys paid when the last one is met, >= 0
};

class ObjectiveManager : public engine::Behaviour {
 public:
  static inline engine::Ref<ObjectiveManager> instance;
  // Set by a thrown object that hits GrandPa while the throw objective is
  // current; GrandPa's giving up the chase consumes it.
  static inline bool Obj_escapedFromGranny = false;

  std::vector<Level> levels;
  int currentLevel = 0;         // 0-based index into levels
  int currentObjective = 0;     // 0-based index into the level's objectives; == their count once it is done
  int earnedKeys = 0;           // paid for the last finished level
  bool levelCompleted = false;  // from a level's last objective until the next level begins
  engine::Ref<engine::GameObject> objectiveBG;
  engine::Ref<engine::Text> objectiveText;
  engine::Ref<engine::Text> Objectivetext_2;  // "2/3"
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Slider> progressSlider;  // 0..1 of the level done
  engine::Ref<engine::Text> rewardText;
  engine::Ref<engine::Text> keysCount;
  engine::Ref<engine::GameObject> footBall;
  engine::Ref<engine::Transform> footBallTransform;     // where the football starts again
  engine::Ref<engine::GameObject> keyAttractor;         // carries the UIParticleBurst of flying keys
  std::vector<engine::Ref<engine::GameObject>> arrows;  // guide arrows; the set-up uses 0..3
  engine::ClipHandle successSound;
  engine::ClipHandle duckSound;  // weapons' shared sounds
  engine::ClipHandle arrowSound;

  void Awake() override;
  void Start() override;

  std::string GetCurrentObjective() const;  // "" when either index is out of range
  void CompleteObjective();
  void MarkObjectiveCompleted();
  void ShowLevelCompletePanel();
  void NextLevel();
  void DelayNextLevel();
  void ObjectiveTextToggle(bool on);

 private:
  void LoadProgress();
  void SaveProgress();
  void SetupObjective();
  void UpdateObjectiveUI();
  void finishLevel(bool payKeys);
  void showRewardLine();
  void playSuccessSound();
  engine::GameObject* arrow(size_t index) const;
  engine::GameObject* chest(size_t index) const;
  const Level* level() const;  // the current one, or null out of range

  bool nextLevelPending_ = false;  // NextLevel pressed, DelayNextLevel not yet run
};

// The current objective sentence, or "" without an objective manager.
std::string currentObjectiveSentence();
// True when `sentence` (one of texts::k...) is the current objective.
bool isCurrentObjective(std::string_view sentence);
void completeCurrentObjective();

}  // namespace game
