// One run of the real game scene in a window (a virtual display under
// scripts/xvfb-run.sh) that equips every toy weapon in turn, sprays GrandPa
// with water and with the shock gun and walks into a pickup, with a
// screenshot of each; every picture is checked for what it is about.
// With NH_SHOTS_DIR set, the screenshots are kept there (the README's pictures).

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

struct Shot {
  const char* name;
  int frame;          // 1/30 s frames
  const char* shown;  // an object shown by then (and not hidden again)
};

const Shot kShots[] = {
    {"weapon_launcher", 16, "Player/Weapons/RocketLauncher"},
    {"weapon_water_spray", 38, "Player/Weapons/WaterGun/Muzzle/WaterStream"},
    {"weapon_bow", 56, "Player/Weapons/Bow"},
    {"weapon_crossbow", 71, "Player/Weapons/CrossBow"},
    {"weapon_shock_spray", 93, "Player/Weapons/ShockGun/Muzzle/ShockStream"},
    {"weapon_pickup_panel", 120, "Canvas/PickupPanel"},
    // The launcher as a chest gives it: on the second controller, its own model and count.
    {"weapon_chest_launcher", 132, "Player/SecondWeapons/RocketLauncher"},
};

// GrandPa held in the open middle of the TV lawn, 2.4 m in front of the baby, the camera on him.
std::string script() {
  std::string s = "0 do rects on\n0 do teleport Player 4.0 0.05 4.0\n";
  for (int f = 1; f <= 96; ++f) s += std::to_string(f) + " do teleport GrandPa 6.3 0 4.6\n";
  // Then away in the bedroom, so that the angry GrandPa leaves the pickup alone.
  for (int f = 97; f <= 121; ++f) s += std::to_string(f) + " do teleport GrandPa -12 0 -6\n";
  for (int f = 122; f <= 135; ++f) s += std::to_string(f) + " do teleport GrandPa 6.3 0 4.6\n";
  s += "2 do aim GrandPa\n"
       "5 do call Player:PickAndThrow pickRocketLauncher\n"
       "12 do click Canvas/FireButton\n"
       "20 do call Player:PickAndThrow pickWaterGun\n"
       "22-39 hold WaterFire\n"
       "45 do call Player:PickAndThrow PickBow\n"
       "60 do call Player:PickAndThrow PickCrossBow_2\n"
       "75 do call Player:PickAndThrow pickShockGun\n"
       "77-94 hold WaterFire\n"
       "100 do call Player DisableAllWeapons\n"
       "102 do teleport Player 5.4 0.05 3.2\n"
       "103 do aim WaterGunPickup\n"
       "106 axis Vertical 1\n"
       "116 axis Vertical 0\n"
       "122 do click Canvas/PickupPanel/Cancel\n"
       "122 do teleport Player 4.0 0.05 4.0\n"
       "123 do aim GrandPa\n"
       "125 do call Player:Pick_Throw_Manager pickRocketLauncher\n"
       "128 do click Canvas/SecondFireButton\n";
  return s;
}

struct GameRun {
  bool skipped = false;
  int code = -1;
  std::string output;
  std::vector<json> events;
  std::map<std::string, e2e::Png> pngs;
  // The last shown/hidden event of `path` at or before `frame` was "shown".
  bool shownAt(const std::string& path, int frame) const {
    std::string last;
    for (const json& e : events)
      if (e.value("path", "") == path && e.value("frame", 1 << 30) <= frame &&
          (e.value("type", "") == "shown" || e.value("type", "") == "hidden"))
        last = e.value("type", "");
    return last == "shown";
  }
  bool textAt(const std::string& path, const std::string& text, int frame) const {
    for (const json& e : events)
      if (e.value("type", "") == "text" && e.value("path", "") == path && e.value("text", "") == text &&
          e.value("frame", 1 << 30) <= frame)
        return true;
    return false;
  }
  bool traced(const std::string& type, int frame) const {
    for (const json& e : events)
      if (e.value("type", "") == type && e.value("frame", 1 << 30) <= frame) return true;
    return false;
  }
};

const GameRun& theRun() {
  static GameRun r = [] {
    GameRun out;
    if (!e2e::displayAvailable()) {
      out.skipped = true;
      return out;
    }
    const fs::path dir = fs::temp_directory_path() / ("nh_e2e_weapons_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "script.txt") << script();
    std::string cmd = std::string("'") + NH_APP_BINARY +
                      "' --scene Game --frame-time 0.0333333 --frames 136 --seed 1" + " --trace '" +
                      (dir / "trace.jsonl").string() + "' --script '" + (dir / "script.txt").string() +
                      "' --data-dir '" + (dir / "data").string() + "'";
    for (const Shot& s : kShots)
      cmd += " --screenshot '" + (dir / (std::string(s.name) + ".png")).string() + "@" +
             std::to_string(s.frame) + "'";
    cmd += " > '" + (dir / "out.txt").string() + "' 2>&1";
    out.code = e2e::run(cmd);
    out.output = e2e::readAll(dir / "out.txt");
    out.events = e2e::readTrace(dir / "trace.jsonl");
    const char* dest = std::getenv("NH_SHOTS_DIR");
    for (const Shot& s : kShots) {
      const fs::path png = dir / (std::string(s.name) + ".png");
      out.pngs[s.name] = e2e::loadPng(png);
      if (dest && *dest && fs::exists(png)) {
        fs::create_directories(dest);
        fs::copy_file(png, fs::path(dest) / png.filename(), fs::copy_options::overwrite_existing);
      }
    }
    fs::remove_all(dir);
    return out;
  }();
  return r;
}

template <class P>
double share(const e2e::Png& p, P pred) {
  size_t hit = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (pred(p.at(x, y))) ++hit;
  const size_t all = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  return all ? static_cast<double>(hit) / static_cast<double>(all) : 0;
}

class WeaponShot : public ::testing::TestWithParam<Shot> {};

TEST_P(WeaponShot, ShowsWhatItIsAbout) {
  const GameRun& r = theRun();
  if (r.skipped) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  ASSERT_EQ(r.code, 0) << r.output;
  for (const json& e : r.events) {
    ASSERT_NE(e.value("type", ""), "error") << e.dump();
    EXPECT_NE(e.value("type", ""), "warning") << e.dump();
  }
  const Shot& s = GetParam();
  const e2e::Png& p = r.pngs.at(s.name);
  ASSERT_EQ(p.width, 1280) << "no screenshot written:\n" << r.output;
  EXPECT_GT(e2e::variance(p), 150) << "a flat frame: nothing was drawn";
  EXPECT_TRUE(r.shownAt(s.shown, s.frame)) << s.shown << " is not shown";
  const std::string name = s.name;
  if (name == "weapon_launcher" || name == "weapon_chest_launcher") {
    EXPECT_TRUE(r.traced("weapon_shot", s.frame));
    if (name == "weapon_chest_launcher") {
      EXPECT_TRUE(r.textAt("Canvas/SecondBulletCountText", "4/5", s.frame)) << "no shot of its own";
      EXPECT_FALSE(r.shownAt("Canvas/FireButton", s.frame)) << "the first controller's fire button is up";
    }
    // The launcher's orange barrel over the baby's back.
    EXPECT_GT(
        share(p, [](const unsigned char* c) { return c[0] > 200 && c[1] > 100 && c[1] < 170 && c[2] < 80; }),
        0.001);
  } else if (name == "weapon_water_spray") {
    EXPECT_TRUE(r.traced("grandpa_hit", s.frame)) << "the water never reached GrandPa";
    EXPECT_GT(share(p, [](const unsigned char* c) { return c[2] > 200 && c[2] > c[0] + 60; }), 0.0005)
        << "no water drawn";
  } else if (name == "weapon_shock_spray") {
    EXPECT_TRUE(r.traced("grandpa_shocked", s.frame)) << "the shock never reached GrandPa";
  } else if (name == "weapon_pickup_panel") {
    bool asked = false;
    for (const json& e : r.events)
      asked =
          asked || (e.value("type", "") == "text" && e.value("path", "") == "Canvas/PickupPanel/Question" &&
                    e.value("text", "") == "Do You want to try Water Gun?");
    EXPECT_TRUE(asked);
    // The panel's dark blue body fills the middle of the frame.
    EXPECT_GT(share(p, [](const unsigned char* c) { return c[2] > c[0] + 15 && c[0] < 80 && c[1] < 90; }),
              0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Weapons, WeaponShot, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& i) { return std::string(i.param.name); });

}  // namespace
