// Damaged scene and prefab files, as a broken disk or a hostile edit leaves
// them: each is refused with a message naming the file, the place and what
// is wrong; nothing is left behind and the process goes on.

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/json_file.h"
#include "tests/engine/data/data_fixture.h"
#include "tests/support/damaged_json.h"

namespace engine::test {
namespace {
using test_support::nestedArrays;
using test_support::with;
using test_support::zeros;

// `levels` objects, each the only child of the one before; the innermost is `inner`.
std::string childChain(int levels, const std::string& inner = R"({"name": "Leaf"})") {
  // Wraps from the inside out: levels = 2 gives L, L and then `inner`, so the finished text holds
  // `levels` + 1 objects. The loop keeps the test itself from recursing at ten thousand levels.
  std::string s = inner;
  for (int i = 0; i < levels; ++i) s = R"({"name": "L", "children": [)" + s + "]}";
  return s;
}

// The '@' marks where with() puts a case's text. Here that text becomes a whole object, so the
// faults of a case built on kScene have pointers that start at /objects/0.
const std::string kScene = R"({"objects": [@]})";
// The object is named A and holds one Probe, so a binding inserted here can aim at "@A:Probe", its
// own component. A field inserted as "speed" is reported at /objects/0/components/0/speed.
const std::string kProbe = R"({"objects": [{"name": "A", "components": [{"type": "Probe", @}]}]})";
const std::string kTransform = R"({"objects": [{"name": "A", "transform": {@}}]})";

// The text is a std::string because many cases are assembled at run time, some of them megabytes
// long. `expected` is searched for anywhere in the joined faults, so it may leave out the file
// name or stop in the middle of a message.
struct DamagedCase {
  const char* what;
  std::string text;      // of scenes/damaged.json; "<folder>" makes a folder of that name
  std::string expected;  // a fault's text: "file: /pointer: message" (a part of it)
};

// Adds nothing to DataTest but a suite name of its own; the scratch folder, the empty world and
// the registered Probe come from there.
class DamagedScenes : public DataTest {};

// The prefabs are written first and stay the same throughout; then one scene file is rewritten and
// prepared for each row of the table. Nothing is built, so the checks concern the reading stage
// alone.
TEST_F(DamagedScenes, AreRefusedWithTheirFaults) {
  // A prefab `levels` objects deep, used at the bottom of a scene as deep.
  write("prefabs/deep.json", childChain(40));
  // A chain of prefabs, each using the next.
  for (int i = 0; i < 20; ++i)
    write("prefabs/chain" + std::to_string(i) + ".json",
          R"({"name": "C", "children": [{"prefab": "prefabs/chain)" + std::to_string(i + 1) + R"(.json"}]})");
  // Ends the chain in a real prefab. chain0 to chain19 each name the next, which makes 21 files in
  // a row: past the limit of 16, with no loop and no missing file that could be the cause instead.
  write("prefabs/chain20.json", R"({"name": "End"})");
  // 1e999 is well formed as JSON but too large for a double, whose greatest value is about
  // 1.8e308. That is why the expected fault is "not valid JSON" and not "number out of range".
  write("prefabs/overflow.json", R"({"name": "P", "transform": {"position": [0, 1e999, 0]}})");
  write("prefabs/not_utf8.json", std::string(R"({"name": ")") + test_support::kNotUtf8 + "\"}");
  write("prefabs/empty.json", "");
  // A directory whose name looks like a prefab file: the path exists, yet there is no text to read
  // from it.
  std::filesystem::create_directories(root_ / "prefabs/folder.json");

  // Relative to the asset root, as prepareSceneFile takes it; the same string starts many of the
  // expected faults, so the two cannot drift apart.
  const std::string file = "scenes/damaged.json";
  // The size of a number decides its message. 1e39 fits a double but not a float (about 3.4e38),
  // so it parses and is then out of range. 4294967296 is 2^32, one past even an unsigned 32-bit
  // value. The 23-digit count exceeds every 64-bit integer and is met as a plain number. In the
  // truncated case the text is 58 characters long and ends after entry 1, hence entry 2 and column
  // 58. A million and one zeros break the entry limit at index 1000000; ten million take about 20
  // MB and fail on file size first.
  const DamagedCase cases[] = {
      // depth
      {"100 000 nested arrays", nestedArrays(100000), file + ": /0/0/0"},
      {"children ten thousand levels deep", with(kScene, childChain(10000)), "nested deeper than 128"},
      {"children and a prefab deeper than the object limit",
       with(kScene, childChain(40, R"({"prefab": "prefabs/deep.json"})")),
       "objects nested more than 64 deep"},
      {"prefabs nested past the limit", with(kScene, R"({"prefab": "prefabs/chain0.json"})"),
       "prefabs nested more than 16 deep"},
      // numbers beyond their range, in every spelling of a value
      {"1e999 in a position", with(kTransform, R"("position": [0, 1e999, 0])"),
       file + ": /objects/0/transform/position/1: not valid JSON at line 1, column"},
      {"-1e999 in a field", with(kProbe, R"("speed": -1e999)"),
       file + ": /objects/0/components/0/speed: not valid JSON"},
      {"a uniform scale beyond a float", with(kTransform, R"("scale": 1e39)"),
       file + ": /objects/0/transform/scale: number out of range"},
      {"a uniform scale of 1e999", with(kTransform, R"("scale": 1e999)"),
       file + ": /objects/0/transform/scale: not valid JSON"},
      {"a scale array beyond a float", with(kTransform, R"("scale": [1, 1e39, 1])"),
       file + ": /objects/0/transform/scale/1: number out of range"},
      {"Euler angles beyond a float", with(kTransform, R"("rotation": [0, -4e38, 0])"),
       file + ": /objects/0/transform/rotation/1: number out of range"},
      {"a zero quaternion", with(kTransform, R"("rotation": [0, 0, 0, 0])"),
       file + ": /objects/0/transform/rotation: a rotation quaternion cannot be zero"},
      {"an int field past 64 bits", with(kProbe, R"("count": 18446744073709551615)"),
       file + ": /objects/0/components/0/count: integer out of the 32-bit range"},
      {"an int field past 32 bits", with(kProbe, R"("count": 4294967296)"),
       file + ": /objects/0/components/0/count: integer out of the 32-bit range"},
      {"an int field past every integer", with(kProbe, R"("count": 99999999999999999999999)"),
       file + ": /objects/0/components/0/count: expected an integer, found a number"},
      {"a layer past 64 bits", R"({"objects": [{"name": "A", "layer": 18446744073709551615}]})",
       file + ": /objects/0/layer: expected a layer name or a number 0..31"},
      {"a handler argument beyond a float",
       with(kProbe, R"("onPoke": [{"target": "@A:Probe", "handler": "add", "arg": 1e39}])"),
       file + ": /objects/0/components/0/onPoke/0/arg: number out of range"},
      {"a handler argument past 32 bits",
       with(kProbe, R"("onPoke": [{"target": "@A:Probe", "handler": "add", "arg": 4294967296}])"),
       file + ": /objects/0/components/0/onPoke/0/arg: integer out of the 32-bit range"},
      {"a number beyond a double in a prefab", with(kScene, R"({"prefab": "prefabs/overflow.json"})"),
       "prefabs/overflow.json: /transform/position/1: not valid JSON at line 1, column"},
      // wrong types
      {"children that are not an array", with(kScene, R"({"name": "A", "children": 3})"),
       file + ": /objects/0/children: expected an array of objects, found an integer"},
      {"a transform that is an array", R"({"objects": [{"name": "A", "transform": []}]})",
       file + ": /objects/0/transform: expected an object, found an array"},
      {"a name that is a number", with(kScene, R"({"name": 5})"),
       file + ": /objects/0/name: expected a string, found an integer"},
      {"a passValue that is not a boolean",
       with(kProbe, R"("onPoke": [{"target": "@A:Probe", "handler": "add", "passValue": 1}])"),
       file + ": /objects/0/components/0/onPoke/0/passValue: expected a boolean"},
      // truncation, size, encoding, no file at all
      {"truncated", R"({"objects": [{"name": "A", "transform": {"position": [0, 1)",
       file + ": /objects/0/transform/position/2: not valid JSON at line 1, column 58"},
      {"a huge array", with(kProbe, R"("words": )" + zeros(1'000'001)),
       file + ": /objects/0/components/0/words/1000000: more than 1000000 entries in one array"},
      {"a ten-million-element array", with(kProbe, R"("words": )" + zeros(10'000'000)),
       file + ": cannot read the scene file (too large"},
      {"bytes that are not UTF-8",
       with(kScene, std::string(R"({"name": ")") + test_support::kNotUtf8 + "\"}"),
       file + ": /objects/0/name: not valid JSON at line 1, column 24: syntax error while parsing value - "
              "invalid string: ill-formed UTF-8 byte; last read: '\"\\x80'"},
      {"a prefab that is not UTF-8", with(kScene, R"({"prefab": "prefabs/not_utf8.json"})"),
       "prefabs/not_utf8.json: /name: not valid JSON"},
      {"an empty file", "", file + ": empty"},
      {"an empty prefab", with(kScene, R"({"prefab": "prefabs/empty.json"})"), "prefabs/empty.json: empty"},
      {"a file that is a folder", "<folder>", file + ": cannot read the scene file (is a folder"},
      {"a prefab that is a folder", with(kScene, R"({"prefab": "prefabs/folder.json"})"),
       file + ": /objects/0/prefab: bad prefab: cannot read 'prefabs/folder.json' (is a folder"},
  };
  // Every row uses the same path, so writing a case has to replace whatever the one before left
  // there, including the folder. The checks are EXPECTs, so one failing row does not hide the
  // rest.
  for (const DamagedCase& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::writeOrFolder(root_ / file, c.text);
    // Declared inside the loop so that a fault from an earlier row cannot satisfy this one.
    std::vector<data::LoadError> errors;
    auto prepared = data::prepareSceneFile(file, &errors);
    EXPECT_FALSE(prepared);
    std::string all;
    // One scene can give several faults, for instance one in a prefab and one where the scene uses
    // it. Joining them lets the search succeed whichever comes first, and shows the full list on
    // failure.
    for (auto& e : errors) all += e.text() + "\n";
    EXPECT_NE(all.find(c.expected), std::string::npos) << "expected: " << c.expected << "\ngot:\n" << all;
    // Checked per row, while `prepared` is still in scope, so leftover objects are blamed on the
    // case that made them.
    EXPECT_EQ(World::get().liveObjectCount(), 0u);
  }
  std::filesystem::remove_all(root_ / file);
}

TEST_F(DamagedScenes, AUniformScaleAndTheArrayFormReadTheSame) {
  // Stops the test when the load fails, since the lines below follow the pointers that find
  // returns.
  ASSERT_TRUE(load(R"({"objects": [{"name": "A", "transform": {"scale": 2}},
                                   {"name": "B", "transform": {"scale": [2, 2, 2]}}]})"));
  // 2 is exact in a float, so the scales can be compared without a tolerance.
  Vec3 a = find("A")->transform()->localScale, b = find("B")->transform()->localScale;
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, 2.0f);
  EXPECT_EQ(a.z, b.z);
}

// No scene here names the prefab and no build table is set, so these faults can come only from the
// validator going through the asset folder itself.
TEST_F(DamagedScenes, TheValidatorRefusesThemToo) {
  write("scenes/deep.json", nestedArrays(100000));
  write("scenes/overflow.json", R"({"objects": [{"name": "A", "transform": {"scale": 1e999}}]})");
  write("prefabs/truncated.json", R"({"name": "P", "children": [)");
  // No fault is asserted for this folder; it stands among the prefabs so that the walk has to get
  // past it and still report the others.
  std::filesystem::create_directories(root_ / "prefabs/folder.json");
  auto faults = data::validateAssets();
  std::string all;
  for (auto& f : faults) all += f.text() + "\n";
  // The real pointer goes on with many more /0 steps; the search needs just its beginning.
  EXPECT_NE(all.find("deep.json: /0/0/0"), std::string::npos) << all;
  EXPECT_NE(all.find("overflow.json: /objects/0/transform/scale: not valid JSON"), std::string::npos) << all;
  EXPECT_NE(all.find("prefabs/truncated.json: /children/0: not valid JSON"), std::string::npos) << all;
  EXPECT_EQ(World::get().liveObjectCount(), 0u);
}

// A scene the program wrote itself may be read past the limits of a file
// from outside, but only through the generated reader, only by as much as
// its limits say, and never the prefabs it names.
TEST_F(DamagedScenes, OnlyAGeneratedSceneIsReadPastTheOutsideLimits) {
  // 17 MiB of spaces. Whitespace after the closing brace is legal JSON, so size is the one thing
  // wrong with a padded file.
  const std::string pad(17u << 20, ' ');  // past the 16 MiB an outside file may be
  write("scenes/big.json", R"({"objects": [{"name": "Big"}]})" + pad);
  write("scenes/small.json", R"({"objects": [{"name": "Small", "children": [{"name": "C"}]}]})");
  write("scenes/uses_big_prefab.json", R"({"objects": [{"prefab": "prefabs/big.json"}]})");
  write("prefabs/big.json", R"({"name": "BigPrefab"})" + pad);
  // 64 MiB, ample for the padded files; the limits not set here keep their JsonLimits defaults.
  JsonLimits wide;
  wide.maxBytes = 64u << 20;
  JsonLimits tiny;
  tiny.maxBytes = 16;
  // small.json passes depth 2 at its first object: the outer object is 1, the "objects" array 2
  // and the object inside it 3.
  JsonLimits shallow;
  shallow.maxDepth = 2;

  // Each row sets exactly one of `found` and `fault`, and which one is set tells the loop whether
  // to expect success.
  struct Case {
    const char* what;
    const char* file;
    std::optional<JsonLimits> generated;  // none: the outside reader
    const char* found;                    // an object the scene holds once read, or null
    const char* fault;                    // a part of the fault when refused
  };
  // The first two rows read the same bytes and differ only in the reader. In the last the scene
  // itself is tiny, so the wide limit it was given plainly does not pass on to its prefab.
  const Case cases[] = {
      {"an outside file past 16 MiB", "scenes/big.json", std::nullopt, nullptr, "too large"},
      {"the same file read as generated with room", "scenes/big.json", wide, "Big", nullptr},
      {"a small file past a generated limit on bytes", "scenes/small.json", tiny, nullptr, "too large"},
      {"a small file past a generated limit on depth", "scenes/small.json", shallow, nullptr,
       "deeper than 2"},
      {"a generated scene's prefab keeps the outside limit", "scenes/uses_big_prefab.json", wide, nullptr,
       "bad prefab: cannot read 'prefabs/big.json' (too large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<data::LoadError> errors;
    // The limits are dereferenced only when the row has some; an empty optional selects the
    // outside reader.
    auto prepared = c.generated ? data::prepareGeneratedSceneFile(c.file, *c.generated, &errors)
                                : data::prepareSceneFile(c.file, &errors);
    std::string all;
    for (auto& e : errors) all += e.text() + "\n";
    if (c.found) {
      // An ASSERT, so that build() is never called on a refused scene.
      ASSERT_TRUE(prepared) << all;
      prepared.build();
      EXPECT_NE(find(c.found), nullptr);
      // Clears what build() made, so that the zero count below holds for accepted rows too and the
      // next row starts with an empty world.
      World::get().reset();
    } else {
      EXPECT_FALSE(prepared);
      EXPECT_NE(all.find(c.fault), std::string::npos) << "expected: " << c.fault << "\ngot:\n" << all;
    }
    EXPECT_EQ(World::get().liveObjectCount(), 0u);
  }
}

}  // namespace
}  // namespace engine::test
