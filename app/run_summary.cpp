/*
 * Tallies trace events during a run and words them for a person, and builds a command line that
 * plays the run again with a screenshot. start hooks count up as a trace observer, count sorts
 * events by type into counters and lists, and text only reads them, so it also works after stop.
 * start resets nothing, so starting again adds to the same tallies. screenshotHint works from the
 * options, frame count and seed alone, not from the tallies.
 */
#include "app/run_summary.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/trace.h"

#ifndef NH_DEFAULT_ASSETS
#define NH_DEFAULT_ASSETS "assets"
#endif

namespace app {
namespace fs = std::filesystem;

namespace {

std::string seconds(double s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", s);
  return buf;
}

std::string plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A path as short as it can be said from here: relative inside the working
// folder, absolute outside it.
std::string fromHere(const fs::path& p) {
  std::error_code ec;
  fs::path abs = fs::weakly_canonical(p, ec);
  if (ec) return p.string();
  // From /work/game, /work/game/build/app becomes build/app, while /work/tools/app would begin
  // with '..' and is given in full.
  fs::path rel = abs.lexically_relative(fs::current_path(ec));
  if (ec || rel.empty() || *rel.begin() == "..") return abs.string();
  return rel.string();
}

// An empty string becomes '' so that it still counts as an argument, and a single quote closes,
// escapes and reopens the quoting: it's becomes 'it'\''s'.
std::string shellWord(const std::string& s) {
  if (!s.empty() &&
      s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-./@=+:,") ==
          std::string::npos)
    return s;
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// The shortest digits that read back as the same float, so the window steps
// exactly as the headless run did.
std::string exactFloat(float v) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return ec == std::errc() ? std::string(buf, end) : std::to_string(v);
}

}  // namespace

std::string grandpaRoomName(int64_t index) {
  static const char* const kRooms[] = {"kitchen", "TV lawn", "bedroom", "laundry room"};
  if (index >= 0 && index < static_cast<int64_t>(std::size(kRooms))) return kRooms[index];
  return "room " + std::to_string(index);
}

void RunSummary::start() {
  // 0 stands for not observing, so a repeated start doesn't count events twice.
  if (observer_) return;
  observer_ = engine::Trace::addObserver([this](const engine::TraceEvent& e) { count(e); });
}

void RunSummary::stop() {
  if (observer_) engine::Trace::removeObserver(observer_);
  observer_ = 0;
}

void RunSummary::count(const engine::TraceEvent& e) {
  if (e.type == "grandpa_route") {
    const engine::TraceValue* room = e.get("room");
    // A walk whose room is absent or not an integer is left out of the list and of the walk count.
    if (room && std::holds_alternative<int64_t>(*room)) rooms_.push_back(std::get<int64_t>(*room));
  } else if (e.type == "pick") {
    ++picks_;
  } else if (e.type == "throw") {
    ++throws_;
  } else if (e.type == "grandpa_hit") {
    ++hits_;
  } else if (e.type == "grandpa_catch") {
    // caughtAt_ starts at -1, so the first catch sets it and later ones leave it alone.
    if (caughtAt_ < 0) caughtAt_ = e.time;
  } else if (e.type == "objective_completed") {
    objectives_.push_back(e.str("objective"));
  }
}

std::string RunSummary::text(const Run& run) const {
  std::string rooms;
  std::vector<int64_t> seen;
  // Rooms are named once, in order of first visit, but repeat walks still count: indexes 0, 1, 0
  // give 'kitchen, TV lawn (3 walks)'.
  for (int64_t r : rooms_) {
    if (std::find(seen.begin(), seen.end(), r) != seen.end()) continue;
    seen.push_back(r);
    rooms += (rooms.empty() ? "" : ", ") + grandpaRoomName(r);
  }
  rooms = rooms.empty() ? "nowhere yet"
                        : rooms + " (" + plural(static_cast<int>(rooms_.size()), "walk", "walks") + ")";

  std::string out = "Run summary: " + plural(static_cast<int>(run.frames), "frame", "frames") + ", " +
                    seconds(run.gameTime) + " of game time (seed " + std::to_string(run.seed) + ")\n";
  out += "  GrandPa walked to: " + rooms + "\n";
  out += "  picks:             " + std::to_string(picks_) + "\n";
  out += "  throws:            " + std::to_string(throws_) + "\n";
  out += "  hits on GrandPa:   " + std::to_string(hits_) + "\n";
  out += "  caught:            " + (caught() ? "yes, at " + seconds(caughtAt_) : std::string("no")) + "\n";
  out += "  objectives done:   " + (objectives_.empty() ? "none" : std::to_string(objectives_.size())) + "\n";
  for (const std::string& o : objectives_) out += "    - " + o + "\n";
  return out;
}

std::string screenshotHint(const Options& o, int64_t frames, uint64_t seed) {
  std::error_code ec;
  // The link names the running program; if it can't be read, the plain program name stands in.
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  std::string cmd = fromHere(fs::path(NH_DEFAULT_ASSETS).parent_path() / "scripts" / "xvfb-run.sh") + " " +
                    (ec ? std::string("nappy-havoc") : fromHere(exe));
  if (!o.scene.empty()) cmd += " --scene " + shellWord(o.scene);
  cmd += " --seed " + std::to_string(seed) + " --frame-time " + exactFloat(o.frameTime) + " --frames " +
         std::to_string(frames);
  if (!o.scriptFile.empty()) cmd += " --script " + shellWord(o.scriptFile);
  if (!o.dataDir.empty()) cmd += " --data-dir " + shellWord(o.dataDir);
  if (!o.assetsDir.empty()) cmd += " --assets " + shellWord(o.assetsDir);
  // The same number goes to --frames and to the screenshot, so the picture is of the last frame
  // run.
  cmd += " --screenshot nappy-havoc-end.png@" + std::to_string(frames);
  return "To see the game at the end of this run, play it again in a virtual window and open the PNG\n"
         "(every frame is drawn, so it takes a while; a smaller number in both places is quicker):\n  " +
         cmd + "\n";
}

}  // namespace app
