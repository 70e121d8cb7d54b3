// The weapons played as a player would, through the real binary: headless
// runs of the game scene driven by scripts and console commands, read back
// from their traces. The fruit launcher from its pickup (crawled into,
// confirmed on its panel, five presses of Pick), and the chest's weapons on
// the second controller beside the pickup's on the first.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kScript =
    "0 do teleport Player 1.6 0.05 0.4\n"
    "2 do aim RocketLauncherPickup\n"
    "20-70 axis Vertical 1\n"
    "71 axis Vertical 0\n"
    "80 do click Canvas/PickupPanel/Confirm\n"
    "90 do aim Sofa\n"
    "100 press Pick\n"
    "110 press Pick\n"
    "120 press Pick\n"
    "130 press Pick\n"
    "140 press Pick\n";

struct Trace {
  std::vector<json> events;
  // Frame of the first event of `type` (and `path`, when given) with `key` = `value`; -1 when none.
  int frameOf(const std::string& type, const std::string& path, const std::string& key = "",
              const std::string& value = "") const {
    for (const json& e : events)
      if (e.value("type", "") == type && (path.empty() || e.value("path", "") == path) &&
          (key.empty() || e.value(key, "") == value))
        return e.value("frame", -1);
    return -1;
  }
};

// One headless run of `script` over `frames` frames, its trace read back.
class GameRun : public ::testing::Test {
 protected:
  void play(const char* script, int frames) {
    dir_ = fs::temp_directory_path() / ("nh_weapons_run_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "script.txt") << script;
    const std::string cmd = std::string("'") + NH_APP_BINARY + "' --headless --scene Game --frames " +
                            std::to_string(frames) + " --seed 3" + " --script '" +
                            (dir_ / "script.txt").string() + "' --trace '" + (dir_ / "trace.jsonl").string() +
                            "' --data-dir '" + (dir_ / "data").string() + "' > '" +
                            (dir_ / "out.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir_ / "trace.jsonl");
    for (std::string line; std::getline(in, line);) {
      json j = json::parse(line, nullptr, false);
      if (!j.is_discarded()) trace_.events.push_back(j);
    }
    std::ifstream out(dir_ / "out.txt");
    std::stringstream ss;
    ss << out.rdbuf();
    output_ = ss.str();
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The run ended well: no error, no warning, every command taken.
  void expectCleanRun() const {
    ASSERT_EQ(code_, 0) << output_;
    for (const json& e : trace_.events) {
      ASSERT_NE(e.value("type", ""), "error") << e.dump();
      EXPECT_NE(e.value("type", ""), "warning") << e.dump();
      if (e.value("type", "") == "command") {
        EXPECT_TRUE(e.value("ok", false)) << e.dump();
      }
    }
  }
  int count(const std::string& type) const {
    int n = 0;
    for (const json& e : trace_.events) n += e.value("type", "") == type;
    return n;
  }

  fs::path dir_;
  int code_ = -1;
  std::string output_;
  Trace trace_;
};

class LauncherRun : public GameRun {
 protected:
  void SetUp() override { play(kScript, 160); }
};

TEST_F(LauncherRun, FiveShotsCountDownAndTheFifthGivesThePickupBack) {
  expectCleanRun();
  const std::string count = "Canvas/BulletCountText", pickup = "WeaponPickups/RocketLauncherPickup";
  const int offered = trace_.frameOf("pickup_offered", "", "object", "RocketLauncherPickup");
  ASSERT_GE(offered, 20) << "the baby never crawled into the pickup";
  EXPECT_LT(offered, 71);
  EXPECT_EQ(
      trace_.frameOf("text", "Canvas/PickupPanel/Question", "text", "Do You want to try Fruit Launcher?"),
      offered);
  EXPECT_EQ(trace_.frameOf("hidden", pickup), 80) << "hidden at the confirm";
  EXPECT_EQ(trace_.frameOf("text", count, "text", "5/5"), 80);

  // Each press is one shot, in the frame it lands.
  const char* after[] = {"4/5", "3/5", "2/5", "1/5", ""};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(trace_.frameOf("text", count, "text", after[i]), 100 + 10 * i) << after[i];
  int shots = 0, flagged = 0;
  for (const json& e : trace_.events) {
    shots += e.value("type", "") == "weapon_shot";
    flagged += e.value("type", "") == "log" && e.value("message", "") == "ThrownByPlayer True";
  }
  EXPECT_EQ(shots, 5);
  EXPECT_EQ(flagged, 5);
  EXPECT_EQ(trace_.frameOf("pick", ""), -1) << "no press picked anything up";
  // The fifth puts the launcher away, brings the play buttons and the pickup back.
  EXPECT_EQ(trace_.frameOf("hidden", "Player/Weapons/RocketLauncher"), 140);
  EXPECT_EQ(trace_.frameOf("hidden", "Canvas/FireButton"), 140);
  EXPECT_EQ(trace_.frameOf("shown", pickup), 140);
  int playButtonsBack = -1;
  for (const json& e : trace_.events)
    if (e.value("type", "") == "shown" && e.value("path", "") == "Canvas/PlayerControls/PlayButtons")
      playButtonsBack = e.value("frame", -1);
  EXPECT_EQ(playButtonsBack, 140);
}

// A chest's weapons arrive on the second controller by the handlers' names
// (as a chest's reward calls them); the pickup's bow on the first.
constexpr const char* kSecondHandScript =
    "0 do teleport Player 1.6 0.05 0.4\n"
    "2 do aim Sofa\n"
    "5 do call Player:Pick_Throw_Manager pickRocketLauncher\n"
    "10 press Pick\n"
    "20 do click Canvas/SecondFireButton\n"
    "30 do call Player:Pick_Throw_Manager pickWaterGun\n"
    "40-69 hold WaterFire\n"
    "80 do call Player:PickAndThrow PickBow\n"
    "90 press Pick\n"
    "100 do call Player:Pick_Throw_Manager pickShockGun\n"
    "110-129 hold WaterFire\n";

class SecondHandRun : public GameRun {
 protected:
  void SetUp() override { play(kSecondHandScript, 140); }
  // Frames of every shown or hidden event of `path`, in order.
  std::vector<int> framesOf(const std::string& type, const std::string& path) const {
    std::vector<int> out;
    for (const json& e : trace_.events)
      if (e.value("type", "") == type && e.value("path", "") == path) out.push_back(e.value("frame", -1));
    return out;
  }
};

TEST_F(SecondHandRun, ChestWeaponsFireAndSprayFromTheirOwnSetAndGiveWayToAPickupsWeapon) {
  expectCleanRun();
  const std::string mine = "Canvas/SecondBulletCountText", first = "Canvas/BulletCountText";
  const std::string set = "Player/SecondWeapons/";
  // The launcher in the hands with its own count; the Pick press and the
  // click of its own button are one shot each.
  EXPECT_EQ(trace_.frameOf("shown", set + "RocketLauncher"), 5);
  EXPECT_EQ(trace_.frameOf("text", mine, "text", "5/5"), 5);
  EXPECT_EQ(trace_.frameOf("hidden", "Canvas/PlayerControls/PlayButtons"), 5);
  EXPECT_EQ(trace_.frameOf("text", mine, "text", "4/5"), 10);
  EXPECT_EQ(trace_.frameOf("text", mine, "text", "3/5"), 20);
  EXPECT_EQ(trace_.frameOf("pick", ""), -1) << "the press that fired also picked";

  // The water gun replaces it; a hold sprays its stream only.
  EXPECT_EQ(trace_.frameOf("hidden", set + "RocketLauncher"), 30);
  EXPECT_EQ(trace_.frameOf("text", mine, "text", ""), 30);
  EXPECT_EQ(framesOf("shown", set + "WaterGun/Muzzle/WaterStream"), std::vector<int>{40});
  const std::vector<int> waterOff = framesOf("hidden", set + "WaterGun/Muzzle/WaterStream");
  ASSERT_EQ(waterOff.size(), 1u);
  EXPECT_GT(waterOff[0], 60) << "stopped before the release";
  EXPECT_TRUE(framesOf("shown", "Player/Weapons/WaterGun/Muzzle/WaterStream").empty())
      << "one hold sprayed from both controllers";

  // The pickup's bow puts the chest's gun away, and the next chest's gun the bow.
  EXPECT_EQ(trace_.frameOf("hidden", set + "WaterGun"), 80);
  EXPECT_EQ(trace_.frameOf("shown", "Player/Weapons/Bow"), 80);
  EXPECT_EQ(trace_.frameOf("text", first, "text", "4/5"), 90) << "the press is the bow's now";
  EXPECT_EQ(trace_.frameOf("hidden", "Player/Weapons/Bow"), 100);
  EXPECT_EQ(trace_.frameOf("text", first, "text", ""), 100);
  EXPECT_EQ(framesOf("shown", set + "ShockGun/Muzzle/ShockStream"), std::vector<int>{110});
  EXPECT_TRUE(framesOf("shown", "Player/Weapons/ShockGun/Muzzle/ShockStream").empty());
  EXPECT_EQ(count("weapon_shot"), 3);
  int flagged = 0;
  for (const json& e : trace_.events)
    flagged += e.value("type", "") == "log" && e.value("message", "") == "ThrownByPlayer True";
  EXPECT_EQ(flagged, 0) << "the second controller's fruit writes no log line";
}

}  // namespace
