// A windowed run ended by SIGTERM or SIGINT leaves through the same shutdown
// as a headless one: the setting the script changed is saved. SDL, which
// would turn these signals into its own quit event, leaves them to the game.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "e2e_support.h"
#include "tests/support/running_game.h"

namespace {
namespace fs = std::filesystem;

TEST(SignalWindow, ASignalEndsAWindowedRunAndTheSettingIsSaved) {
  if (!e2e::displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
  const fs::path dir = fs::temp_directory_path() / ("nh_e2e_signal_" + std::to_string(::getpid()));
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE("signal " + std::to_string(sig));
    fs::remove_all(dir);
    fs::create_directories(dir / "data");
    std::ofstream(dir / "pref.txt") << "0 do pref float Sensitivity 2.5\n";
    // Bounded, so that a missed signal ends in a failure rather than a hang.
    test_support::Running game(NH_APP_BINARY,
                               {"--scene", "Demo", "--frames", "20000", "--report-start", "--script",
                                (dir / "pref.txt").string(), "--data-dir", (dir / "data").string()});
    ASSERT_TRUE(game.waitFor("FIRST_FRAME")) << game.output();
    game.signal(sig);
    EXPECT_EQ(game.finish(), 128 + sig) << game.output();
    std::ifstream in(dir / "data" / "prefs.json");
    auto doc = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << game.output();
    EXPECT_EQ(doc["Sensitivity"], nlohmann::json({{"float", 2.5}})) << game.output();
  }
  fs::remove_all(dir);
}

}  // namespace
