#pragma once
// Pieces of damaged JSON shared by the readers' tests: what a broken disk, a
// bad edit or a hostile modder puts in a file.

#include <filesystem>
#include <fstream>
#include <string>

namespace test_support {

// `depth` arrays inside one another, never closed.
inline std::string nestedArrays(size_t depth) { return std::string(depth, '['); }

// An array of `count` zeros.
inline std::string zeros(size_t count) {
  std::string s = "[";
  s.reserve(count * 2 + 2);
  for (size_t i = 0; i < count; ++i) s += i ? ",0" : "0";
  return s + "]";
}

// Two bytes that are not UTF-8 (a lone continuation byte and 0xFF).
inline const char* kNotUtf8 = "\x80\xff";

// Replaces the first "@" in `text` with `what` (the damaged part of a good file).
inline std::string with(std::string text, const std::string& what) {
  auto at = text.find('@');
  if (at != std::string::npos) text.replace(at, 1, what);
  return text;
}

// Writes `text` to `path`; the text "<folder>" makes a folder there instead.
inline void writeOrFolder(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path.parent_path());
  if (text == "<folder>")
    std::filesystem::create_directories(path);
  else
    std::ofstream(path, std::ios::binary) << text;
}

}  // namespace test_support
