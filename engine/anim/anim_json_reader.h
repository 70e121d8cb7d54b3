/*
 * Turns parsed JSON into checked C++ values and reports the first thing that does not fit. Parsers
 * pass one Reader down through their calls and extend a pointer string with child() as they
 * descend. Each check returns true or ends in fail(), which stores the message and returns false,
 * so a caller can return its result directly and stop. object() should run on a value before its
 * fields are fetched, because the fetchers look keys up without checking that they were given an
 * object.
 */
#pragma once
// The checked reading of animation files, shared by the clip and the
// controller readers (anim_json_clip.cpp, anim_json_controller.cpp): every
// fault names its JSON pointer. Internal to engine/anim.

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "engine/anim/anim_json.h"
#include "engine/core/json_file.h"

namespace engine::anim_json {
using json = nlohmann::json;

// RFC 6901: "~" and "/" inside a key are escaped.
inline std::string child(const std::string& ptr, std::string_view key) {
  // The key is escaped in a single pass, so the "~" of a freshly written "~1" is not escaped
  // again: key "a/b~c" under "/states" gives "/states/a~1b~0c".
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
inline std::string child(const std::string& ptr, size_t index) { return ptr + "/" + std::to_string(index); }

// %g keeps six significant digits, so 0.1234567 becomes "0.123457"; 32 bytes are ample for its
// longest output.
inline std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

inline std::string quote(std::string_view s) { return "'" + std::string(s) + "'"; }

// The size test comes first because std::equal takes no end for b and would read past a shorter
// one. The casts are needed since std::tolower is undefined for negative char values.
inline bool equalsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Integers and fractions are both called "a number", so 2.5 in an integer field reads "expected an
// integer, got a number".
inline const char* kindOf(const json& v) {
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

  // Returns false in every case, so callers can write return r.fail(...). An empty pointer means
  // the document itself and is shown as "(root)".
  bool fail(const std::string& ptr, const std::string& message) {
    if (error_) *error_ = (ptr.empty() ? std::string("(root)") : ptr) + ": " + message;
    return false;
  }
  bool expected(const std::string& ptr, const char* what, const json& got) {
    return fail(ptr, std::string("expected ") + what + ", got " + kindOf(got));
  }

  // Rejects unlisted keys, which catches misspelt optional fields that would otherwise be ignored.
  // Keys starting with "_" are skipped and can hold notes. Missing fields are not noticed here;
  // that is left to the fetchers.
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
  // Integers are accepted too, so 1 works where 1.0 is meant. *out is written only after both
  // checks pass.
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
  // 3.0 is refused because JSON stores it as a float. The accepted range is symmetric, -2147483647
  // to 2147483647.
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
    // The two wordings fit the ranges 3..3 and 3..4.
    const char* what = minCount == maxCount ? "an array of 3 numbers" : "an array of 3 or 4 numbers";
    if (!v.is_array()) return expected(ptr, what, v);
    if (v.size() < minCount || v.size() > maxCount) {
      return fail(ptr, std::string("expected ") + what + ", got " + std::to_string(v.size()) + " elements");
    }
    // out needs room for maxCount floats. If an element fails, those before it have already been
    // written, while *count is left alone.
    for (size_t i = 0; i < v.size(); ++i) {
      if (!number(v[i], child(ptr, i), &out[i])) return false;
    }
    *count = v.size();
    return true;
  }

 private:
  // Not owned, and may be null when the caller wants no message; otherwise it must outlive the
  // Reader.
  std::string* error_;
};

bool parseClipImpl(Reader& r, const json& j, AnimationClip* out);
bool parseControllerImpl(Reader& r, const json& j, AnimatorController* out);

}  // namespace engine::anim_json
