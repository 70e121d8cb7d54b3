#pragma once
// The data of an animation state machine: parameters, the states of layer 0
// and the transitions between them. Plain structs, built in code or read
// from a controller file (anim_json.h). The runtime (animator_runtime.h)
// checks them again when it takes them, skipping what it cannot use.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The "from" of a transition that may leave any state.
inline constexpr std::string_view kAnyState = "Any State";

enum class AnimatorParamType { Float, Int, Bool, Trigger };

struct AnimatorParameter {
  std::string name;
  AnimatorParamType type = AnimatorParamType::Float;
  float defaultFloat = 0;    // Float
  int defaultInt = 0;        // Int
  bool defaultBool = false;  // Bool and Trigger (a trigger may start set)
};

enum class ConditionMode {
  Greater,    // Float, Int: value > threshold
  Less,       // Float, Int: value < threshold
  Equals,     // Int only
  NotEquals,  // Int only
  If,         // Bool is true, or Trigger is set
  IfNot,      // Bool is false
};

struct AnimatorCondition {
  std::string parameter;
  ConditionMode mode = ConditionMode::If;
  float threshold = 0;   // Float comparisons
  int intThreshold = 0;  // Int comparisons
};

struct AnimatorState {
  std::string name;
  std::string clip;          // clip name, looked up through the override table; "" plays nothing for 1 s
  float speed = 1;           // multiplier of the clip's rate; negative plays it backwards
  std::optional<bool> loop;  // unset: as the clip says
};

struct AnimatorTransition {
  std::string from;                           // state name, or kAnyState
  std::string to;                             // state name
  std::vector<AnimatorCondition> conditions;  // all must hold
  bool hasExitTime = false;
  float exitTime = 1;               // normalised time of `from` (1 = end of the first pass)
  float duration = 0.25f;           // seconds of crossfade; 0 switches at once
  float offset = 0;                 // normalised time 0..1 at which `to` starts
  bool canTransitionToSelf = true;  // Any State only: may restart the state it is in
};

struct AnimatorController {
  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;            // layer 0
  std::string defaultState;                     // "" = the first state
  std::vector<AnimatorTransition> transitions;  // evaluated in this order

  const AnimatorState* findState(std::string_view stateName) const;
  const AnimatorParameter* findParameter(std::string_view paramName) const;
};

const char* toString(AnimatorParamType type);
const char* toString(ConditionMode mode);

}  // namespace engine
