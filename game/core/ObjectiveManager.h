#pragma once
// The objective list's hub as far as the game scene needs it today: the
// current sentence, completing it, and the flag that links a thrown object
// hitting GrandPa to the "escape" objective. Levels and rewards build on it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace game {

class ObjectiveManager : public engine::Behaviour {
 public:
  static inline engine::Ref<ObjectiveManager> instance;
  // Set by a thrown object that hits GrandPa while the throw objective is current.
  static inline bool Obj_escapedFromGranny = false;

  std::vector<std::string> objectives;  // the current level's sentences, in order
  int currentObjective = 0;

  void Awake() override;
  std::string GetCurrentObjective() const;  // "" when past the end
  void CompleteObjective();
};

// The current objective sentence, or "" without an objective manager.
std::string currentObjectiveSentence();
// True when `sentence` (one of texts::k...) is the current objective.
bool isCurrentObjective(std::string_view sentence);
void completeCurrentObjective();

}  // namespace game
