/*
 * Turns the JSON list of scenes into a vector of entries and looks scenes up in it. Reading goes
 * from the file to the text parser to the entry checks, and each stage reports through the same
 * error list. The caller's entries are cleared first and filled only once the whole table has
 * passed, so a refused table is never left half read. The lookup takes the finished vector and
 * hands back a pointer into it.
 */
#include "app/build_table.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "engine/core/json_file.h"
#include "engine/data/codecs.h"

namespace app {
using nlohmann::json;
namespace fs = std::filesystem;

namespace {
bool readTable(const std::string& text, const std::string& assetsDir,
               std::vector<engine::BuildEntry>* entries, std::vector<engine::data::LoadError>* errors) {
  // Faults may already be in the list on entry, so success is judged by whether the list grew, not
  // by whether it is empty.
  size_t before = errors->size();
  auto fault = [&](const std::string& ptr, const std::string& msg) {
    errors->push_back(engine::data::LoadError{kBuildTableFile, ptr, msg});
  };
  json j;
  engine::JsonFault bad;
  if (!engine::parseJson(text, &j, &bad)) {
    fault(bad.pointer, bad.message);
    return false;
  }
  if (!j.is_array() || j.empty()) {
    fault("", "expected a non-empty array of {\"index\", \"name\", \"path\"} entries, found " +
                  engine::data::describe(j));
    return false;
  }
  std::vector<engine::BuildEntry> out;
  std::set<int> indexes;
  std::set<std::string> names;
  for (size_t i = 0; i < j.size(); ++i) {
    // JSON pointer of the element: a bad name in the second entry is reported at /1/name.
    const std::string ptr = "/" + std::to_string(i);
    const json& e = j[i];
    if (!e.is_object()) {
      fault(ptr,
            "expected an object with \"index\", \"name\" and \"path\", found " + engine::data::describe(e));
      continue;
    }
    for (auto& [k, v] : e.items())
      if (k != "index" && k != "name" && k != "path")
        fault(ptr + "/" + k, "unknown key '" + k + "' (index, name, path)");
    engine::BuildEntry entry;
    std::optional<int64_t> index;
    if (e.contains("index")) index = engine::jsonInteger(e["index"], 0, kMaxBuildIndex);
    // A missing index and a refused one both end here. Neither enters the set, so neither can also
    // be reported as listed twice.
    if (!index) {
      fault(ptr + "/index", "expected a build index 0.." + std::to_string(kMaxBuildIndex));
    } else {
      entry.index = static_cast<int>(*index);
      if (!indexes.insert(entry.index).second)
        fault(ptr + "/index", "build index " + std::to_string(entry.index) + " is listed twice");
    }
    if (!e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty()) {
      fault(ptr + "/name", "expected a scene name (a non-empty string)");
    } else {
      entry.name = e["name"].get<std::string>();
      if (!names.insert(entry.name).second)
        fault(ptr + "/name", "scene name '" + entry.name + "' is listed twice");
    }
    if (!e.contains("path") || !e["path"].is_string() || e["path"].get<std::string>().empty()) {
      fault(ptr + "/path", "expected a scene file path under the assets folder");
    } else {
      entry.path = e["path"].get<std::string>();
      std::error_code ec;
      if (fs::path(entry.path).is_absolute())
        fault(ptr + "/path", "'" + entry.path + "' must be relative to the assets folder");
      else if (!assetsDir.empty() && !fs::is_regular_file(fs::path(assetsDir) / entry.path, ec))
        fault(ptr + "/path", "no scene file '" + entry.path + "' in " + assetsDir);
    }
    // Faulty entries land here too: the loop goes on so that one pass reports the faults of the
    // whole table, and `out` is dropped at the end if there were any.
    out.push_back(std::move(entry));
  }
  // Checked only when nothing else failed, since an entry with a faulty index may be the one meant
  // as the start scene.
  if (errors->size() == before && !indexes.count(0))
    fault("", "no scene with build index 0 (the one a run starts in)");
  if (errors->size() != before) return false;
  *entries = std::move(out);
  return true;
}
}  // namespace

bool parseBuildTable(const std::string& text, const std::string& assetsDir,
                     std::vector<engine::BuildEntry>* entries, std::vector<engine::data::LoadError>* errors) {
  entries->clear();
  try {
    return readTable(text, assetsDir, entries, errors);
  } catch (const std::exception& e) {  // a read that still throws refuses the table, not the game
    entries->clear();
    errors->push_back(
        engine::data::LoadError{kBuildTableFile, "", "cannot be read: " + engine::jsonExceptionText(e)});
    return false;
  }
}

bool readBuildTable(const std::string& assetsDir, std::vector<engine::BuildEntry>* entries,
                    std::vector<engine::data::LoadError>* errors) {
  entries->clear();
  std::string text, why;
  if (!engine::readTextFile(fs::path(assetsDir) / kBuildTableFile, &text, &why)) {
    errors->push_back(engine::data::LoadError{
        kBuildTableFile, "",
        "cannot read it in '" + assetsDir + "' (" + why + "; is --assets the game's assets folder?)"});
    return false;
  }
  return parseBuildTable(text, assetsDir, entries, errors);
}

// The result points into `table`, so it is valid only while that vector lives and is not
// reallocated.
const engine::BuildEntry* findScene(const std::vector<engine::BuildEntry>& table,
                                    const std::string& indexOrName) {
  // A word made of digits alone is looked up as an index, not as a name. The four-character cap in
  // the loop keeps std::stoi within range: "007" finds index 7, while "00007" finds nothing.
  bool numeric = !indexOrName.empty() && indexOrName.find_first_not_of("0123456789") == std::string::npos;
  for (const engine::BuildEntry& e : table) {
    if (numeric && indexOrName.size() <= 4 && e.index == std::stoi(indexOrName)) return &e;
    if (!numeric && e.name == indexOrName) return &e;
  }
  return nullptr;
}

}  // namespace app
