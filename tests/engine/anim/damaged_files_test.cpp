// Damaged clip and controller files: each is refused with a message that
// names the file, the JSON pointer and what is wrong; the process goes on.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/anim/anim_assets.h"
#include "engine/anim/anim_json.h"
#include "tests/support/damaged_json.h"

namespace engine {
namespace {
namespace fs = std::filesystem;
using test_support::nestedArrays;
using test_support::with;
using test_support::zeros;

// One damaged text, the reader it goes to and the fault that reader must report.
struct DamagedCase {
  const char* what;
  bool controller;
  std::string text;      // "<folder>" makes a folder of the file's name
  std::string expected;  // a part of the message, which starts with "<file>: "
};

// The @ marks the spot where with() puts the value under test. In kClip it is the second position
// key, so the expected pointers start with /tracks/0/position/1.
const std::string kClip = R"({"name": "A", "tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]], @]}]})";
const std::string kEvent = R"({"name": "A", "events": [{"time": 0.5, "function": "F", "arg": @}]})";
const std::string kParams = R"({"parameters": {"P": @}, "states": [{"name": "Idle"}]})";
// The value is the third element of the condition, after the parameter and the mode, which is why
// its fault is reported at /transitions/0/conditions/0/2.
const std::string kCondition =
    R"({"parameters": {"Level": "int"}, "states": [{"name": "Idle"}, {"name": "Walk"}],
        "transitions": [{"from": "Idle", "to": "Walk", "conditions": [["Level", "Equals", @]]}]})";

// Builds a clip whose single track holds n equal keys. They all sit at time 0, which is allowed
// because key times may repeat but not decrease, so the size is the only thing wrong. With
// 1,000,001 keys of four numbers each, the numbers alone come to 4,000,004, past the limit of
// 4,000,000 values.
std::string manyKeys(size_t n) {
  std::string keys = "[";
  for (size_t i = 0; i < n; ++i) keys += std::string(i ? "," : "") + "[0,[0,0,0]]";
  return R"({"name": "A", "tracks": [{"path": "Arm", "position": )" + keys + "]}]}";
}

TEST(AnimDamagedFiles, AreRefusedWithTheirFaults) {
  // The limits are crossed one at a time. 1e999 is too large for a double and fails as JSON, while
  // 1e39 is a fine double but beyond a float (about 3.4e38), so it parses and is refused as out of
  // range. In the same way 4294967296 is 2^32, which fits 64 bits but not an int of 32, and
  // 18446744073709551615 is 2^64 - 1, too large for a signed 64-bit integer.
  const DamagedCase cases[] = {
      // depth
      {"100 000 nested arrays in a clip", false, nestedArrays(100000), "/0/0/0"},
      {"nesting in a key value", true, with(kParams, nestedArrays(200)), "/parameters/P/0/0"},
      // numbers beyond their range
      {"1e999 as a key time", false, with(kClip, "[1e999, [0, 0, 0]]"),
       "/tracks/0/position/1/0: not valid JSON at line 1, column"},
      {"-1e999 in a key value", false, with(kClip, "[0.5, [0, -1e999, 0]]"),
       "/tracks/0/position/1/1/1: not valid JSON"},
      {"a key value beyond a float", false, with(kClip, "[0.5, [0, 1e39, 0]]"),
       "/tracks/0/position/1/1/1: number out of range"},
      {"a quaternion whose squares overflow a float", false,
       R"({"name": "A", "tracks": [{"path": "Arm", "rotation": [[0, [3e38, 3e38, 0, 0]]]}]})",
       "/tracks/0/rotation/0/1/0"},  // normalised in doubles: it is a fine rotation, read on
      {"an event argument past 64 bits", false, with(kEvent, "18446744073709551615"),
       "/events/0/arg: integer out of range"},
      {"an event argument past every integer", false, with(kEvent, "1e400"), "/events/0/arg: not valid JSON"},
      {"an int default past 32 bits", true, with(kParams, R"({"int": 4294967296})"),
       "/parameters/P/int: integer out of range"},
      {"an int default past 64 bits", true, with(kParams, R"({"int": 18446744073709551615})"),
       "/parameters/P/int: integer out of range"},
      {"a float default beyond a float", true, with(kParams, R"({"float": -1e300})"),
       "/parameters/P/float: number out of range"},
      {"a condition value past 64 bits", true, with(kCondition, "18446744073709551615"),
       "/transitions/0/conditions/0/2: integer out of range"},
      // wrong types
      {"tracks that are an object", false, R"({"name": "A", "tracks": {}})", "/tracks: expected an array"},
      {"a key that is a string", false, with(kClip, R"("later")"), "/tracks/0/position/1: expected a key"},
      {"states that are a number", true, R"({"states": 3})", "/states: expected an array"},
      {"a speed that is a string", true, R"({"states": [{"name": "Idle", "speed": "fast"}]})",
       "/states/0/speed: expected a number"},
      // truncation, size, encoding, no file
      {"a truncated clip", false, R"({"name": "A", "tracks": [{"path": "Arm", "position": [[0, [0, 0)",
       "/tracks/0/position/0/1/2: not valid JSON at line 1, column"},
      {"a truncated controller", true, R"({"states": [{"name": "Idle"}, )", "/states/1: not valid JSON"},
      {"a huge key list", false, manyKeys(1'000'001), "more than 4000000 values in the file"},
      {"a huge array in a controller", true, R"({"states": )" + zeros(2'000'000) + "}",
       "/states/1000000: more than 1000000 entries"},
      {"a name that is not UTF-8", false, std::string(R"({"name": ")") + test_support::kNotUtf8 + "\"}",
       "/name: not valid JSON at line 1, column 11: syntax error while parsing value - invalid string: "
       "ill-formed UTF-8 byte"},
      {"an empty clip", false, "", "(root): empty"},
      {"an empty controller", true, "\n", "(root): empty"},
      {"a clip that is a folder", false, "<folder>", "cannot open the file (is a folder, not a file)"},
      {"a controller that is a folder", true, "<folder>", "cannot open the file (is a folder, not a file)"},
  };
  // The process id keeps test runs that go on at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("nh_anim_damaged_" + std::to_string(::getpid()));
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Cases of the same kind share one file name, so each case has to replace what the one before
    // it wrote.
    fs::path file = dir / (c.controller ? "d.controller.json" : "d.json");
    test_support::writeOrFolder(file, c.text);
    std::string error;
    bool ok;
    if (c.controller) {
      AnimatorController out;
      ok = loadControllerFile(file.string(), &out, &error);
    } else {
      AnimationClip out;
      ok = loadClipFile(file.string(), &out, &error);
    }
    // The one case that must load: 3e38 squared is 9e76, too large for a float but well within a
    // double. It is recognised by its description, so rewording `what` in the table would make it
    // count as a refusal. Its `expected` text is not checked.
    if (std::string(c.what).find("whose squares overflow") != std::string::npos) {
      EXPECT_TRUE(ok) << error;
      continue;
    }
    EXPECT_FALSE(ok);
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the message begins with the file name.
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  }
  // The checks in the loop are not fatal, so a failed case still reaches this cleanup.
  fs::remove_all(dir);
}

// The controller as the game loads it (with its "clips" map) goes through the same reader.
TEST(AnimDamagedFiles, TheControllerAssetReaderRefusesThemToo) {
  fs::path dir = fs::temp_directory_path() / ("nh_anim_damaged_asset_" + std::to_string(::getpid()));
  // The clip x.json is not written by this test. The first case therefore also shows that the bad
  // speed is what gets reported, not the absent clip.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"clips": {"a": "x.json"}, "states": [{"name": "Idle", "speed": 1e999}]})",
       ": /states/0/speed: not valid JSON at line 1"},
      {nestedArrays(100000), "nested deeper than 128"},
      {"", ": empty"},
      {"<folder>", ": cannot read the controller file (is a folder"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(expected);
    // All cases use the same path, so a result cached from one of them must not answer for the
    // next.
    clearAnimAssetCache();
    fs::path file = dir / "c.controller.json";
    test_support::writeOrFolder(file, text);
    std::string error;
    EXPECT_FALSE(loadControllerAsset(file.string(), &error));
    EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(expected), std::string::npos) << error;
  }
  // Leaves nothing cached under a path that is about to be deleted.
  clearAnimAssetCache();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace engine
