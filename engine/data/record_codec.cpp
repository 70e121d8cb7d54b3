/*
 * Turns a struct's field table into two codecs, one for the struct and one for a list of it. Both
 * go through one reader, which matches JSON keys to fields and hands each value to the codec of
 * the field's type, so a field may itself be a record. A fault goes to the load context, and a
 * false result ends the reading.
 */
#include "engine/data/record_codec.h"

#include <nlohmann/json.hpp>

#include "engine/data/codecs.h"

namespace engine::data {
using nlohmann::json;

namespace {
bool readRecord(const RecordInfo& info, const json& j, void* out, LoadContext& ctx, const std::string& ptr) {
  if (!j.is_object()) {
    ctx.error(ptr, "expected a " + info.name + " (an object), found " + describe(j));
    return false;
  }
  for (auto& [key, value] : j.items()) {
    const RecordField* field = nullptr;
    for (const RecordField& f : info.fields)
      if (f.name == key) field = &f;
    std::string kp = ptr + "/" + key;
    if (!field) {
      std::string known;
      for (const RecordField& f : info.fields) known += (known.empty() ? "" : ", ") + f.name;
      ctx.error(kp, "unknown key '" + key + "' in a " + info.name + " (" + known + ")");
      return false;
    }
    // Looked up while reading, not at install, so a codec only has to be registered by the time a
    // file is loaded.
    const Codec* codec = findCodec(field->type);
    if (!codec) {
      ctx.error(kp, "field '" + key + "' of " + info.name + " has a type that scene files cannot hold");
      return false;
    }
    if (!(*codec)(value, field->address(out), ctx, kp)) return false;
  }
  return true;
}
}  // namespace

void installRecordCodecs(RecordInfo info) {
  // The codec outlives this call, so it keeps its own copy of info.
  registerCodec(info.type, [info](const json& j, void* out, LoadContext& ctx, const std::string& ptr) {
    return readRecord(info, j, out, ctx, ptr);
  });
  registerCodec(info.listType, [info](const json& j, void* out, LoadContext& ctx, const std::string& ptr) {
    if (!j.is_array()) {
      ctx.error(ptr, "expected an array of " + info.name + ", found " + describe(j));
      return false;
    }
    // Sized first: each record is read in place.
    info.resize(out, j.size());
    for (size_t i = 0; i < j.size(); ++i)
      if (!readRecord(info, j[i], info.element(out, i), ctx, ptr + "/" + std::to_string(i))) return false;
    return true;
  });
}

}  // namespace engine::data
