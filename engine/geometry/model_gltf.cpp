// The one place tinygltf is compiled, with the game's own file access:
// reads are confined to the model's folder and bounded in size, and the
// bytes are checked (container header, JSON nesting) before the parser,
// which recurses and trusts its input more than a modder's file deserves.

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NOEXCEPTION
#include "engine/geometry/model_gltf.h"

#include "engine/core/json_file.h"

#include <stb_image.h>  // Debian's libstb holds the implementation

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <system_error>

namespace engine::gltf_detail {
namespace {
namespace fs = std::filesystem;

constexpr uintmax_t kMaxFileBytes = uintmax_t{256} << 20;  // a model, its buffers or an image
constexpr int kMaxJsonDepth = 64;                          // glTF itself needs about eight

struct Confinement {
  fs::path root;  // the model's folder, made absolute
};

bool inside(const fs::path& root, const std::string& path) {
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return false;
  auto r = root.begin(), f = full.begin();
  for (; r != root.end(); ++r, ++f)
    if (f == full.end() || *r != *f) return false;
  return true;
}

// Existence alone: the read below refuses what lies outside the model's
// folder, with a message that says so.
bool fileExists(const std::string& path, void*) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string expandPath(const std::string& path, void*) { return path; }  // no ~ or $VAR in a model's URIs

bool readFile(std::vector<unsigned char>* out, std::string* err, const std::string& path, void* user) {
  if (!inside(static_cast<Confinement*>(user)->root, path)) {
    if (err) *err += "'" + path + "' is outside the model's folder\n";
    return false;
  }
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec || !fs::is_regular_file(path, ec)) {
    if (err) *err += "cannot read '" + path + "'\n";
    return false;
  }
  if (size > kMaxFileBytes) {
    if (err) *err += "'" + path + "' is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB\n";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  out->resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out->data()), static_cast<std::streamsize>(size))) {
    if (err) *err += "cannot read '" + path + "'\n";
    return false;
  }
  return true;
}

bool refuseWrite(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
  if (err) *err += "models are never written\n";
  return false;
}

bool decodeImage(tinygltf::Image* image, const int index, std::string*, std::string* warn, int, int,
                 const unsigned char* bytes, int size, void*) {
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load_from_memory(bytes, size, &w, &h, &n, 4);
  // Not decoded is not fatal: the material is drawn with a placeholder
  // (model.cpp). The decoder's reason goes with the warning, so a file that
  // decodes on one machine and not on another says why.
  if (!px) {
    if (warn) {
      const char* why = stbi_failure_reason();
      *warn += "images/" + std::to_string(index) + ": the image decoder says '" + (why ? why : "no reason") +
               "' (" + std::to_string(size) + " bytes)\n";
    }
    return true;
  }
  image->width = w;
  image->height = h;
  image->component = 4;
  image->bits = 8;
  image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
  image->image.assign(px, px + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(px);
  return true;
}

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The .glb container: a 12-byte header, then a JSON chunk and an optional
// binary chunk, every length inside the file.
std::string checkGlb(const std::vector<unsigned char>& b, size_t* jsonAt, size_t* jsonSize) {
  if (b.size() < 20) return "too short for a .glb (" + std::to_string(b.size()) + " bytes)";
  if (std::memcmp(b.data(), "glTF", 4) != 0) return "no .glb header ('glTF')";
  if (le32(b.data() + 4) != 2) return "glTF version " + std::to_string(le32(b.data() + 4)) + ", expected 2";
  const uint32_t total = le32(b.data() + 8);
  if (total > b.size())
    return "truncated: the header says " + std::to_string(total) + " bytes, the file has " +
           std::to_string(b.size());
  const uint32_t chunk = le32(b.data() + 12);
  if (std::memcmp(b.data() + 16, "JSON", 4) != 0) return "the first chunk is not JSON";
  if (chunk > total - 20) return "truncated: the JSON chunk runs past the end of the file";
  *jsonAt = 20;
  *jsonSize = chunk;
  return {};
}

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  for (char& c : s)
    if (c == '\n') c = ';';
  return s;
}
}  // namespace

bool parseFile(const fs::path& file, tinygltf::Model* out, std::vector<std::string>* warnings,
               std::string* error) {
  auto fail = [&](const std::string& what) {
    *error = file.string() + ": " + what;
    return false;
  };
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return fail("no such model file");
  std::string ext = file.extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (ext != ".gltf" && ext != ".glb") return fail("a model is a .gltf or .glb file");

  Confinement confinement{fs::weakly_canonical(fs::absolute(file, ec).parent_path(), ec)};
  std::vector<unsigned char> bytes;
  std::string readError;
  if (!readFile(&bytes, &readError, file.string(), &confinement)) return fail(trimmed(readError));
  size_t jsonAt = 0, jsonSize = bytes.size();
  if (ext == ".glb") {
    if (std::string why = checkGlb(bytes, &jsonAt, &jsonSize); !why.empty()) return fail(why);
  }
  // Through the game's own JSON reader first: it refuses what tinygltf's
  // recursive parser would choke on (nesting, numbers past the double range,
  // bytes that are not UTF-8) with the place of the fault.
  nlohmann::json probe;
  JsonFault fault;
  JsonLimits limits;
  limits.maxBytes = static_cast<size_t>(kMaxFileBytes);
  limits.maxDepth = kMaxJsonDepth;
  if (!parseJson(std::string_view(reinterpret_cast<const char*>(bytes.data() + jsonAt), jsonSize), &probe,
                 &fault, limits))
    return fail(fault.text());
  probe = nullptr;

  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(decodeImage, nullptr);
  loader.SetFsCallbacks({fileExists, expandPath, readFile, refuseWrite, &confinement});
  std::string err, warn;
  const std::string base = file.parent_path().string();
  bool ok = false;
  try {
    ok = ext == ".glb"
             ? loader.LoadBinaryFromMemory(out, &err, &warn, bytes.data(),
                                           static_cast<unsigned int>(bytes.size()), base)
             : loader.LoadASCIIFromString(out, &err, &warn, reinterpret_cast<const char*>(bytes.data()),
                                          static_cast<unsigned int>(bytes.size()), base);
  } catch (const std::exception& e) {
    return fail(std::string("cannot parse: ") + e.what());
  }
  if (!ok) return fail(trimmed(err.empty() ? "cannot parse" : err));
  for (size_t start = 0; start < warn.size();) {
    size_t end = warn.find('\n', start);
    if (end == std::string::npos) end = warn.size();
    if (end > start) warnings->push_back(warn.substr(start, end - start));
    start = end + 1;
  }
  if (out->asset.version.rfind("2.", 0) != 0)
    return fail("asset/version is '" + out->asset.version + "', expected 2.x");
  return true;
}

}  // namespace engine::gltf_detail
