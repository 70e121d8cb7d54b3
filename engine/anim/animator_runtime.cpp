/*
 * Steps a controller's states through time and produces a blended pose and a list of fired events.
 * setController() first turns the controller's names into indices and typed parameter slots, so
 * the per-update code works on checked data. update() then applies a pending play request,
 * advances the playing states, collects the events they crossed, evaluates transitions and samples
 * the pose, in that order. The parameter setters and play() only store values for the next update
 * to act on.
 */
#include "engine/anim/animator_runtime.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/log.h"

namespace engine {
namespace {
// Number of integers k >= 0 with from < e + k <= to (from <= e + k when inclusive).
long crossings(double e, double from, double to, bool inclusive) {
  if (!(to >= from)) return 0;
  // An exclusive start needs the first k strictly above from - e, hence floor + 1. With e = 0.25,
  // from = 0.9 and to = 2.3, lo = floor(0.65) + 1 = 1 and hi = floor(2.05) = 2: two crossings, at
  // 1.25 and 2.25.
  double lo = inclusive ? std::ceil(from - e) : std::floor(from - e) + 1;
  double hi = std::floor(to - e);
  // Keeps a point beyond the first pass from being met early: e = 2.5 between 0.1 and 1.7 gives lo
  // = -2 and hi = -1, which would otherwise count as two crossings.
  lo = std::max(lo, 0.0);
  return hi >= lo ? static_cast<long>(hi - lo) + 1 : 0;
}

// For a state that plays once. Successive spans share an end point, so the exclusive start keeps a
// point on that border from counting twice.
bool crossedOnce(double e, double from, double to, bool inclusive) {
  return (inclusive ? from <= e : from < e) && e <= to;
}

std::string quote(std::string_view s) { return "'" + std::string(s) + "'"; }
}  // namespace

AnimatorRuntime::AnimatorRuntime(std::shared_ptr<const AnimatorController> controller,
                                 std::shared_ptr<const ClipLibrary> clips)
    : clips_(std::move(clips)) {
  setController(std::move(controller));
}

std::string AnimatorRuntime::label() const {
  return debugName_.empty() ? "Animator" : "Animator " + quote(debugName_);
}

// insert() tells whether the key is new. Prefixes such as "param:" and "type:" keep different
// problems with one name apart.
void AnimatorRuntime::warnOnce(const std::string& key, const std::string& message) const {
  if (warned_.insert(key).second) Log::warning(label() + ": " + message);
}

void AnimatorRuntime::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  // These tables hold indices into one another, so they are emptied together; a leftover index
  // could point past the new arrays.
  params_.clear();
  paramNames_.clear();
  paramIndex_.clear();
  stateIndex_.clear();
  anyTransitions_.clear();
  stateTransitions_.clear();
  defaultState_ = -1;
  warned_.clear();
  if (!controller_) {
    reset();
    return;
  }
  const AnimatorController& c = *controller_;
  for (const AnimatorParameter& p : c.parameters) {
    // The index is the position the parameter is about to take, so params_ and paramNames_ must
    // grow together; a duplicate adds to neither.
    if (!paramIndex_.emplace(p.name, static_cast<int>(params_.size())).second) {
      Log::warning(label() + ": parameter " + quote(p.name) + " is declared twice; the first one counts");
      continue;
    }
    params_.push_back({p.type, 0, 0, false});
    paramNames_.push_back(p.name);
  }
  for (size_t i = 0; i < c.states.size(); ++i) {
    if (!stateIndex_.emplace(c.states[i].name, static_cast<int>(i)).second) {
      Log::warning(label() + ": state " + quote(c.states[i].name) +
                   " is declared twice; transitions and play() reach the first one");
    }
  }
  stateTransitions_.resize(c.states.size());
  if (!c.states.empty()) {
    defaultState_ = 0;
    if (!c.defaultState.empty()) {
      auto it = stateIndex_.find(c.defaultState);
      if (it != stateIndex_.end()) {
        defaultState_ = it->second;
      } else {
        Log::warning(label() + ": default state " + quote(c.defaultState) + " does not exist; starting in " +
                     quote(c.states[0].name));
      }
    }
  }

  for (size_t ti = 0; ti < c.transitions.size(); ++ti) {
    const AnimatorTransition& src = c.transitions[ti];
    std::string where =
        label() + ": transition " + std::to_string(ti) + " (" + src.from + " -> " + src.to + ")";
    bool fromAny = src.from == kAnyState;
    auto from = stateIndex_.find(src.from);
    auto to = stateIndex_.find(src.to);
    if ((!fromAny && from == stateIndex_.end()) || to == stateIndex_.end()) {
      Log::warning(where + " names a state that does not exist; it is skipped");
      continue;
    }
    Transition t;
    t.to = to->second;
    // Any State has no playing time to measure an exit time against, so such a transition needs a
    // condition to pass the check below.
    t.hasExitTime = src.hasExitTime && !fromAny;
    t.exitTime = std::isfinite(src.exitTime) ? std::max(0.0f, src.exitTime) : 1.0f;
    t.duration = std::isfinite(src.duration) ? std::max(0.0f, src.duration) : 0.0f;
    t.offset = std::isfinite(src.offset) ? mathf::clamp01(src.offset) : 0.0f;
    t.canTransitionToSelf = src.canTransitionToSelf;
    bool ok = true;
    for (const AnimatorCondition& cond : src.conditions) {
      auto p = paramIndex_.find(cond.parameter);
      if (p == paramIndex_.end()) {
        Log::warning(where + " tests the unknown parameter " + quote(cond.parameter) + "; it is skipped");
        ok = false;
        break;
      }
      AnimatorParamType type = params_[p->second].type;
      bool fits = false;
      // A trigger can only be tested for being set, and equality is limited to Int, so
      // conditionsHold() reads i or b for those modes without checking the type.
      switch (cond.mode) {
        case ConditionMode::Greater:
        case ConditionMode::Less:
          fits = type == AnimatorParamType::Float || type == AnimatorParamType::Int;
          break;
        case ConditionMode::Equals:
        case ConditionMode::NotEquals:
          fits = type == AnimatorParamType::Int;
          break;
        case ConditionMode::If:
          fits = type == AnimatorParamType::Bool || type == AnimatorParamType::Trigger;
          break;
        case ConditionMode::IfNot:
          fits = type == AnimatorParamType::Bool;
          break;
      }
      if (!fits) {
        Log::warning(where + ": mode " + toString(cond.mode) + " does not apply to " + toString(type) +
                     " parameter " + quote(cond.parameter) + "; it is skipped");
        ok = false;
        break;
      }
      t.conditions.push_back({p->second, cond.mode, cond.threshold, cond.intThreshold});
    }
    if (!ok) continue;
    // conditionsHold() is true for an empty list, so without an exit time this transition would be
    // taken at the first evaluation that reaches it.
    if (t.conditions.empty() && !t.hasExitTime) {
      Log::warning(where + " has neither a condition nor an exit time; it is skipped");
      continue;
    }
    if (fromAny) {
      anyTransitions_.push_back(std::move(t));
    } else {
      stateTransitions_[static_cast<size_t>(from->second)].push_back(std::move(t));
    }
  }
  // Comes last because it reads defaultState_ and paramNames_, which are filled above.
  reset();
}

void AnimatorRuntime::reset() {
  if (controller_) {
    for (size_t i = 0; i < params_.size(); ++i) {
      const AnimatorParameter* p = controller_->findParameter(paramNames_[i]);
      if (!p) continue;
      params_[i].f = p->defaultFloat;
      params_[i].i = p->defaultInt;
      params_[i].b = p->defaultBool;
    }
  }
  current_ = {defaultState_, 0.0, true};
  next_ = {};
  inTransition_ = false;
  transitionElapsed_ = transitionDuration_ = 0;
  pending_.reset();
}

void AnimatorRuntime::setSpeed(float speed) {
  // Time must not run backwards, as crossings() finds nothing in a reversed span. The negated
  // comparison also catches NaN.
  if (!(speed >= 0) || !std::isfinite(speed)) {
    warnOnce("speed", "speed must be a finite number >= 0; using 0");
    speed = 0;
  }
  speed_ = speed;
}

// ---- parameters -------------------------------------------------------------

const AnimatorRuntime::Param* AnimatorRuntime::param(std::string_view name, AnimatorParamType type,
                                                     const char* op) const {
  auto it = paramIndex_.find(name);
  if (it == paramIndex_.end()) {
    warnOnce("param:" + std::string(name),
             std::string(op) + ": parameter " + quote(name) + " does not exist; add it to the controller");
    return nullptr;
  }
  const Param& p = params_[static_cast<size_t>(it->second)];
  if (p.type != type) {
    warnOnce("type:" + std::string(name), std::string(op) + ": parameter " + quote(name) + " is a " +
                                              toString(p.type) + ", not a " + toString(type));
    return nullptr;
  }
  return &p;
}

AnimatorRuntime::Param* AnimatorRuntime::param(std::string_view name, AnimatorParamType type,
                                               const char* op) {
  // Casting const away is valid because this overload runs on a non-const object.
  return const_cast<Param*>(std::as_const(*this).param(name, type, op));
}

void AnimatorRuntime::setFloat(std::string_view name, float value) {
  Param* p = param(name, AnimatorParamType::Float, "setFloat");
  if (!p) return;
  if (!std::isfinite(value)) {
    warnOnce("nan:" + std::string(name),
             "setFloat: " + quote(name) + " was given a non-finite value; ignored");
    return;
  }
  p->f = value;
}

void AnimatorRuntime::setFloat(std::string_view name, float value, float dampTime, float dt) {
  Param* p = param(name, AnimatorParamType::Float, "setFloat");
  if (!p) return;
  if (!std::isfinite(value) || !std::isfinite(dampTime) || !std::isfinite(dt)) {
    warnOnce("nan:" + std::string(name),
             "setFloat: " + quote(name) + " was given a non-finite value; ignored");
    return;
  }
  // With no time passed a damped value stays put; with dampTime 0 the value is still set, even at
  // dt 0.
  if (dt <= 0 && dampTime > 0) return;
  p->f = mathf::damp(p->f, value, dampTime, dt);
}

float AnimatorRuntime::getFloat(std::string_view name) const {
  const Param* p = param(name, AnimatorParamType::Float, "getFloat");
  return p ? p->f : 0.0f;
}

void AnimatorRuntime::setBool(std::string_view name, bool value) {
  if (Param* p = param(name, AnimatorParamType::Bool, "setBool")) p->b = value;
}

bool AnimatorRuntime::getBool(std::string_view name) const {
  const Param* p = param(name, AnimatorParamType::Bool, "getBool");
  return p && p->b;
}

void AnimatorRuntime::setInteger(std::string_view name, int value) {
  if (Param* p = param(name, AnimatorParamType::Int, "setInteger")) p->i = value;
}

int AnimatorRuntime::getInteger(std::string_view name) const {
  const Param* p = param(name, AnimatorParamType::Int, "getInteger");
  return p ? p->i : 0;
}

void AnimatorRuntime::setTrigger(std::string_view name) {
  if (Param* p = param(name, AnimatorParamType::Trigger, "setTrigger")) p->b = true;
}

void AnimatorRuntime::resetTrigger(std::string_view name) {
  if (Param* p = param(name, AnimatorParamType::Trigger, "resetTrigger")) p->b = false;
}

bool AnimatorRuntime::getTrigger(std::string_view name) const {
  const Param* p = param(name, AnimatorParamType::Trigger, "getTrigger");
  return p && p->b;
}

// ---- states ----------------------------------------------------------------

void AnimatorRuntime::play(std::string_view state, float normalizedTime) {
  auto it = stateIndex_.find(state);
  if (it == stateIndex_.end()) {
    warnOnce("play:" + std::string(state), "play: state " + quote(state) + " does not exist in layer 0");
    return;
  }
  // Folds negative times and NaN into kKeepTime, so update() can use one equality test. The > 0 on
  // the next line spares kKeepTime, which is infinite too.
  if (!(normalizedTime >= 0)) normalizedTime = kKeepTime;
  if (std::isinf(normalizedTime) && normalizedTime > 0) normalizedTime = 0;
  pending_ = Pending{it->second, normalizedTime};
}

AnimatorRuntime::ClipView AnimatorRuntime::view(int state) const {
  ClipView v;
  if (!controller_ || state < 0 || static_cast<size_t>(state) >= controller_->states.size()) return v;
  const AnimatorState& s = controller_->states[static_cast<size_t>(state)];
  v.speed = std::isfinite(s.speed) ? s.speed : 0.0f;
  if (!s.clip.empty()) {
    std::shared_ptr<const AnimationClip> clip;
    // The table is asked on each call, so a swapped clip can change the length and loop flag while
    // the state's progress stays as it is.
    if (override_) clip = override_->find(s.clip);
    if (!clip && clips_) clip = clips_->find(s.clip);
    // The shared pointer goes out of scope here, but the library or the
    // override table holds the clip for the rest of this update.
    v.clip = clip.get();
    if (!v.clip) {
      warnOnce("clip:" + s.clip, "state " + quote(s.name) + " plays the clip " + quote(s.clip) +
                                     ", which is not loaded; it plays nothing for 1 s. Add the clip to the "
                                     "library or fix the name");
    }
  }
  if (v.clip) {
    v.loop = v.clip->loop;
    // Keeps v.length above 0, because advance() and collectEvents() divide by it; otherwise the
    // default 1 stays.
    if (std::isfinite(v.clip->length) && v.clip->length > 0) {
      v.length = v.clip->length;
    } else {
      warnOnce("length:" + v.clip->name,
               "clip " + quote(v.clip->name) + " has no positive length; using 1 s");
    }
  }
  if (s.loop) v.loop = *s.loop;
  return v;
}

AnimatorRuntime::Span AnimatorRuntime::advance(Playing& p, float dt) const {
  ClipView v = view(p.state);
  // Copies progress and fresh before they change below, so that only a state's first advance
  // includes its start time.
  Span span{p.progress, p.progress, p.fresh};
  // The absolute speed keeps progress growing on backward states: a 2 s clip at speed -1.5 with a
  // 0.1 s step moves by 0.1 * 1.5 / 2 = 0.075.
  p.progress += static_cast<double>(dt) * std::fabs(v.speed) / v.length;
  p.fresh = false;
  span.to = p.progress;
  return span;
}

void AnimatorRuntime::collectEvents(const Playing& p, const Span& span, float weight, bool next,
                                    std::vector<FiredEvent>* events) const {
  if (!events) return;
  ClipView v = view(p.state);
  if (!v.clip || v.clip->events.empty()) return;
  struct Hit {
    double at;
    size_t index;
  };
  std::vector<Hit> hits;
  for (size_t i = 0; i < v.clip->events.size(); ++i) {
    // An event past the clip's end counts at the end. Backwards the position is mirrored: 0.5 s
    // into a 2 s clip is 0.25, reached at 0.75.
    double e = mathf::clamp01(v.clip->events[i].time / v.length);
    if (v.speed < 0) e = 1.0 - e;
    if (v.loop) {
      long n = std::min<long>(crossings(e, span.from, span.to, span.inclusive), kMaxEventRepeats);
      // The same first k as in crossings(), so the cap drops the latest passes. With e = 0.25 and
      // a span from 0.9 to 6.3, six crossings become four: 1.25 to 4.25.
      double first = span.inclusive ? std::ceil(span.from - e) : std::floor(span.from - e) + 1;
      first = std::max(first, 0.0);
      for (long k = 0; k < n; ++k) hits.push_back({e + first + static_cast<double>(k), i});
    } else if (crossedOnce(e, span.from, span.to, span.inclusive)) {
      hits.push_back({e, i});
    }
  }
  // Hits were gathered event by event, so they are sorted by the time they were reached; ties stay
  // in clip order.
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at < b.at; });
  const std::string& stateName = controller_->states[static_cast<size_t>(p.state)].name;
  for (const Hit& h : hits) {
    const ClipEvent& ev = v.clip->events[h.index];
    events->push_back({ev.function, ev.arg, stateName, v.clip->name, ev.time, weight, next});
  }
}

bool AnimatorRuntime::conditionsHold(const Transition& t) const {
  for (const Condition& c : t.conditions) {
    const Param& p = params_[static_cast<size_t>(c.param)];
    bool holds = false;
    switch (c.mode) {
      case ConditionMode::Greater:
        holds = p.type == AnimatorParamType::Int ? p.i > c.intThreshold : p.f > c.threshold;
        break;
      case ConditionMode::Less:
        holds = p.type == AnimatorParamType::Int ? p.i < c.intThreshold : p.f < c.threshold;
        break;
      case ConditionMode::Equals:
        holds = p.i == c.intThreshold;
        break;
      case ConditionMode::NotEquals:
        holds = p.i != c.intThreshold;
        break;
      case ConditionMode::If:
        holds = p.b;
        break;
      case ConditionMode::IfNot:
        holds = !p.b;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// With exit time 0.9, a looping state moving from 1.85 to 1.95 crosses 1.9 and passes, but from
// 1.95 to 2.05 it must wait for 2.9. A state that plays once passes in both cases.
bool AnimatorRuntime::exitTimeReached(const Transition& t, const Span& span, bool loop) {
  if (!t.hasExitTime) return true;
  if (loop) return crossings(t.exitTime, span.from, span.to, span.inclusive) > 0;
  return span.to >= t.exitTime;
}

void AnimatorRuntime::take(const Transition& t) {
  // Triggers are used up here, by the transition that won; one that tested a trigger and failed
  // leaves it set.
  for (const Condition& c : t.conditions) {
    Param& p = params_[static_cast<size_t>(c.param)];
    if (p.type == AnimatorParamType::Trigger) p.b = false;
  }
  Playing entered{t.to, t.offset, true};
  if (t.duration <= 0) {
    current_ = entered;
    inTransition_ = false;
    return;
  }
  next_ = entered;
  inTransition_ = true;
  transitionElapsed_ = 0;
  transitionDuration_ = t.duration;
}

bool AnimatorRuntime::evaluateTransitions(const Span& span) {
  for (const Transition& t : anyTransitions_) {
    // Where self-transitions are off, this keeps a condition that stays true from restarting the
    // target at each evaluation.
    if (!t.canTransitionToSelf && t.to == current_.state) continue;
    if (conditionsHold(t)) {
      take(t);
      return true;
    }
  }
  bool loop = view(current_.state).loop;
  for (const Transition& t : stateTransitions_[static_cast<size_t>(current_.state)]) {
    if (exitTimeReached(t, span, loop) && conditionsHold(t)) {
      take(t);
      return true;
    }
  }
  return false;
}

float AnimatorRuntime::transitionProgress() const {
  if (!inTransition_ || transitionDuration_ <= 0) return 0;
  return mathf::clamp01(transitionElapsed_ / transitionDuration_);
}

void AnimatorRuntime::samplePose(const Playing& p, float weight, Pose* out) const {
  if (!out || !(weight > 0)) return;
  ClipView v = view(p.state);
  if (!v.clip) return;
  // At progress 2.25 a looping state samples 0.25 of its clip, or 0.75 when it runs backwards; a
  // state that plays once stays at the end, or at the start when backwards.
  double pass = v.loop ? p.progress - std::floor(p.progress) : std::min(p.progress, 1.0);
  if (v.speed < 0) pass = 1.0 - pass;
  v.clip->sample(static_cast<float>(pass) * v.length, weight, out);
}

void AnimatorRuntime::update(float dt, Pose* out, std::vector<FiredEvent>* events) {
  // Emptied before the early return below, so the caller does not see the last update's results
  // again.
  if (out) out->clear();
  if (events) events->clear();
  if (!std::isfinite(dt) || dt < 0) {
    warnOnce("dt", "update was given a negative or non-finite time step; using 0");
    dt = 0;
  }
  if (!controller_ || current_.state < 0) return;
  float step = dt * speed_;

  if (pending_) {
    Pending req = *pending_;
    pending_.reset();
    bool keep = req.normalizedTime == kKeepTime;
    // The requested state is already fading in, so it becomes current with the progress it has.
    // next_ is tested before current_ because in a self-transition both name the same state and
    // next_ started later.
    if (keep && inTransition_ && next_.state == req.state) {
      current_ = next_;
    } else if (!(keep && current_.state == req.state)) {
      double start = keep ? 0.0 : req.normalizedTime;
      current_ = {req.state, start, true};
    }
    inTransition_ = false;
  }

  Span span = advance(current_, step);
  float nextWeight = 0;
  bool finished = false;
  if (inTransition_) {
    Span nextSpan = advance(next_, step);
    // Elapsed time moves before the weight is read, so events and pose use the same end-of-update
    // weights, which add up to 1.
    transitionElapsed_ += step;
    nextWeight = transitionProgress();
    collectEvents(current_, span, 1.0f - nextWeight, false, events);
    collectEvents(next_, nextSpan, nextWeight, true, events);
    if (transitionElapsed_ >= transitionDuration_) {
      current_ = next_;
      next_ = {};
      inTransition_ = false;
      // The faded-in state is now current_, so its pose below must get the full weight, 1 - 0.
      nextWeight = 0;
      finished = true;
    }
  } else {
    collectEvents(current_, span, 1.0f, false, events);
  }

  // After a finished crossfade, span still describes the state just left and must not be tested
  // against the new state's transitions.
  if (!finished && !inTransition_) {
    evaluateTransitions(span);
    // A crossfade that just began has progress 0, so this update still shows the old state in
    // full; an instant switch already shows the new one at its offset.
    nextWeight = transitionProgress();
  }

  if (out) {
    samplePose(current_, 1.0f - nextWeight, out);
    if (inTransition_) samplePose(next_, nextWeight, out);
  }
}

AnimatorStateInfo AnimatorRuntime::info(const Playing& p) const {
  AnimatorStateInfo i;
  if (!controller_ || p.state < 0 || static_cast<size_t>(p.state) >= controller_->states.size()) return i;
  const AnimatorState& s = controller_->states[static_cast<size_t>(p.state)];
  ClipView v = view(p.state);
  i.name = s.name;
  i.clip = v.clip ? v.clip->name : "";
  i.speed = v.speed;
  // A 2 s clip at speed -2 takes 1 s a pass; speed 0 must skip the division.
  i.length = v.speed != 0 ? v.length / std::fabs(v.speed) : v.length;
  i.normalizedTime = static_cast<float>(p.progress);
  i.loop = v.loop;
  return i;
}

AnimatorStateInfo AnimatorRuntime::currentState() const { return info(current_); }

AnimatorStateInfo AnimatorRuntime::nextState() const {
  return inTransition_ ? info(next_) : AnimatorStateInfo{};
}

}  // namespace engine
