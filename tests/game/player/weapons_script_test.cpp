// The fruit launcher played as a player would, through the real binary: a
// headless run of the game scene driven by a script (crawling into the
// launcher's pickup, confirming on its panel through the console, five
// presses of Pick), read back from its trace.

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

class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("nh_weapons_run_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    std::ofstream(dir_ / "script.txt") << kScript;
    const std::string cmd =
        std::string("'") + NH_APP_BINARY + "' --headless --scene Game --frames 160 --seed 3" + " --script '" +
        (dir_ / "script.txt").string() + "' --trace '" + (dir_ / "trace.jsonl").string() + "' --data-dir '" +
        (dir_ / "data").string() + "' > '" + (dir_ / "out.txt").string() + "' 2>&1";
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

  fs::path dir_;
  int code_ = -1;
  std::string output_;
  Trace trace_;
};

TEST_F(LauncherRun, FiveShotsCountDownAndTheFifthGivesThePickupBack) {
  ASSERT_EQ(code_, 0) << output_;
  for (const json& e : trace_.events) {
    ASSERT_NE(e.value("type", ""), "error") << e.dump();
    EXPECT_NE(e.value("type", ""), "warning") << e.dump();
  }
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

}  // namespace
