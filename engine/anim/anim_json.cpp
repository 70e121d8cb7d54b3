// Animation files read from text or disk, every fault refused with its
// place; the clip and controller readers are in anim_json_clip.cpp and
// anim_json_controller.cpp.

#include "engine/anim/anim_json.h"

#include <exception>
#include <string>

#include "engine/anim/anim_json_reader.h"
#include "engine/core/json_file.h"

namespace engine {
namespace {
using namespace anim_json;

// A fault without a pointer is reported at "(root)", so the message still starts with a place.
bool parseText(std::string_view text, json* out, std::string* error) {
  JsonFault fault;
  if (parseJson(text, out, &fault)) return true;
  if (error) *error = (fault.pointer.empty() ? std::string("(root)") : fault.pointer) + ": " + fault.message;
  return false;
}

// Puts the path into the message itself, which is why loadFile passes this error on without adding
// a prefix.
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
  // `parse` reports ordinary faults itself by returning false; an exception overwrites whatever
  // message was there.
  try {
    return parse();
  } catch (const std::exception& e) {
    if (error) *error = "(root): cannot be read: " + jsonExceptionText(e);
    return false;
  }
}

// Parse faults are collected in `why` and then prefixed, giving for example "walk.json: /length:
// ...". The local string also means a parser has somewhere to write when the caller passed a null
// `error`.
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

// The Reader and guarded share the same `error`, so a fault found by a check and one that was
// thrown reach the caller the same way. A null `out` is refused without a message.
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

// The && matters: `j` is read only once the text has parsed, and a syntax error's message is not
// overwritten by a second one.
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

// The path prefix comes from loadFile and the place within the file from parseControllerText.
bool loadControllerFile(const std::string& path, AnimatorController* out, std::string* error) {
  return loadFile(path, out, error, parseControllerText);
}

}  // namespace engine
