/*
 * Resolves material names and colour strings to shared materials, so that equal names yield the
 * same object. A string starting with '#' is parsed and looked up by its normalised colour; other
 * names go through the table, which is read from materials.json on first need and again when the
 * asset root changes. Everything lives in one process-wide state without locking, so calls must
 * not overlap between threads.
 */
#include "engine/render/materials.h"

#include <cctype>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/data/scene_loader.h"
#include "engine/render/material.h"

namespace engine {
namespace {

using json = nlohmann::json;

// table holds the values as read from the file, while named and colours hold the live objects that
// users may change. Keeping them apart means that editing a shared material does not alter its
// table entry.
struct MaterialState {
  std::string tableRoot;  // asset root the table was read from
  bool tableRead = false;
  std::map<std::string, Material, std::less<>> table;       // the file's entries
  std::map<std::string, MaterialRef, std::less<>> named;    // handed out, by table name
  std::map<std::string, MaterialRef, std::less<>> colours;  // handed out, by "#RRGGBBAA"
};

MaterialState& state() {
  static MaterialState s;
  return s;
}

// Returns -1 for anything that is not a hex digit, which parseHexColor uses to refuse the string.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Can leave out partly written when a later element fails, so callers use the values only after a
// true result.
bool readFloats(const json& j, float* out, size_t n) {
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    std::optional<float> f = jsonFloat(j[i]);
    if (!f) return false;
    out[i] = *f;
  }
  return true;
}

// One table entry; a bad key is logged and skipped, the rest still counts.
Material readEntry(const std::string& name, const json& j, const std::string& file) {
  // Starts from Material's defaults, so a key that is absent or refused keeps its default value.
  Material m;
  auto warn = [&](const std::string& key, const std::string& what) {
    Log::warning(file + ": material '" + name + "': " + key + " " + what + "; the default is used");
  };
  for (auto& [key, v] : j.items()) {
    float f[2];
    if (key == "color") {
      Color c;
      if (v.is_string() && parseHexColor(v.get<std::string>(), &c))
        m.color = c;
      else
        warn(key, "should be \"#RRGGBB\" or \"#RRGGBBAA\"");
    } else if (key == "texture") {
      if (v.is_string())
        m.texture = v.get<std::string>();
      else
        warn(key, "should be a texture name");
    } else if (key == "textureScale" || key == "textureOffset") {
      if (readFloats(v, f, 2))
        (key == "textureScale" ? m.textureScale : m.textureOffset) = {f[0], f[1]};
      else
        warn(key, "should be [u, v]");
    } else if (key == "specular") {
      // This f is the optional number and hides the float pair declared above for the texture
      // keys.
      if (std::optional<float> f = jsonFloat(v))
        m.specular = mathf::clamp01(*f);
      else
        warn(key, "should be a number 0..1");
    } else if (key == "shininess") {
      if (std::optional<float> f = jsonFloat(v))
        m.shininess = mathf::clamp(*f, 1, 256);
      else
        warn(key, "should be a number 1..256");
    } else if (key == "unlit") {
      if (v.is_boolean())
        m.unlit = v.get<bool>();
      else
        warn(key, "should be true or false");
    } else {
      warn(key,
           "is not a material key (color, texture, textureScale, textureOffset, specular, shininess, unlit)");
    }
  }
  return m;
}

void readTable() {
  MaterialState& s = state();
  const std::string& root = data::assetRoot();
  // Makes repeated calls cheap: the file is read once per asset root, and edits to it are not
  // noticed until resetMaterials or a change of root.
  if (s.tableRead && s.tableRoot == root) return;
  if (s.tableRead) {
    // Another asset folder: its names may mean other surfaces.
    s.table.clear();
    // The colours map is kept, since a colour string means the same under every root. Materials
    // already handed out live on through their users' references.
    s.named.clear();
  }
  // Set before the file is opened, so a missing or broken file is tried and logged once rather
  // than on each lookup.
  s.tableRead = true;
  s.tableRoot = root;
  const std::string file = root + "/materials.json";
  // The error_code overload reports a failed check as false instead of throwing.
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return;  // no table: colours still work
  json j;
  JsonFault fault;
  if (!readJsonFile(file, &j, &fault) || !j.is_object()) {
    // An empty fault message means the file parsed as JSON but its top level is not an object.
    Log::error(file + ": " + (fault.message.empty() ? "not a JSON object of materials" : fault.text()) +
               "; fix the file (named materials draw grey until then)");
    return;
  }
  for (auto& [name, entry] : j.items()) {
    if (!entry.is_object()) {
      Log::warning(file + ": material '" + name + "' should be an object; skipped");
      continue;
    }
    s.table[name] = readEntry(name, entry, file);
  }
}

// Gives every spelling of a colour one key: "#ff0000", "#FF0000" and "#FF0000FF" all become
// "#FF0000FF". The rounding restores the byte that parseHexColor divided by 255.
std::string colourKey(Color c) {
  static const char* kHex = "0123456789ABCDEF";
  std::string k = "#";
  for (float v : {c.r, c.g, c.b, c.a}) {
    int b = static_cast<int>(mathf::clamp01(v) * 255.0f + 0.5f);
    k += kHex[b >> 4];
    k += kHex[b & 15];
  }
  return k;
}

}  // namespace

bool parseHexColor(std::string_view s, Color* out) {
  if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
  // Alpha starts at 1 because the seven-character form has no fourth pair to overwrite it.
  float v[4] = {1, 1, 1, 1};
  // Starts after the '#' and takes two digits at a time; the accepted lengths are odd, so i + 1
  // stays in range. "#FF8000" gives 1, 128 / 255, 0 and alpha 1.
  for (size_t i = 1, k = 0; i < s.size(); i += 2, ++k) {
    int hi = hexDigit(s[i]), lo = hexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    v[k] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  *out = {v[0], v[1], v[2], v[3]};
  return true;
}

MaterialRef resolveMaterial(const std::string& nameOrColour, std::string* why) {
  MaterialState& s = state();
  if (!nameOrColour.empty() && nameOrColour[0] == '#') {
    Color c;
    if (!parseHexColor(nameOrColour, &c)) {
      if (why) *why = "bad colour '" + nameOrColour + "': write \"#RRGGBB\" or \"#RRGGBBAA\"";
      return nullptr;
    }
    // Indexing inserts a null entry for a new colour, and holding it by reference lets the next
    // line fill it in place.
    MaterialRef& m = s.colours[colourKey(c)];
    if (!m) m = makeSharedMaterial(c);
    return m;
  }
  readTable();
  if (auto it = s.named.find(nameOrColour); it != s.named.end()) return it->second;
  auto entry = s.table.find(nameOrColour);
  if (entry == s.table.end()) {
    if (why) {
      std::string known;
      for (auto& [n, m] : s.table) known += (known.empty() ? "" : ", ") + n;
      *why = "unknown material '" + nameOrColour +
             "': add it to materials.json or write a colour \"#RRGGBB\"" +
             (known.empty() ? std::string() : " (known: " + known + ")");
    }
    return nullptr;
  }
  // A copy, so that later changes to the shared material leave the table's values as they were
  // read.
  auto m = std::make_shared<Material>(entry->second);
  s.named[nameOrColour] = m;
  return m;
}

std::vector<std::string> materialTableNames() {
  readTable();
  std::vector<std::string> out;
  for (auto& [n, m] : state().table) out.push_back(n);
  return out;
}

// Materials still referenced elsewhere survive, but the same name resolves to a new object from
// now on.
void resetMaterials() { state() = MaterialState{}; }

// --- components.h ----------------------------------------------------------

MaterialRef materialNamed(const std::string& name) {
  std::string why;
  if (MaterialRef m = resolveMaterial(name, &why)) return m;
  // Kept under its name, so every user of the misspelt name still shares one.
  Log::warning("materialNamed: " + why + "; drawing it grey");
  MaterialRef grey = makeSharedMaterial({0.6f, 0.6f, 0.6f});
  state().named[name] = grey;
  return grey;
}

// Makes a new material on every call and does not register it, so changing it affects only those
// who hold this reference.
MaterialRef makeMaterial(Color color, const std::string& texture) {
  auto m = makeSharedMaterial(color);
  m->texture = texture;
  return m;
}

void setMaterialColor(const MaterialRef& m, Color c) {
  if (m) m->color = c;
}

Color materialColor(const MaterialRef& m) { return m ? m->color : Color::white(); }

std::string materialTexture(const MaterialRef& m) { return m ? m->texture : ""; }

void setMaterialTexture(const MaterialRef& m, const std::string& texture) {
  if (!m) return;
  m->texture = texture;
  // The handle is filled from the name only while it is none, so keeping the old one would go on
  // showing the old texture.
  m->mainTexture = {};  // the render system makes the new one when it next draws
}

}  // namespace engine
