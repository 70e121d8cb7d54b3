#pragma once
// What the end-to-end tests share: running the real binary, reading its
// trace and its screenshot.

#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace e2e {

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  const unsigned char* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool near(int x, int y, const int (&c)[3], int tol) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const unsigned char* p = at(x, y);
    return std::abs(p[0] - c[0]) <= tol && std::abs(p[1] - c[1]) <= tol && std::abs(p[2] - c[2]) <= tol;
  }
};

inline std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A missing or unreadable file gives an empty image.
inline Png loadPng(const std::filesystem::path& p) {
  Png png;
  int n = 0;
  if (unsigned char* px = stbi_load(p.string().c_str(), &png.width, &png.height, &n, 3)) {
    png.rgb.assign(px, px + static_cast<size_t>(png.width) * png.height * 3);
    stbi_image_free(px);
  }
  return png;
}

inline std::vector<nlohmann::json> readTrace(const std::filesystem::path& p) {
  std::vector<nlohmann::json> events;
  std::ifstream in(p);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) events.push_back(nlohmann::json::parse(line, nullptr, false));
  return events;
}

// Runs a shell command line; its exit code, or -1 when it did not exit.
inline int run(const std::string& cmd) {
  int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Grey-level variance: near 0 for a flat, empty frame.
inline double variance(const Png& p) {
  double sum = 0, sum2 = 0;
  const size_t n = p.rgb.size() / 3;
  for (size_t i = 0; i < n; ++i) {
    double v = (p.rgb[i * 3] + p.rgb[i * 3 + 1] + p.rgb[i * 3 + 2]) / 3.0;
    sum += v;
    sum2 += v * v;
  }
  return n ? sum2 / n - (sum / n) * (sum / n) : 0;
}

inline bool displayAvailable() {
  const char* display = std::getenv("DISPLAY");
  return display && *display;
}

// A frame of a fixture scene under tests/fixtures/<fixture>: its exit code,
// what it printed and the picture of frame `at`, taken by `binary` in a
// folder of its own. With NH_SHOTS_DIR set, the picture is kept there as
// <name>.png.
struct FixtureShot {
  int code = -1;
  std::string output;
  Png png;
};

inline FixtureShot shootFixture(const std::string& binary, const std::string& fixture,
                                const std::string& scene, int frames, int at, const std::string& name) {
  namespace fs = std::filesystem;
  const char* src = std::getenv("NH_SOURCE_DIR");
  const fs::path source = src && *src ? fs::path(src) : fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  const fs::path shot = dir / (name + ".png"), log = dir / "out.txt";
  const std::string cmd = "'" + binary + "' --assets '" + (source / "tests/fixtures" / fixture).string() +
                          "' --scene " + scene + " --frame-time 0.0333 --frames " + std::to_string(frames) +
                          " --screenshot '" + shot.string() + "@" + std::to_string(at) + "' --data-dir '" +
                          (dir / "data").string() + "' > '" + log.string() + "' 2>&1";
  FixtureShot out;
  out.code = run(cmd);
  out.output = readAll(log);
  out.png = loadPng(shot);
  if (const char* keep = std::getenv("NH_SHOTS_DIR"); keep && *keep) {
    fs::create_directories(keep);
    fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
  return out;
}

// A frame of the real game scene played by `script` from the settings in
// `prefs` (JSON, or empty for a first run): its exit code, what it printed,
// its trace and the picture of frame `at`. With NH_SHOTS_DIR set, the picture
// is kept there as <name>.png.
struct GameShot {
  int code = -1;
  std::string output;
  std::vector<nlohmann::json> events;
  Png png;
};

inline GameShot shootGame(const std::string& binary, const std::string& name, const std::string& script,
                          int at, int seed, const std::string& prefs = "") {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  if (!prefs.empty()) std::ofstream(dir / "data" / "prefs.json") << prefs;
  std::ofstream(dir / "script.txt") << script;
  const fs::path trace = dir / "trace.jsonl", shot = dir / (name + ".png"), log = dir / "out.txt";
  const std::string cmd = "'" + binary + "' --scene Game --frame-time 0.0333333 --frames " +
                          std::to_string(at + 2) + " --seed " + std::to_string(seed) + " --trace '" +
                          trace.string() + "' --screenshot '" + shot.string() + "@" + std::to_string(at) +
                          "' --script '" + (dir / "script.txt").string() + "' --data-dir '" +
                          (dir / "data").string() + "' > '" + log.string() + "' 2>&1";
  GameShot out;
  out.code = run(cmd);
  out.output = readAll(log);
  out.events = readTrace(trace);
  out.png = loadPng(shot);
  if (const char* keep = std::getenv("NH_SHOTS_DIR"); keep && *keep && fs::exists(shot)) {
    fs::create_directories(keep);
    fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);
  }
  fs::remove_all(dir);
  return out;
}

}  // namespace e2e
