// Replays a fuzz target's corpus without libFuzzer: every file of the given
// folders goes through LLVMFuzzerTestOneInput once, in name order. A crash
// fails the ctest; the sanitizer build turns memory faults into crashes too.
//
//   fuzz_scene_replay [--known LIST] DIR|FILE...
//
// LIST names inputs that still crash, one "target/file" a line ("#" starts a
// comment); they are skipped with a line saying so, until the fix lands and
// the line is removed.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> readKnown(const fs::path& list) {
  std::set<std::string> known;
  std::ifstream in(list);
  if (!in) {
    std::cerr << "replay: cannot read " << list << "\n";
    std::exit(2);
  }
  std::string line;
  while (std::getline(in, line)) {
    line = line.substr(0, line.find('#'));
    line.erase(0, line.find_first_not_of(" \t\r"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty()) known.insert(line);
  }
  return known;
}

}  // namespace

int main(int argc, char** argv) {
  std::set<std::string> known;
  std::vector<fs::path> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--known" && i + 1 < argc) {
      known = readKnown(argv[++i]);
      continue;
    }
    std::error_code ec;
    if (fs::is_directory(arg, ec)) {
      for (auto& e : fs::directory_iterator(arg))
        if (e.is_regular_file()) files.push_back(e.path());
    } else if (fs::is_regular_file(arg, ec)) {
      files.push_back(arg);
    } else {
      std::cerr << "replay: no file or folder " << arg << "\n";
      return 2;
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) {
    std::cerr << "replay: no inputs given\n";
    return 2;
  }
  int ran = 0, skipped = 0;
  for (const fs::path& f : files) {
    // Known inputs are named by their corpus folder (the target) and file name.
    std::string name = f.parent_path().filename().string() + "/" + f.filename().string();
    if (known.count(name)) {
      std::cout << "replay: skipped " << name << " (a known crash, listed until its fix lands)\n";
      ++skipped;
      continue;
    }
    std::ifstream in(f, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string bytes = ss.str();
    // Printed before the run, so a crash's output names its input.
    std::cout << "replay: " << name << " (" << bytes.size() << " bytes)\n" << std::flush;
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ++ran;
  }
  std::cout << "replay: " << ran << " inputs ran, " << skipped << " skipped\n";
  return 0;
}
