#pragma once
// The one way a JSON file from outside (a scene, a prefab, the build table,
// an animation clip or controller, the settings store) becomes a value.
// Nothing here throws: a file that is damaged in any way (bad syntax, a
// number beyond the double range such as 1e999, bytes that are not UTF-8,
// nesting or arrays past the limits below, a folder where a file should be)
// comes back as a JsonFault that says where and what, so the reader can
// refuse the file with its usual message and the game goes on.
//
// The parser is nlohmann's event parser, which keeps its own stack; the
// depth limit is for the readers that walk the value afterwards (and for
// nlohmann's copy and compare, which recurse).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

struct JsonLimits {
  size_t maxBytes = 16u << 20;    // a text longer than this is refused before parsing
  int maxDepth = 128;             // arrays and objects inside one another (the game's files: 12)
  size_t maxEntries = 1'000'000;  // entries of one array or object
  size_t maxValues = 4'000'000;   // values in the whole document
};

struct JsonFault {
  std::string pointer;  // JSON pointer of the value being read ("" for the root or the file itself)
  int line = 0;         // 1-based; 0 when the fault is not at a place in the text
  int column = 0;
  std::string message;  // what is wrong, with the line and column when there is one
  // "pointer: message", or the message alone at the root.
  std::string text() const { return pointer.empty() ? message : pointer + ": " + message; }
};

// Parses `text` into `out`. On a fault `out` is left null and `fault` says why.
bool parseJson(std::string_view text, nlohmann::json* out, JsonFault* fault, const JsonLimits& limits = {});

// Reads a whole regular file. A missing file, a folder, a device or a file over
// `maxBytes` is refused with a message (that does not repeat the path).
bool readTextFile(const std::filesystem::path& path, std::string* out, std::string* why,
                  size_t maxBytes = JsonLimits{}.maxBytes);

// readTextFile, then parseJson.
bool readJsonFile(const std::filesystem::path& path, nlohmann::json* out, JsonFault* fault,
                  const JsonLimits& limits = {});

// Typed reads that cannot throw and cannot wrap: an integer that fits in
// [lo, hi] (unsigned values past int64 included), a finite number that fits
// a float. Anything else, of any JSON type, is nullopt.
std::optional<int64_t> jsonInteger(const nlohmann::json& j, int64_t lo, int64_t hi);
std::optional<float> jsonFloat(const nlohmann::json& j);

// The text of a nlohmann exception without its "[json.exception...] " prefix.
std::string jsonExceptionText(const std::exception& e);

}  // namespace engine
