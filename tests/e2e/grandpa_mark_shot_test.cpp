// GrandPa's mark in a window (a virtual display under scripts/xvfb-run.sh),
// checked on its screenshots: angry, chasing and shocked, each drawn where
// the mark's box falls on screen, in its own colour, and gone from the same
// frame of a second run that hides the mark. With NH_SHOTS_DIR set, the
// pictures are kept there (the README's).

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kMark = "GrandPa/Head/AngerMark";

struct Look {
  const char* name;  // the trace's name of the look
  const char* shot;  // the picture's file name
  int frame;
  std::function<bool(const unsigned char*)> colour;  // a pixel of the look's own colour
};

const Look kLooks[] = {
    {"angry", "grandpa_mark_angry", 20,
     [](const unsigned char* c) { return c[0] > 130 && c[1] < 70 && c[2] < 70; }},
    {"chasing", "grandpa_mark_chasing", 72,
     [](const unsigned char* c) { return c[0] > 170 && c[1] > 60 && c[1] < 170 && c[2] < 60; }},
    {"shocked", "grandpa_mark_shocked", 100,
     [](const unsigned char* c) { return c[0] > 170 && c[1] > 170 && c[2] < 120; }},
};
constexpr int kFrames = 102;

// GrandPa held in the open middle of the TV lawn, 4 m before the baby, the
// camera on him: angered at frame 4 (his chase sets off 1.5 s later, its bar up half a
// second after), shocked at 80.
std::string script(bool hideMark) {
  std::string s =
      "0 do teleport Player 2.4 0.05 3.3\n2 do aim GrandPa\n4 do call GrandPa GetAngry\n"
      "80 do call GrandPa GetShocked\n";
  for (int f = 1; f < kFrames; ++f) s += std::to_string(f) + " do teleport GrandPa 6.3 0 4.6\n";
  if (hideMark)
    s += "1 do call GrandPa HideMark\n";
  else
    for (const Look& l : kLooks) s += std::to_string(l.frame) + " do screenrect " + kMark + "\n";
  return s;
}

struct MarkRun {
  int code = -1;
  std::string output;
  std::vector<json> events;
  std::vector<e2e::Png> shots;  // one a look
};

MarkRun play(bool hideMark) {
  const std::string name = hideMark ? "mark_hidden" : "mark_shown";
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  std::ofstream(dir / "script.txt") << script(hideMark);
  std::string cmd = "'" + std::string(NH_APP_BINARY) + "' --scene Game --frame-time 0.0333333 --frames " +
                    std::to_string(kFrames) + " --seed 1 --trace '" + (dir / "trace.jsonl").string() +
                    "' --script '" + (dir / "script.txt").string() + "' --data-dir '" +
                    (dir / "data").string() + "'";
  for (const Look& l : kLooks)
    cmd += " --screenshot '" + (dir / (std::string(l.shot) + ".png")).string() + "@" +
           std::to_string(l.frame) + "'";
  cmd += " > '" + (dir / "out.txt").string() + "' 2>&1";
  MarkRun r;
  r.code = e2e::run(cmd);
  r.output = e2e::readAll(dir / "out.txt");
  r.events = e2e::readTrace(dir / "trace.jsonl");
  const char* keep = std::getenv("NH_SHOTS_DIR");
  for (const Look& l : kLooks) {
    const fs::path shot = dir / (std::string(l.shot) + ".png");
    r.shots.push_back(e2e::loadPng(shot));
    if (!hideMark && keep && *keep && fs::exists(shot)) {
      fs::create_directories(keep);
      fs::copy_file(shot, fs::path(keep) / shot.filename(), fs::copy_options::overwrite_existing);
    }
  }
  fs::remove_all(dir);
  return r;
}

// The look the trace last names at or before `frame`.
std::string lookAt(const MarkRun& r, int frame) {
  std::string look = "hidden";
  for (const json& e : r.events)
    if (e.is_object() && e.value("type", "") == "grandpa_mark" && e.value("frame", 1 << 30) <= frame)
      look = e.value("look", "");
  return look;
}

std::optional<std::array<int, 4>> markRect(const MarkRun& r, int frame) {
  for (const json& e : r.events)
    if (e.is_object() && e.value("type", "") == "screen_rect" && e.value("path", "") == kMark &&
        e.value("frame", -1) == frame) {
      const double x = e["x"].get<double>(), y = e["y"].get<double>();
      return std::array<int, 4>{static_cast<int>(x), static_cast<int>(y),
                                static_cast<int>(x + e["w"].get<double>()) + 1,
                                static_cast<int>(y + e["h"].get<double>()) + 1};
    }
  return std::nullopt;
}

template <class P>
double share(const e2e::Png& p, const std::array<int, 4>& r, P pred) {
  const int x0 = std::max(0, r[0]), y0 = std::max(0, r[1]), x1 = std::min(p.width, r[2]),
            y1 = std::min(p.height, r[3]);
  size_t hit = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all)
      if (pred(x, y)) ++hit;
  return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
}

bool differs(const e2e::Png& a, const e2e::Png& b, int x, int y) {
  const unsigned char *p = a.at(x, y), *q = b.at(x, y);
  return std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 60;
}

TEST(GrandPaMarkShot, EachLookIsDrawnOverHisHeadAndGoneWhenHidden) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const MarkRun shown = play(false), hidden = play(true);
  for (const MarkRun* r : {&shown, &hidden}) {
    ASSERT_EQ(r->code, 0) << r->output;
    for (const json& e : r->events) {
      ASSERT_NE(e.value("type", ""), "error") << e.dump();
      EXPECT_NE(e.value("type", ""), "warning") << e.dump();
    }
  }
  for (size_t i = 0; i < std::size(kLooks); ++i) {
    const Look& l = kLooks[i];
    SCOPED_TRACE(l.name);
    const e2e::Png &with = shown.shots[i], &without = hidden.shots[i];
    ASSERT_EQ(with.width, 1280) << "no screenshot written:\n" << shown.output;
    ASSERT_EQ(without.width, 1280) << "no screenshot written:\n" << hidden.output;
    EXPECT_GT(e2e::variance(with), 150) << "a flat frame: nothing was drawn";
    EXPECT_EQ(lookAt(shown, l.frame), l.name);
    EXPECT_EQ(lookAt(hidden, l.frame), "hidden");

    auto rect = markRect(shown, l.frame);
    ASSERT_TRUE(rect) << "the mark's box was not traced";
    const int w = (*rect)[2] - (*rect)[0], h = (*rect)[3] - (*rect)[1];
    EXPECT_GE(std::min(w, h), 25) << "too small to read at a glance";
    EXPECT_TRUE((*rect)[0] >= 0 && (*rect)[1] >= 0 && (*rect)[2] <= with.width && (*rect)[3] <= with.height)
        << "not all on screen";
    // In the mark's box the two frames differ, in the look's colour; the mark
    // is no block: the scene shows between its strokes. (The box is the
    // world box of its turned shapes, so a thin bolt fills little of it.)
    const double changed = share(with, *rect, [&](int x, int y) { return differs(with, without, x, y); });
    EXPECT_GT(changed, 0.05) << "the mark's box looks the same with the mark hidden";
    EXPECT_LT(changed, 0.85) << "a block, not a mark";
    const double own = share(with, *rect, [&](int x, int y) { return l.colour(with.at(x, y)); });
    EXPECT_GT(own, 0.03) << "the look's colour is missing from its box";
    // Everything else is the same frame (a margin round the box for its edges).
    const std::array<int, 4> outside{0, 0, with.width, with.height};
    const std::array<int, 4> margin{(*rect)[0] - 8, (*rect)[1] - 8, (*rect)[2] + 8, (*rect)[3] + 8};
    const double elsewhere = share(with, outside, [&](int x, int y) {
      const bool inMark = x >= margin[0] && x < margin[2] && y >= margin[1] && y < margin[3];
      return !inMark && differs(with, without, x, y);
    });
    EXPECT_LT(elsewhere, 0.002) << "the runs differ away from the mark";
  }
}

}  // namespace
