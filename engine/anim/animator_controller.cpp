/*
 * Looks up states and parameters by name in the controller's lists and gives enum values their
 * text form.
 */
#include "engine/anim/animator_controller.h"

namespace engine {

// Linear search; the first of duplicate names wins. The pointer goes into `states` and dangles
// once that vector reallocates.
const AnimatorState* AnimatorController::findState(std::string_view stateName) const {
  for (const AnimatorState& s : states) {
    if (s.name == stateName) return &s;
  }
  return nullptr;
}

const AnimatorParameter* AnimatorController::findParameter(std::string_view paramName) const {
  for (const AnimatorParameter& p : parameters) {
    if (p.name == paramName) return &p;
  }
  return nullptr;
}

const char* toString(AnimatorParamType type) {
  switch (type) {
    case AnimatorParamType::Float:
      return "float";
    case AnimatorParamType::Int:
      return "int";
    case AnimatorParamType::Bool:
      return "bool";
    case AnimatorParamType::Trigger:
      return "trigger";
  }
  // Reached only by a value outside the enum, which reads as the default type.
  return "float";
}

const char* toString(ConditionMode mode) {
  switch (mode) {
    case ConditionMode::Greater:
      return "Greater";
    case ConditionMode::Less:
      return "Less";
    case ConditionMode::Equals:
      return "Equals";
    case ConditionMode::NotEquals:
      return "NotEquals";
    case ConditionMode::If:
      // If and IfNot are spelled as the value the parameter must have.
      return "true";
    case ConditionMode::IfNot:
      return "false";
  }
  return "true";
}

}  // namespace engine
