#include "game/core/ObjectiveManager.h"

#include "engine/core/trace.h"

namespace game {

void ObjectiveManager::Awake() { instance = this; }

std::string ObjectiveManager::GetCurrentObjective() const {
  if (currentObjective < 0 || currentObjective >= static_cast<int>(objectives.size())) return "";
  return objectives[static_cast<size_t>(currentObjective)];
}

void ObjectiveManager::CompleteObjective() {
  std::string done = GetCurrentObjective();
  if (done.empty()) return;
  ++currentObjective;
  engine::Trace::record("objective_completed", {{"objective", done}});
}

std::string currentObjectiveSentence() {
  ObjectiveManager* m = ObjectiveManager::instance.get();
  return m ? m->GetCurrentObjective() : "";
}

bool isCurrentObjective(std::string_view sentence) {
  return !sentence.empty() && currentObjectiveSentence() == sentence;
}

void completeCurrentObjective() {
  if (ObjectiveManager* m = ObjectiveManager::instance.get()) m->CompleteObjective();
}

}  // namespace game
