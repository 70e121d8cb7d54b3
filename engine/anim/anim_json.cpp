#include "engine/anim/anim_json.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <unordered_set>

#include "engine/core/json_file.h"

namespace engine {
namespace {
using json = nlohmann::json;

// RFC 6901: "~" and "/" inside a key are escaped.
std::string child(const std::string& ptr, std::string_view key) {
  std::string out = ptr + "/";
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}
std::string child(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string quote(std::string_view s) { return "'" + std::string(s) + "'"; }

bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const char* kindOf(const json& v) {
  switch (v.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "a bool";
    case json::value_t::string:
      return "a string";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      return "a number";
    default:
      return "an unsupported value";
  }
}

class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}

  bool fail(const std::string& ptr, const std::string& message) {
    if (error_) *error_ = (ptr.empty() ? std::string("(root)") : ptr) + ": " + message;
    return false;
  }
  bool expected(const std::string& ptr, const char* what, const json& got) {
    return fail(ptr, std::string("expected ") + what + ", got " + kindOf(got));
  }

  bool object(const json& v, const std::string& ptr, std::initializer_list<std::string_view> fields) {
    if (!v.is_object()) return expected(ptr, "an object", v);
    for (auto it = v.begin(); it != v.end(); ++it) {
      const std::string& key = it.key();
      if (!key.empty() && key[0] == '_') continue;
      if (std::find(fields.begin(), fields.end(), key) != fields.end()) continue;
      std::string list;
      for (std::string_view f : fields) list += (list.empty() ? "" : ", ") + std::string(f);
      return fail(child(ptr, key), "unknown field (expected one of: " + list + ")");
    }
    return true;
  }

  // Optional fields leave `out` alone when absent; required ones fail.
  bool string(const json& obj, const std::string& ptr, const char* key, std::string* out, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) return required ? fail(child(ptr, key), "missing (a string is required)") : true;
    if (!it->is_string()) return expected(child(ptr, key), "a string", *it);
    *out = it->get<std::string>();
    return true;
  }
  bool number(const json& v, const std::string& ptr, float* out) {
    if (!v.is_number()) return expected(ptr, "a number", v);
    std::optional<float> f = jsonFloat(v);
    if (!f) return fail(ptr, "number out of range (beyond a float)");
    *out = *f;
    return true;
  }
  bool number(const json& obj, const std::string& ptr, const char* key, float* out, bool required) {
    auto it = obj.find(key);
    if (it == obj.end()) return required ? fail(child(ptr, key), "missing (a number is required)") : true;
    return number(*it, child(ptr, key), out);
  }
  bool boolean(const json& obj, const std::string& ptr, const char* key, bool* out) {
    auto it = obj.find(key);
    if (it == obj.end()) return true;
    if (!it->is_boolean()) return expected(child(ptr, key), "true or false", *it);
    *out = it->get<bool>();
    return true;
  }
  bool integer(const json& v, const std::string& ptr, int* out) {
    if (!v.is_number_integer()) return expected(ptr, "an integer", v);
    std::optional<int64_t> i = jsonInteger(v, -2147483647LL, 2147483647LL);
    if (!i) return fail(ptr, "integer out of range (a 32-bit integer)");
    *out = static_cast<int>(*i);
    return true;
  }
  // An array of `minCount`..`maxCount` numbers.
  bool numbers(const json& v, const std::string& ptr, size_t minCount, size_t maxCount, float* out,
               size_t* count) {
    const char* what = minCount == maxCount ? "an array of 3 numbers" : "an array of 3 or 4 numbers";
    if (!v.is_array()) return expected(ptr, what, v);
    if (v.size() < minCount || v.size() > maxCount) {
      return fail(ptr, std::string("expected ") + what + ", got " + std::to_string(v.size()) + " elements");
    }
    for (size_t i = 0; i < v.size(); ++i) {
      if (!number(v[i], child(ptr, i), &out[i])) return false;
    }
    *count = v.size();
    return true;
  }

 private:
  std::string* error_;
};

// ---- clips -------------------------------------------------------------------

// A key list: [[time, value], ...]. `maxTime` < 0 means the length is not known yet.
template <typename Key, typename MakeValue>
bool parseKeys(Reader& r, const json& v, const std::string& ptr, size_t minCount, size_t maxCount,
               float maxTime, std::vector<Key>* out, float* lastTime, MakeValue makeValue) {
  if (!v.is_array()) return r.expected(ptr, "an array of [time, value] keys", v);
  if (v.empty()) return r.fail(ptr, "needs at least one key");
  std::vector<Key> keys;
  for (size_t i = 0; i < v.size(); ++i) {
    std::string kp = child(ptr, i);
    const json& k = v[i];
    if (!k.is_array() || k.size() != 2) return r.fail(kp, "expected a key [time, value]");
    Key key;
    if (!r.number(k[0], child(kp, 0), &key.time)) return false;
    if (key.time < 0) return r.fail(child(kp, 0), "key time " + num(key.time) + " is negative");
    if (maxTime >= 0 && key.time > maxTime + 1e-4f) {
      return r.fail(child(kp, 0),
                    "key time " + num(key.time) + " is beyond the clip's length " + num(maxTime));
    }
    if (!keys.empty() && key.time < keys.back().time) {
      return r.fail(child(kp, 0), "key times must not decrease (" + num(key.time) + " after " +
                                      num(keys.back().time) + ")");
    }
    float vals[4] = {0, 0, 0, 0};
    size_t count = 0;
    if (!r.numbers(k[1], child(kp, 1), minCount, maxCount, vals, &count)) return false;
    if (!makeValue(vals, count, &key.value))
      return r.fail(child(kp, 1), "a rotation quaternion cannot be zero");
    keys.push_back(key);
  }
  *lastTime = std::max(*lastTime, keys.back().time);
  *out = std::move(keys);
  return true;
}

bool makeVec3(const float* v, size_t, Vec3* out) {
  *out = {v[0], v[1], v[2]};
  return true;
}

bool makeRotation(const float* v, size_t count, Quat* out) {
  if (count == 3) {
    *out = Quat::euler(v[0], v[1], v[2]);
    return true;
  }
  // In doubles: the squares of floats near their limit overflow.
  double m = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2] + double(v[3]) * v[3]);
  if (!(m > kEpsilon)) return false;
  *out = Quat{float(v[0] / m), float(v[1] / m), float(v[2] / m), float(v[3] / m)};
  return true;
}

bool parseEventArg(Reader& r, const json& v, const std::string& ptr, EventArg* out) {
  if (v.is_number_integer()) {
    int i = 0;
    if (!r.integer(v, ptr, &i)) return false;
    *out = i;
  } else if (v.is_number()) {
    float f = 0;
    if (!r.number(v, ptr, &f)) return false;
    *out = f;
  } else if (v.is_boolean()) {
    *out = v.get<bool>();
  } else if (v.is_string()) {
    *out = v.get<std::string>();
  } else {
    return r.expected(ptr, "an integer, a number, a bool or a string", v);
  }
  return true;
}

bool parseClipImpl(Reader& r, const json& j, AnimationClip* out) {
  if (!r.object(j, "", {"name", "length", "loop", "tracks", "events"})) return false;
  AnimationClip clip;
  if (!r.string(j, "", "name", &clip.name, true)) return false;
  if (clip.name.empty()) return r.fail("/name", "a clip needs a non-empty name");
  float length = -1;
  if (j.contains("length")) {
    if (!r.number(j, "", "length", &length, true)) return false;
    if (length <= 0) return r.fail("/length", "length must be > 0 seconds, got " + num(length));
  }
  if (!r.boolean(j, "", "loop", &clip.loop)) return false;

  float lastTime = 0;
  if (auto it = j.find("tracks"); it != j.end()) {
    if (!it->is_array()) return r.expected("/tracks", "an array", *it);
    std::unordered_set<std::string> paths;
    for (size_t i = 0; i < it->size(); ++i) {
      std::string tp = child("/tracks", i);
      const json& t = (*it)[i];
      if (!r.object(t, tp, {"path", "position", "rotation", "scale"})) return false;
      AnimationTrack track;
      if (!r.string(t, tp, "path", &track.path, true)) return false;
      if (!paths.insert(track.path).second) {
        return r.fail(child(tp, "path"), "a second track for " + quote(track.path) + " (one track a part)");
      }
      if (auto k = t.find("position"); k != t.end() && !parseKeys(r, *k, child(tp, "position"), 3, 3, length,
                                                                  &track.position, &lastTime, makeVec3)) {
        return false;
      }
      if (auto k = t.find("rotation"); k != t.end() && !parseKeys(r, *k, child(tp, "rotation"), 3, 4, length,
                                                                  &track.rotation, &lastTime, makeRotation)) {
        return false;
      }
      if (auto k = t.find("scale"); k != t.end() && !parseKeys(r, *k, child(tp, "scale"), 3, 3, length,
                                                               &track.scale, &lastTime, makeVec3)) {
        return false;
      }
      if (track.empty()) return r.fail(tp, "a track needs position, rotation or scale keys");
      clip.tracks.push_back(std::move(track));
    }
  }

  if (auto it = j.find("events"); it != j.end()) {
    if (!it->is_array()) return r.expected("/events", "an array", *it);
    for (size_t i = 0; i < it->size(); ++i) {
      std::string ep = child("/events", i);
      const json& e = (*it)[i];
      if (!r.object(e, ep, {"time", "function", "arg"})) return false;
      ClipEvent ev;
      if (!r.number(e, ep, "time", &ev.time, true)) return false;
      if (ev.time < 0) return r.fail(child(ep, "time"), "event time " + num(ev.time) + " is negative");
      if (length >= 0 && ev.time > length + 1e-4f) {
        return r.fail(child(ep, "time"),
                      "event time " + num(ev.time) + " is beyond the clip's length " + num(length));
      }
      if (!r.string(e, ep, "function", &ev.function, true)) return false;
      if (ev.function.empty()) return r.fail(child(ep, "function"), "an event needs a handler name");
      if (auto a = e.find("arg"); a != e.end() && !parseEventArg(r, *a, child(ep, "arg"), &ev.arg))
        return false;
      lastTime = std::max(lastTime, ev.time);
      clip.events.push_back(std::move(ev));
    }
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }

  clip.length = length > 0 ? length : (lastTime > 0 ? lastTime : 1.0f);
  *out = std::move(clip);
  return true;
}

// ---- controllers -----------------------------------------------------------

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
  if (!v.is_object() || v.size() != 1) {
    return r.fail(ptr, "expected a type name or {\"<type>\": default}, got " + std::string(kindOf(v)));
  }
  auto it = v.begin();
  std::string vp = child(ptr, it.key());
  if (!paramType(it.key(), &out->type))
    return r.fail(vp, "unknown parameter type " + quote(it.key()) + kTypesHint);
  const json& d = it.value();
  switch (out->type) {
    case AnimatorParamType::Float:
      return r.number(d, vp, &out->defaultFloat);
    case AnimatorParamType::Int:
      return r.integer(d, vp, &out->defaultInt);
    case AnimatorParamType::Bool:
    case AnimatorParamType::Trigger:
      if (!d.is_boolean()) return r.expected(vp, "true or false", d);
      out->defaultBool = d.get<bool>();
      return true;
  }
  return true;
}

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
    if (v.size() == 2 && !(v[1].is_string() && (equalsNoCase(v[1].get<std::string>(), "set") ||
                                                equalsNoCase(v[1].get<std::string>(), "if")))) {
      return r.fail(mp, "a " + typeWord + " only takes the mode \"set\"");
    }
    out->mode = ConditionMode::If;
    return true;
  }
  if (v.size() < 2) return r.fail(ptr, "the condition on " + typeWord + " needs a mode");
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
  if (!known && !equalsNoCase(mode, "set")) {
    return r.fail(mp, "unknown condition mode " + quote(mode) +
                          " (expected Greater, Less, Equals, NotEquals, true, false or set)");
  }
  const char* allowed = nullptr;
  switch (p->type) {
    case AnimatorParamType::Float:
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
    case AnimatorParamType::Trigger:
      break;
  }
  if (allowed)
    return r.fail(mp, "mode " + quote(mode) + " does not apply to " + typeWord + " (use " + allowed + ")");

  if (p->type == AnimatorParamType::Bool) {
    if (v.size() == 3) return r.fail(child(ptr, 2), "a bool condition takes no value");
    return true;
  }
  if (v.size() < 3) return r.fail(ptr, "the condition on " + typeWord + " needs a value to compare with");
  if (p->type == AnimatorParamType::Int) return r.integer(v[2], child(ptr, 2), &out->intThreshold);
  return r.number(v[2], child(ptr, 2), &out->threshold);
}

bool isAnyState(std::string_view s) { return s == kAnyState || s == "AnyState"; }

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
    t.from = std::string(kAnyState);
  } else if (!c.findState(t.from)) {
    return r.fail(child(ptr, "from"), "unknown state " + quote(t.from));
  }
  if (!r.string(v, ptr, "to", &t.to, true)) return false;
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
  if (t.exitTime < 0) return r.fail(child(ptr, "exitTime"), "exitTime must be >= 0");
  t.hasExitTime = v.contains("exitTime");
  if (!r.boolean(v, ptr, "hasExitTime", &t.hasExitTime)) return false;
  if (!r.boolean(v, ptr, "canTransitionToSelf", &t.canTransitionToSelf)) return false;
  if (fromAny && t.hasExitTime) {
    return r.fail(child(ptr, v.contains("exitTime") ? "exitTime" : "hasExitTime"),
                  "a transition from Any State cannot use an exit time");
  }
  if (t.conditions.empty() && !t.hasExitTime)
    return r.fail(ptr, "a transition needs a condition or an exit time");
  *out = std::move(t);
  return true;
}

bool parseControllerImpl(Reader& r, const json& j, AnimatorController* out) {
  if (!r.object(j, "", {"name", "parameters", "defaultState", "states", "transitions"})) return false;
  AnimatorController c;
  if (!r.string(j, "", "name", &c.name, false)) return false;

  if (auto it = j.find("parameters"); it != j.end()) {
    if (!it->is_object()) return r.expected("/parameters", "an object of name: type", *it);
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
      if (isAnyState(state.name)) return r.fail(child(sp, "name"), quote(state.name) + " is reserved");
      if (c.findState(state.name))
        return r.fail(child(sp, "name"), "duplicate state name " + quote(state.name));
      if (!r.string(s, sp, "clip", &state.clip, false)) return false;
      if (!r.number(s, sp, "speed", &state.speed, false)) return false;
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

bool parseText(std::string_view text, json* out, std::string* error) {
  JsonFault fault;
  if (parseJson(text, out, &fault)) return true;
  if (error) *error = (fault.pointer.empty() ? std::string("(root)") : fault.pointer) + ": " + fault.message;
  return false;
}

bool readFile(const std::string& path, std::string* text, std::string* error) {
  std::string why;
  if (readTextFile(path, text, &why)) return true;
  if (error) *error = path + ": cannot open the file (" + why + "); check the path";
  return false;
}

// A read that still throws (a typed read a check missed, memory) refuses the
// file instead of ending the game.
template <typename Parse>
bool guarded(std::string* error, Parse parse) {
  try {
    return parse();
  } catch (const std::exception& e) {
    if (error) *error = "(root): cannot be read: " + jsonExceptionText(e);
    return false;
  }
}

template <typename T, typename Parse>
bool loadFile(const std::string& path, T* out, std::string* error, Parse parse) {
  std::string text;
  if (!readFile(path, &text, error)) return false;
  std::string why;
  if (parse(text, out, &why)) return true;
  if (error) *error = path + ": " + why;
  return false;
}
}  // namespace

bool parseClip(const nlohmann::json& j, AnimationClip* out, std::string* error) {
  if (!out) return false;
  Reader r(error);
  return guarded(error, [&] { return parseClipImpl(r, j, out); });
}

bool parseController(const nlohmann::json& j, AnimatorController* out, std::string* error) {
  if (!out) return false;
  Reader r(error);
  return guarded(error, [&] { return parseControllerImpl(r, j, out); });
}

bool parseClipText(std::string_view text, AnimationClip* out, std::string* error) {
  json j;
  return parseText(text, &j, error) && parseClip(j, out, error);
}

bool parseControllerText(std::string_view text, AnimatorController* out, std::string* error) {
  json j;
  return parseText(text, &j, error) && parseController(j, out, error);
}

bool loadClipFile(const std::string& path, AnimationClip* out, std::string* error) {
  return loadFile(path, out, error, parseClipText);
}

bool loadControllerFile(const std::string& path, AnimatorController* out, std::string* error) {
  return loadFile(path, out, error, parseControllerText);
}

}  // namespace engine
