// Animation clips from JSON: curves of keys for positions, rotations,
// scales and floats, and events with their arguments.

#include <cmath>
#include <unordered_set>

#include "engine/anim/anim_json_reader.h"

namespace engine::anim_json {
namespace {

// A key list: [[time, value], ...]. `maxTime` < 0 means the length is not known yet.
template <typename Key, typename MakeValue>
bool parseKeys(Reader& r, const json& v, const std::string& ptr, size_t minCount, size_t maxCount,
               float maxTime, std::vector<Key>* out, float* lastTime, MakeValue makeValue) {
  // Keys gather in a local vector, and `out` and `lastTime` are written only after the last one
  // has passed, so a refused list changes neither.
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
    // The slack absorbs float rounding: with a length of 1, a key at 1.00005 passes and one at
    // 1.001 is refused. A negative maxTime skips the check.
    if (maxTime >= 0 && key.time > maxTime + 1e-4f) {
      return r.fail(child(kp, 0),
                    "key time " + num(key.time) + " is beyond the clip's length " + num(maxTime));
    }
    // Equal times pass, so two keys may share a moment, for example both at 0.5.
    if (!keys.empty() && key.time < keys.back().time) {
      return r.fail(child(kp, 0), "key times must not decrease (" + num(key.time) + " after " +
                                      num(keys.back().time) + ")");
    }
    float vals[4] = {0, 0, 0, 0};
    size_t count = 0;
    if (!r.numbers(k[1], child(kp, 1), minCount, maxCount, vals, &count)) return false;
    // The message can speak of rotations because makeVec3 accepts everything; only makeRotation
    // returns false.
    if (!makeValue(vals, count, &key.value))
      return r.fail(child(kp, 1), "a rotation quaternion cannot be zero");
    keys.push_back(key);
  }
  *lastTime = std::max(*lastTime, keys.back().time);
  *out = std::move(keys);
  return true;
}

// The count is ignored because the position and scale calls ask parseKeys for exactly three
// values.
bool makeVec3(const float* v, size_t, Vec3* out) {
  *out = {v[0], v[1], v[2]};
  return true;
}

// The number of values picks the form: three are Euler degrees, four a quaternion, which is scaled
// to unit length. For example [0, 0, 0, 2] has length 2 and becomes [0, 0, 0, 1].
bool makeRotation(const float* v, size_t count, Quat* out) {
  if (count == 3) {
    *out = Quat::euler(v[0], v[1], v[2]);
    return true;
  }
  // In doubles: the squares of floats near their limit overflow.
  double m = std::sqrt(double(v[0]) * v[0] + double(v[1]) * v[1] + double(v[2]) * v[2] + double(v[3]) * v[3]);
  // Refuses lengths too small to divide by; the negated form catches NaN as well.
  if (!(m > kEpsilon)) return false;
  *out = Quat{float(v[0] / m), float(v[1] / m), float(v[2] / m), float(v[3] / m)};
  return true;
}

bool parseEventArg(Reader& r, const json& v, const std::string& ptr, EventArg* out) {
  // Must come before is_number, which is also true for integers. So 2 is stored as an int and 2.0
  // as a float.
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

}  // namespace

// Everything is built in a local clip and moved to `out` at the very end, so a fault anywhere
// leaves the caller's clip as it was. The length is read before tracks and events because their
// times are checked against it.
bool parseClipImpl(Reader& r, const json& j, AnimationClip* out) {
  if (!r.object(j, "", {"name", "length", "loop", "tracks", "events"})) return false;
  AnimationClip clip;
  if (!r.string(j, "", "name", &clip.name, true)) return false;
  if (clip.name.empty()) return r.fail("/name", "a clip needs a non-empty name");
  // Negative means not given. It is passed on as parseKeys' maxTime, which turns the upper limit
  // off.
  float length = -1;
  if (j.contains("length")) {
    if (!r.number(j, "", "length", &length, true)) return false;
    if (length <= 0) return r.fail("/length", "length must be > 0 seconds, got " + num(length));
  }
  if (!r.boolean(j, "", "loop", &clip.loop)) return false;

  // Collects the latest time over all tracks and events, for use as the length when the file gives
  // none.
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
      // insert reports false in `second` when the path is already there, which catches duplicates
      // in one lookup.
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
      // Reached when none of the three curves is present, since parseKeys already refuses an empty
      // key list.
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
      // The same slack as for keys, so an event placed right at the end is not refused over
      // rounding.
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
    // Events may be listed in any order in the file. The stable sort puts them in time order and
    // keeps the file's order for those at the same time.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const ClipEvent& a, const ClipEvent& b) { return a.time < b.time; });
  }

  // A given length wins. Otherwise, a last key at 0.5 and an event at 0.8 give 0.8, while a clip
  // whose only key is at 0 gets 1 second, so the length stays above zero.
  clip.length = length > 0 ? length : (lastTime > 0 ? lastTime : 1.0f);
  *out = std::move(clip);
  return true;
}

}  // namespace engine::anim_json
