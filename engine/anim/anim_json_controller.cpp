// Animator controllers from JSON: parameters, states and transitions with
// their conditions, checked against one another.

#include <cmath>
#include <unordered_set>

#include "engine/anim/anim_json_reader.h"

namespace engine::anim_json {
namespace {

// Matching ignores case, and *out is written only on a match, so a failed lookup leaves the
// caller's type as it was.
bool paramType(std::string_view name, AnimatorParamType* out) {
  static const std::pair<const char*, AnimatorParamType> kTypes[] = {{"float", AnimatorParamType::Float},
                                                                     {"int", AnimatorParamType::Int},
                                                                     {"bool", AnimatorParamType::Bool},
                                                                     {"trigger", AnimatorParamType::Trigger}};
  for (const auto& [n, t] : kTypes) {
    if (equalsNoCase(name, n)) {
      *out = t;
      return true;
    }
  }
  return false;
}

// Reads two forms: "speed": "float" sets just the type and leaves the default fields of
// AnimatorParameter alone, while "speed": {"float": 1.5} also sets the default field belonging to
// that type. *out is filled as the read goes, so its content counts only when true is returned.
bool parseParameter(Reader& r, const std::string& name, const json& v, const std::string& ptr,
                    AnimatorParameter* out) {
  out->name = name;
  if (name.empty()) return r.fail(ptr, "a parameter needs a non-empty name");
  const char* kTypesHint = " (expected float, int, bool or trigger)";
  if (v.is_string()) {
    if (!paramType(v.get<std::string>(), &out->type)) {
      return r.fail(ptr, "unknown parameter type " + quote(v.get<std::string>()) + kTypesHint);
    }
    return true;
  }
  // Exactly one key is allowed because the key is the type: {"int": 3, "bool": true} would leave
  // the type open, and an empty object would give begin() nothing to point at.
  if (!v.is_object() || v.size() != 1) {
    return r.fail(ptr, "expected a type name or {\"<type>\": default}, got " + std::string(kindOf(v)));
  }
  auto it = v.begin();
  // The type key becomes part of the pointer, so a bad default of speed is reported at
  // /parameters/speed/float.
  std::string vp = child(ptr, it.key());
  if (!paramType(it.key(), &out->type))
    return r.fail(vp, "unknown parameter type " + quote(it.key()) + kTypesHint);
  const json& d = it.value();
  switch (out->type) {
    case AnimatorParamType::Float:
      return r.number(d, vp, &out->defaultFloat);
    case AnimatorParamType::Int:
      // A fractional default such as 2.5 is refused here, not rounded.
      return r.integer(d, vp, &out->defaultInt);
    case AnimatorParamType::Bool:
    // A trigger shares the bool's default field, so {"trigger": true} ends up in defaultBool.
    case AnimatorParamType::Trigger:
      if (!d.is_boolean()) return r.expected(vp, "true or false", d);
      out->defaultBool = d.get<bool>();
      return true;
  }
  return true;
}

// The parameter is looked up first, since its type decides which modes and values are legal.
// ["speed", "Greater", 0.5] on a float fills threshold, ["count", "Equals", 3] on an int fills
// intThreshold, and a bool or trigger stores just a mode.
bool parseCondition(Reader& r, const json& v, const std::string& ptr, const AnimatorController& c,
                    AnimatorCondition* out) {
  if (!v.is_array() || v.empty() || v.size() > 3) {
    return r.fail(ptr, "expected a condition [parameter, mode, value], got " + std::string(kindOf(v)));
  }
  if (!v[0].is_string()) return r.expected(child(ptr, 0), "a parameter name", v[0]);
  out->parameter = v[0].get<std::string>();
  const AnimatorParameter* p = c.findParameter(out->parameter);
  if (!p) return r.fail(child(ptr, 0), "unknown parameter " + quote(out->parameter));
  std::string mp = child(ptr, 1);
  std::string typeWord = std::string(toString(p->type)) + " parameter " + quote(p->name);

  if (p->type == AnimatorParamType::Trigger) {
    if (v.size() == 3) return r.fail(ptr, "a trigger condition is [parameter] or [parameter, \"set\"]");
    // is_string() has to be tested before get<std::string>(), which throws on any other kind of
    // value.
    if (v.size() == 2 && !(v[1].is_string() && (equalsNoCase(v[1].get<std::string>(), "set") ||
                                                equalsNoCase(v[1].get<std::string>(), "if")))) {
      return r.fail(mp, "a " + typeWord + " only takes the mode \"set\"");
    }
    out->mode = ConditionMode::If;
    return true;
  }
  if (v.size() < 2) return r.fail(ptr, "the condition on " + typeWord + " needs a mode");
  // A bare JSON true or false is handled here; the strings "true" and "false" go through the mode
  // table below and end in the same two modes.
  if (p->type == AnimatorParamType::Bool && v[1].is_boolean()) {
    if (v.size() == 3) return r.fail(child(ptr, 2), "a bool condition takes no value");
    out->mode = v[1].get<bool>() ? ConditionMode::If : ConditionMode::IfNot;
    return true;
  }
  if (!v[1].is_string()) return r.expected(mp, "a mode name", v[1]);
  std::string mode = v[1].get<std::string>();
  static const std::pair<const char*, ConditionMode> kModes[] = {
      {"Greater", ConditionMode::Greater}, {"Less", ConditionMode::Less},
      {"Equals", ConditionMode::Equals},   {"NotEquals", ConditionMode::NotEquals},
      {"true", ConditionMode::If},         {"false", ConditionMode::IfNot},
      {"If", ConditionMode::If},           {"IfNot", ConditionMode::IfNot}};
  bool known = false;
  for (const auto& [n, m] : kModes) {
    if (equalsNoCase(mode, n)) {
      out->mode = m;
      known = true;
      break;
    }
  }
  // "set" has no table entry, so it stays unknown yet passes this check. The type switch below
  // then refuses it with a message listing the modes that fit the parameter.
  if (!known && !equalsNoCase(mode, "set")) {
    return r.fail(mp, "unknown condition mode " + quote(mode) +
                          " (expected Greater, Less, Equals, NotEquals, true, false or set)");
  }
  const char* allowed = nullptr;
  switch (p->type) {
    case AnimatorParamType::Float:
      // !known is tested first because out->mode still holds its earlier value when no table entry
      // matched, and that value must not be judged.
      if (!known || (out->mode != ConditionMode::Greater && out->mode != ConditionMode::Less))
        allowed = "Greater or Less";
      break;
    case AnimatorParamType::Int:
      if (!known || out->mode == ConditionMode::If || out->mode == ConditionMode::IfNot) {
        allowed = "Greater, Less, Equals or NotEquals";
      }
      break;
    case AnimatorParamType::Bool:
      if (!known || (out->mode != ConditionMode::If && out->mode != ConditionMode::IfNot))
        allowed = "true or false";
      break;
    // Triggers have already returned above, so this case is not reached.
    case AnimatorParamType::Trigger:
      break;
  }
  if (allowed)
    return r.fail(mp, "mode " + quote(mode) + " does not apply to " + typeWord + " (use " + allowed + ")");

  if (p->type == AnimatorParamType::Bool) {
    if (v.size() == 3) return r.fail(child(ptr, 2), "a bool condition takes no value");
    return true;
  }
  // Only float and int parameters get this far, and both compare against the third element.
  if (v.size() < 3) return r.fail(ptr, "the condition on " + typeWord + " needs a value to compare with");
  if (p->type == AnimatorParamType::Int) return r.integer(v[2], child(ptr, 2), &out->intThreshold);
  return r.number(v[2], child(ptr, 2), &out->threshold);
}

// Unlike types and modes, these names are compared with their case.
bool isAnyState(std::string_view s) { return s == kAnyState || s == "AnyState"; }

// The parameters and states of c must be complete before this runs, because names are resolved on
// the spot. The result is built in a local, so *out changes only when the whole transition is
// valid.
bool parseTransition(Reader& r, const json& v, const std::string& ptr, const AnimatorController& c,
                     AnimatorTransition* out) {
  if (!r.object(v, ptr,
                {"from", "to", "conditions", "duration", "hasExitTime", "exitTime", "offset",
                 "canTransitionToSelf"})) {
    return false;
  }
  AnimatorTransition t;
  if (!r.string(v, ptr, "from", &t.from, true)) return false;
  bool fromAny = isAnyState(t.from);
  if (fromAny) {
    // Both accepted spellings are folded into kAnyState, leaving a single name to compare with
    // later.
    t.from = std::string(kAnyState);
  } else if (!c.findState(t.from)) {
    return r.fail(child(ptr, "from"), "unknown state " + quote(t.from));
  }
  if (!r.string(v, ptr, "to", &t.to, true)) return false;
  // The Any State names get no special case as a target: no state may bear them, so they fail here
  // as unknown.
  if (!c.findState(t.to)) return r.fail(child(ptr, "to"), "unknown state " + quote(t.to));

  if (auto it = v.find("conditions"); it != v.end()) {
    std::string cp = child(ptr, "conditions");
    if (!it->is_array()) return r.expected(cp, "an array of conditions", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      AnimatorCondition cond;
      if (!parseCondition(r, (*it)[i], child(cp, i), c, &cond)) return false;
      t.conditions.push_back(std::move(cond));
    }
  }
  if (!r.number(v, ptr, "duration", &t.duration, false)) return false;
  if (t.duration < 0) return r.fail(child(ptr, "duration"), "duration must be >= 0 seconds");
  if (!r.number(v, ptr, "offset", &t.offset, false)) return false;
  if (t.offset < 0 || t.offset > 1) return r.fail(child(ptr, "offset"), "offset must be within 0..1");
  if (!r.number(v, ptr, "exitTime", &t.exitTime, false)) return false;
  // There is no upper limit, unlike for offset: an exitTime of 1.5 is accepted.
  if (t.exitTime < 0) return r.fail(child(ptr, "exitTime"), "exitTime must be >= 0");
  // Giving exitTime turns the exit time on unless hasExitTime says otherwise: {"exitTime": 0.9}
  // yields true, and adding "hasExitTime": false yields false. This must come before boolean(),
  // which keeps the value set here when the field is absent.
  t.hasExitTime = v.contains("exitTime");
  if (!r.boolean(v, ptr, "hasExitTime", &t.hasExitTime)) return false;
  if (!r.boolean(v, ptr, "canTransitionToSelf", &t.canTransitionToSelf)) return false;
  if (fromAny && t.hasExitTime) {
    // Without an exitTime field the flag can only have come from an explicit hasExitTime, so the
    // fault is placed there.
    return r.fail(child(ptr, v.contains("exitTime") ? "exitTime" : "hasExitTime"),
                  "a transition from Any State cannot use an exit time");
  }
  // An empty conditions array counts as no condition, so it needs an exit time as well.
  if (t.conditions.empty() && !t.hasExitTime)
    return r.fail(ptr, "a transition needs a condition or an exit time");
  *out = std::move(t);
  return true;
}

}  // namespace

// The sections are read in order of dependency, whatever their order in the file: parameters and
// states first, because the default state and the transitions look names up in c. *out is assigned
// at the very end, so a failed read leaves it untouched.
bool parseControllerImpl(Reader& r, const json& j, AnimatorController* out) {
  if (!r.object(j, "", {"name", "parameters", "defaultState", "states", "transitions"})) return false;
  AnimatorController c;
  if (!r.string(j, "", "name", &c.name, false)) return false;

  if (auto it = j.find("parameters"); it != j.end()) {
    if (!it->is_object()) return r.expected("/parameters", "an object of name: type", *it);
    // Keys of a JSON object are unique, so parameters need no duplicate check like the one for
    // states.
    for (auto p = it->begin(); p != it->end(); ++p) {
      AnimatorParameter param;
      if (!parseParameter(r, p.key(), p.value(), child("/parameters", p.key()), &param)) return false;
      c.parameters.push_back(std::move(param));
    }
  }

  if (auto it = j.find("states"); it != j.end()) {
    if (!it->is_array()) return r.expected("/states", "an array", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      std::string sp = child("/states", i);
      const json& s = (*it)[i];
      if (!r.object(s, sp, {"name", "clip", "speed", "loop"})) return false;
      AnimatorState state;
      if (!r.string(s, sp, "name", &state.name, true)) return false;
      if (state.name.empty()) return r.fail(child(sp, "name"), "a state needs a non-empty name");
      // A state with such a name could not be told from Any State in a transition's "from".
      if (isAnyState(state.name)) return r.fail(child(sp, "name"), quote(state.name) + " is reserved");
      // This finds duplicates because each earlier state is already in c.states.
      if (c.findState(state.name))
        return r.fail(child(sp, "name"), "duplicate state name " + quote(state.name));
      if (!r.string(s, sp, "clip", &state.clip, false)) return false;
      if (!r.number(s, sp, "speed", &state.speed, false)) return false;
      // state.loop is assigned only when the field is present; otherwise it keeps the value
      // AnimatorState gives it.
      if (s.contains("loop")) {
        bool loop = false;
        if (!r.boolean(s, sp, "loop", &loop)) return false;
        state.loop = loop;
      }
      c.states.push_back(std::move(state));
    }
  }

  if (!r.string(j, "", "defaultState", &c.defaultState, false)) return false;
  if (!c.defaultState.empty() && !c.findState(c.defaultState)) {
    return r.fail("/defaultState", "unknown state " + quote(c.defaultState));
  }
  // An empty "defaultState" is treated like a missing one, and the first state in array order
  // takes its place. With no states the name stays empty, which is accepted.
  if (c.defaultState.empty() && !c.states.empty()) c.defaultState = c.states.front().name;

  if (auto it = j.find("transitions"); it != j.end()) {
    if (!it->is_array()) return r.expected("/transitions", "an array", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      AnimatorTransition t;
      if (!parseTransition(r, (*it)[i], child("/transitions", i), c, &t)) return false;
      c.transitions.push_back(std::move(t));
    }
  }
  *out = std::move(c);
  return true;
}

}  // namespace engine::anim_json
