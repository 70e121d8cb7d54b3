#pragma once
// The animation state machine of one animated object, without any scene
// around it: it keeps parameters, steps layer 0's states and crossfades, and
// hands back a pose and the clip events that fired. The Animator component
// owns one, applies the pose to the rig and routes the events.
//
// Behaviour the game relies on, as in the mainstream engines:
// - `play(state)` takes effect at the next `update`; until then the current
//   state reads as the one that was playing. Asking for the state that is
//   already current without a time does not restart it (a routine may ask
//   every frame); passing a normalised time restarts it there. `play` cancels
//   a crossfade in progress.
// - A trigger stays set until a transition that tests it is taken (that
//   clears every trigger the transition tests) or it is reset.
// - During a crossfade the current state is the one being left; the state
//   faded in is `nextState()`. The crossfade lasts `duration` seconds of
//   animator time, both states advance, and both fire their clip events.
// - Transitions are not evaluated during a crossfade, nor in the update that
//   ends one. Otherwise Any State transitions come first, then those of the
//   current state, each list in controller order; the first that holds wins.
// - Exit time is in the current state's normalised time. On a looping state
//   it is met each time that time crosses exitTime + k (k = 0, 1, ...), so a
//   transition whose conditions are false at that moment waits for the next
//   pass. On a state that plays once it is met from exitTime on.
// - Normalised time grows past 1: on a looping state its integer part counts
//   passes; a state that plays once holds its last frame. It always grows,
//   also on states with a negative speed (those play their clip backwards).
// - A clip event fires once each time the state's time crosses it, the
//   wrap of a loop included, also when one update spans several passes (up
//   to kMaxEventRepeats per event per update). An event at the time a state
//   starts from fires too.
// - A state whose clip cannot be found plays nothing for 1 s (logged once).
// - Parameters are typed: a setter or getter of the wrong type or of an
//   unknown name logs once and does nothing (getters give 0 / false).

#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"
#include "engine/anim/animator_override.h"
#include "engine/anim/pose.h"

namespace engine {

// `play` without a time: keep the state's time if it is already current, else
// start at 0. Any negative time (or NaN) means the same.
inline constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

struct AnimatorStateInfo {
  std::string name;          // "" when nothing plays
  std::string clip;          // the clip that plays (after the override table); "" for none
  float length = 0;          // seconds of one pass: clip length / |speed| (clip length at speed 0)
  float normalizedTime = 0;  // passes done; see the header comment
  float speed = 1;           // the state's speed multiplier
  bool loop = false;
  bool isName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

struct FiredEvent {
  std::string function;  // handler to call
  EventArg arg;
  std::string state;  // state whose clip fired it
  std::string clip;
  float time = 0;              // the event's clip time, seconds
  float weight = 1;            // that state's blend weight 0..1 at the end of the update
  bool fromNextState = false;  // fired by the state being faded in
};

class AnimatorRuntime {
 public:
  static constexpr int kMaxEventRepeats = 4;

  AnimatorRuntime() = default;
  AnimatorRuntime(std::shared_ptr<const AnimatorController> controller,
                  std::shared_ptr<const ClipLibrary> clips);

  // Takes a controller and starts over: parameters at their defaults, the
  // default state at time 0. Faults in it are logged and the faulty parts skipped.
  void setController(std::shared_ptr<const AnimatorController> controller);
  const AnimatorController* controller() const { return controller_.get(); }
  void setClipLibrary(std::shared_ptr<const ClipLibrary> clips) { clips_ = std::move(clips); }
  const ClipLibrary* clipLibrary() const { return clips_.get(); }
  // The table is read at every update, so changes to it show at the next one.
  void setOverride(std::shared_ptr<const AnimatorOverride> table) { override_ = std::move(table); }
  // Parameters back to their defaults, the default state at time 0.
  void reset();
  // Names the object in log lines.
  void setDebugName(std::string name) { debugName_ = std::move(name); }

  // Multiplies every advance of time; >= 0 (a negative or NaN value reads as 0).
  void setSpeed(float speed);
  float speed() const { return speed_; }

  bool hasParameter(std::string_view name) const { return paramIndex_.count(name) != 0; }
  void setFloat(std::string_view name, float value);
  // Moves the parameter toward `value` as a damper of time constant
  // `dampTime` seconds over `dt` seconds; dampTime 0 sets it at once.
  void setFloat(std::string_view name, float value, float dampTime, float dt);
  float getFloat(std::string_view name) const;
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setInteger(std::string_view name, int value);
  int getInteger(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  bool getTrigger(std::string_view name) const;

  bool hasState(std::string_view name) const { return stateIndex_.count(name) != 0; }
  // Switches to `state` at the next update, at `normalizedTime` (kKeepTime:
  // see the header comment). An unknown state is logged and ignored.
  void play(std::string_view state, float normalizedTime = kKeepTime);

  // Advances by `dt` seconds (times the speed). `out` and `events` are
  // overwritten with the pose and the events that fired; either may be null.
  void update(float dt, Pose* out, std::vector<FiredEvent>* events);

  AnimatorStateInfo currentState() const;
  // The state being faded in; empty when not in a crossfade.
  AnimatorStateInfo nextState() const;
  bool isInTransition() const { return inTransition_; }
  // 0..1 through the crossfade; 0 when not in one.
  float transitionProgress() const;

 private:
  struct Param {
    AnimatorParamType type = AnimatorParamType::Float;
    float f = 0;
    int i = 0;
    bool b = false;
  };
  struct Condition {
    int param = -1;
    ConditionMode mode = ConditionMode::If;
    float threshold = 0;
    int intThreshold = 0;
  };
  struct Transition {
    int to = -1;
    std::vector<Condition> conditions;
    bool hasExitTime = false;
    float exitTime = 1;
    float duration = 0;
    float offset = 0;
    bool canTransitionToSelf = true;
  };
  struct Playing {
    int state = -1;
    double progress = 0;  // normalised time
    bool fresh = true;    // not advanced since it started: its start time counts as crossed
  };
  struct Span {  // the normalised times one update crossed
    double from = 0, to = 0;
    bool inclusive = false;
  };
  struct ClipView {
    const AnimationClip* clip = nullptr;  // nullptr: plays nothing
    float length = 1;                     // seconds, > 0
    bool loop = false;
    float speed = 1;
  };

  Param* param(std::string_view name, AnimatorParamType type, const char* op);
  const Param* param(std::string_view name, AnimatorParamType type, const char* op) const;
  void warnOnce(const std::string& key, const std::string& message) const;
  ClipView view(int state) const;
  Span advance(Playing& p, float dt) const;
  void collectEvents(const Playing& p, const Span& span, float weight, bool next,
                     std::vector<FiredEvent>* events) const;
  bool conditionsHold(const Transition& t) const;
  static bool exitTimeReached(const Transition& t, const Span& span, bool loop);
  bool evaluateTransitions(const Span& span);
  void take(const Transition& t);
  void samplePose(const Playing& p, float weight, Pose* out) const;
  AnimatorStateInfo info(const Playing& p) const;
  std::string label() const;

  std::shared_ptr<const AnimatorController> controller_;
  std::shared_ptr<const ClipLibrary> clips_;
  std::shared_ptr<const AnimatorOverride> override_;
  std::string debugName_;
  float speed_ = 1;

  std::vector<Param> params_;
  std::vector<std::string> paramNames_;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> paramIndex_;
  std::unordered_map<std::string, int, StringHash, std::equal_to<>> stateIndex_;
  int defaultState_ = -1;
  std::vector<Transition> anyTransitions_;
  std::vector<std::vector<Transition>> stateTransitions_;

  Playing current_, next_;
  bool inTransition_ = false;
  float transitionElapsed_ = 0;   // seconds
  float transitionDuration_ = 0;  // seconds, > 0 while in a transition
  struct Pending {
    int state = -1;
    float normalizedTime = kKeepTime;
  };
  std::optional<Pending> pending_;

  mutable std::unordered_set<std::string> warned_;
};

}  // namespace engine
