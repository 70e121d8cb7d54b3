// The real binary, headless, ended by a signal: a setting changed by the
// script and never saved by the game is in the store afterwards, because the
// run left through its normal shutdown. Two copies on one data folder: the
// second says once that it only reads, and the first copy's settings win.
//
// A run is started with --report-start and signalled once its first frame is
// done (the FIRST_FRAME line on stderr), so nothing here waits on a clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/running_game.h"

namespace {
using test_support::Running;
namespace fs = std::filesystem;

// A bound in case a signal is ever missed: the run then ends by itself with
// exit code 0 and the test fails instead of hanging.
constexpr const char* kFrameBound = "200000";

class SignalRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("nh_signal_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
            "_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path script(const std::string& name, const std::string& text) {
    fs::path p = dir_ / name;
    std::ofstream(p) << text;
    return p;
  }
  // A headless run on the game scene with its settings in the scratch folder.
  std::vector<std::string> headless(const fs::path& scriptFile, const char* frames = kFrameBound) {
    return {"--headless", "--scene",
            "Game",       "--frames",
            frames,       "--report-start",
            "--script",   scriptFile.string(),
            "--data-dir", (dir_ / "data").string()};
  }
  // The stored value of a float key, or NaN when absent.
  double storedFloat(const std::string& key) {
    std::ifstream in(dir_ / "data" / "prefs.json");
    auto doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded() || !doc.contains(key) || !doc[key].contains("float")) return std::nan("");
    return doc[key]["float"].get<double>();
  }

  fs::path dir_;
};

TEST_F(SignalRun, ASignalEndsTheRunThroughItsShutdownAndTheSettingIsSaved) {
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    fs::remove_all(dir_ / "data");
    // The console's pref command writes without saving; only the shutdown saves.
    const fs::path s = script("pref.txt", "0 do pref float SoundVolume 0.25\n");
    Running game(NH_APP_BINARY, headless(s));
    ASSERT_TRUE(game.waitFor("FIRST_FRAME")) << game.output();
    game.signal(sig);
    const int code = game.finish();
    EXPECT_EQ(code, 128 + sig) << "the run ends normally and says it was stopped:\n" << game.output();
    EXPECT_NE(game.output().find("received: ending the run through its normal shutdown"), std::string::npos)
        << game.output();
    EXPECT_DOUBLE_EQ(storedFloat("SoundVolume"), 0.25) << game.output();
  }
}

TEST_F(SignalRun, TheSecondCopyOnOneFolderOnlyReadsAndSaysSoOnce) {
  Running first(NH_APP_BINARY, headless(script("first.txt", "0 do pref float SoundVolume 0.5\n")));
  ASSERT_TRUE(first.waitFor("FIRST_FRAME")) << first.output();

  // The second copy runs a few frames, changes the same key and quits: it
  // must not save, must not fail, and says why once.
  Running second(NH_APP_BINARY, headless(script("second.txt", "0 do pref float SoundVolume 0.9\n"), "5"));
  EXPECT_EQ(second.finish(), 0) << second.output();
  const std::string& out = second.output();
  const std::string notice = "another copy of the game is using";
  ASSERT_NE(out.find(notice), std::string::npos) << out;
  EXPECT_EQ(out.find(notice, out.find(notice) + 1), std::string::npos) << "said once:\n" << out;
  EXPECT_EQ(out.find("could not save"), std::string::npos) << out;
  EXPECT_TRUE(std::isnan(storedFloat("SoundVolume"))) << "the second copy saved";

  first.signal(SIGTERM);
  EXPECT_EQ(first.finish(), 128 + SIGTERM) << first.output();
  EXPECT_DOUBLE_EQ(storedFloat("SoundVolume"), 0.5) << first.output();
  EXPECT_EQ(first.output().find(notice), std::string::npos) << first.output();
}

}  // namespace
