// Broken scene files: each must be refused with a message that names the
// file, the JSON pointer of the fault and what is wrong.

#include <gtest/gtest.h>

#include "tests/engine/data/data_fixture.h"

namespace engine::test {
namespace {

// Feeds faulty scenes to the loader and checks both the wording of each fault and that nothing
// changes in the world. A table of cases drives one parameterised test, which prepares each scene
// straight from its text, beside a few prefabs that the fixture writes to disk. Two further tests
// use DataTest directly: one makes a load fail while another scene is active, the other runs the
// validator over a folder of sound and faulty files. They all rely on DataTest's set-up for the
// empty world, the scratch folder and the registered Probe and Marker types.
struct FaultCase {
  // Also becomes the end of the test's name, so two rows must still differ once their punctuation
  // and spaces have turned into underscores.
  const char* what;
  const char* scene;     // the scene file's text
  const char* expected;  // the text of one of the faults, "file: /pointer: message" (a prefix of it)
};

// Indices in a pointer count from zero, and a '/' inside a key is written ~1, so "a/b" appears as
// a~1b. The bad JSON row fails at column 27 because the ']' that follows the comma is the 27th
// character. A faulty prefab gives two faults, one in its own file and one where the scene uses
// it, so the same scene has two rows. Some rows lean on the test types: "helper" is held as a
// Behaviour but registered to expect a Marker, so a B with just a Probe is refused, and `add`
// takes an int, so "lots" matches no handler.
const FaultCase kFaults[] = {
    {"unknown type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
     "bad.json: /objects/0/components/0/type: unknown component type 'Nope'"},
    {"component without a type", R"({"objects": [{"name": "A", "components": [{"count": 1}]}]})",
     "bad.json: /objects/0/components/0/type: a component needs a \"type\" string"},
    {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "bogus": 1}]}]})",
     "bad.json: /objects/0/components/0/bogus: unknown field 'bogus' of Probe"},
    {"wrong type", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "count": "three"}]}]})",
     "bad.json: /objects/0/components/0/count: expected an integer, found a string"},
    {"wrong type in an array",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "words": ["a", 2]}]}]})",
     "bad.json: /objects/0/components/0/words/1: expected a string, found an integer"},
    {"wrong type deep in a child",
     R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Probe", "speed": [1]}]}]}]})",
     "bad.json: /objects/0/children/0/components/0/speed: expected a number, found an array"},
    {"dangling reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "@Nowhere"}]}]})",
     "bad.json: /objects/0/components/0/target: dangling reference '@Nowhere': no object at that path"},
    {"dangling reference in an array",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "list": ["@A", "@A/Gone"]}]}]})",
     "bad.json: /objects/0/components/0/list/1: dangling reference '@A/Gone'"},
    {"reference to the wrong type",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "peer": "@B"}]},
                                                    {"name": "B"}]})",
     "bad.json: /objects/0/components/0/peer: reference '@B' has no Probe"},
    {"reference that is not a path",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "target": "A"}]}]})",
     "bad.json: /objects/0/components/0/target: expected a reference"},
    {"missing prefab file", R"({"objects": [{"prefab": "prefabs/missing.json"}]})",
     "bad.json: /objects/0/prefab: bad prefab: cannot read 'prefabs/missing.json'"},
    {"prefab with a fault (the prefab's own fault)", R"({"objects": [{"prefab": "prefabs/faulty.json"}]})",
     "prefabs/faulty.json: /components/0/count: expected an integer, found a boolean"},
    {"prefab with a fault (where the scene uses it)", R"({"objects": [{"prefab": "prefabs/faulty.json"}]})",
     "bad.json: /objects/0/prefab: bad prefab: 'prefabs/faulty.json' has faults"},
    {"prefab that is not JSON", R"({"objects": [{"prefab": "prefabs/broken_json.json"}]})",
     "bad.json: /objects/0/prefab: bad prefab: 'prefabs/broken_json.json' is not valid JSON"},
    {"template prefab with a fault",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "piece": "prefab:prefabs/faulty.json"}]}]})",
     "bad.json: /objects/0/components/0/piece: bad prefab: 'prefabs/faulty.json' has faults"},
    {"prefab including itself", R"({"objects": [{"prefab": "prefabs/loop.json"}]})",
     "prefabs/loop.json: /children/0/prefab: prefab 'prefabs/loop.json' includes itself"},
    {"unknown handler",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "onPoke": ["@A:Probe.nothing"]}]}]})",
     "bad.json: /objects/0/components/0/onPoke/0: reference '@A:Probe' has no handler 'Probe.nothing'"},
    {"handler with the wrong argument",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe",
        "onPoke": [{"target": "@A:Probe", "handler": "add", "arg": "lots"}]}]}]})",
     "bad.json: /objects/0/components/0/onPoke/0: reference '@A:Probe' has no handler 'Probe.add'"},
    {"malformed binding",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "onPoke": ["poke"]}]}]})",
     "bad.json: /objects/0/components/0/onPoke/0: expected a handler binding like"},
    {"bad JSON", R"({"objects": [{"name": "A",]})",
     "bad.json: /objects/0: not valid JSON at line 1, column 27"},
    {"not an object at the top", R"([1, 2])", "bad.json: a scene file is an object"},
    {"no objects array", R"({"name": "Empty"})",
     "bad.json: /objects: a scene file needs an \"objects\" array"},
    {"unknown key in the scene", R"({"objects": [], "lights": 2})",
     "bad.json: /lights: unknown key 'lights'"},
    {"unknown key in an object", R"({"objects": [{"name": "A", "colour": "red"}]})",
     "bad.json: /objects/0/colour: unknown key 'colour' in an object"},
    {"unknown key in a transform", R"({"objects": [{"name": "A", "transform": {"pos": [0, 0, 0]}}]})",
     "bad.json: /objects/0/transform/pos: unknown key 'pos' in a transform"},
    {"layer out of range", R"({"objects": [{"name": "A", "layer": 32}]})",
     "bad.json: /objects/0/layer: expected a layer name or a number 0..31"},
    {"negative layer", R"({"objects": [{"name": "A", "layer": -1}]})",
     "bad.json: /objects/0/layer: expected a layer name or a number 0..31"},
    {"unknown layer name", R"({"objects": [{"name": "A", "layer": "Clouds"}]})",
     "bad.json: /objects/0/layer: expected a layer name or a number 0..31"},
    {"override of a missing child",
     R"({"objects": [{"prefab": "prefabs/good.json", "overrides": [{"path": "Lid"}]}]})",
     "bad.json: /objects/0/overrides/0/path: no child 'Lid' in this prefab instance"},
    {"value refused by its field's check",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "words": ["fine", "forbidden"]}]}]})",
     "bad.json: /objects/0/components/0/words/1: 'forbidden' is not a word a probe may hold"},
    {"reference by base to the wrong kind of component",
     R"({"objects": [{"name": "A", "components": [{"type": "Probe", "helper": "@B"}]},
                     {"name": "B", "components": [{"type": "Probe"}]}]})",
     "bad.json: /objects/0/components/0/helper: reference '@B' has no Marker"},
    {"key with a slash in the pointer", R"({"objects": [{"name": "A", "a/b": 1}]})",
     "bad.json: /objects/0/a~1b: unknown key 'a/b'"},
};

// DataTest is a plain test fixture, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class SceneFaults : public DataTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Runs anew for every row. The base set-up has to come first: it picks root_ and creates the
  // prefabs folder, and write() creates no folders of its own.
  void SetUp() override {
    DataTest::SetUp();
    // Sound in itself and without children, which is what makes an override of "Lid" the fault in
    // the row that uses it.
    write("prefabs/good.json", R"({"name": "Good", "components": [{"type": "Probe", "count": 1}]})");
    // Well-formed JSON with one wrong type, a boolean for the int field `count`. The scene row and
    // the template row both use it, to show that a prefab's fault is noticed either way.
    write("prefabs/faulty.json", R"({"name": "Faulty", "components": [{"type": "Probe", "count": true}]})");
    // Its only child is itself, so the fault belongs to this file, at /children/0/prefab, and not
    // to the scene that names it.
    write("prefabs/loop.json", R"({"name": "Loop", "children": [{"prefab": "prefabs/loop.json"}]})");
    // Stops before the value of "name", so parsing fails before any prefab rule can apply.
    write("prefabs/broken_json.json", R"({"name": )");
  }
};

TEST_P(SceneFaults, AreRefusedWithFilePointerAndMessage) {
  const FaultCase& c = GetParam();
  std::vector<data::LoadError> errors;
  // This test writes no bad.json; the name is handed over with the text and is what the faults of
  // the scene itself start with.
  auto prepared = data::prepareSceneText(c.scene, "bad.json", &errors);
  EXPECT_FALSE(prepared) << c.what;
  // A refusal without any fault would leave the user with no reason, so it counts as a failure of
  // its own and ends the test here.
  ASSERT_FALSE(errors.empty()) << c.what;
  std::string all;
  bool found = false;
  for (auto& e : errors) {
    all += e.text() + "\n";
    // rfind with position 0 can match only at the start, so this is a prefix test: the file name
    // and pointer must open the message, not merely occur in it. `found` stays true once set,
    // since the fault sought need not be the first or last.
    found = found || e.text().rfind(c.expected, 0) == 0;
  }
  EXPECT_TRUE(found) << c.what << "\nexpected: " << c.expected << "\ngot:\n" << all;
  // A refused scene leaves nothing behind.
  EXPECT_EQ(World::get().liveObjectCount(), 0u);
}

// The generated names read like
// Table/SceneFaults.AreRefusedWithFilePointerAndMessage/unknown_type, so a single row can be
// picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Table, SceneFaults, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                           std::string n;
                           // gtest accepts only letters, digits and underscores in these names, so
                           // "key with a slash in the pointer" becomes
                           // key_with_a_slash_in_the_pointer. The cast matters because isalnum is
                           // undefined for a negative char.
                           for (const char* p = info.param.what; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// Tries both ways of loading the bad scene, LoadScene by name and loadNow by index, and after each
// expects the good scene to be active still.
TEST_F(DataTest, RefusedSceneKeepsTheCurrentOne) {
  write("scenes/good.json",
        R"({"name": "Good", "objects": [{"name": "Keeper", "components": [{"type": "Probe"}]}]})");
  write("scenes/bad.json",
        R"({"name": "Bad", "objects": [{"name": "X", "components": [{"type": "Nope"}]}]})");
  // The first number is the index loadNow takes; the second field is the name that LoadScene takes
  // and GetActiveScene reports.
  SceneManager::setBuildTable(
      {BuildEntry{0, "Good", "scenes/good.json", {}}, BuildEntry{1, "Bad", "scenes/bad.json", {}}});
  std::vector<std::string> errors;
  // Keeps error messages only, so other log lines do not disturb the count of one expected below.
  // The text is copied into a string, as a string_view does not own what it shows.
  int sink = Log::addSink([&](LogLevel level, std::string_view msg) {
    if (level == LogLevel::Error) errors.emplace_back(msg);
  });
  ASSERT_TRUE(SceneManager::loadNow(0));
  GameObject* keeper = find("Keeper");
  ASSERT_NE(keeper, nullptr);
  // Finding an object called Keeper would not prove much, since a reloaded scene would have one as
  // well. This reference is tied to the object that existed before the failed load.
  Ref<GameObject> kept(keeper);

  SceneManager::LoadScene("Bad");
  // LoadScene gives no result to test here, so one frame is run before the outcome is looked at.
  World::get().tick(1.0f / 60);
  // Taken out before loadNow(1) fails further down, so `errors` holds only what the LoadScene
  // attempt logged.
  Log::removeSink(sink);

  EXPECT_EQ(SceneManager::GetActiveScene().name, "Good");
  EXPECT_TRUE(kept);
  EXPECT_NE(find("Keeper"), nullptr);
  EXPECT_EQ(find("X"), nullptr);
  // One fault should give one logged error. It is an ASSERT because the next check indexes
  // errors[0].
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("scenes/bad.json: /objects/0/components/0/type: unknown component type 'Nope'"),
            std::string::npos)
      << errors[0];

  // loadNow reports through its return value and this string, so the reason reaches a caller who
  // does not watch the log.
  std::string why;
  EXPECT_FALSE(SceneManager::loadNow(1, &why));
  EXPECT_NE(why.find("unknown component type"), std::string::npos) << why;
  EXPECT_EQ(SceneManager::GetActiveScene().name, "Good");
  EXPECT_TRUE(kept);
}

// Sound and faulty files lie side by side, and the faults must name the right ones.
TEST_F(DataTest, ValidatorFindsFaultsInScenesAndPrefabs) {
  write("scenes/ok.json", R"({"objects": [{"prefab": "prefabs/good.json"}]})");
  // 99 lies outside the layer range 0..31.
  write("scenes/broken.json", R"({"objects": [{"name": "A", "layer": 99}]})");
  write("prefabs/good.json", R"({"name": "Good", "components": [{"type": "Probe", "target": "@."}]})");
  // No scene uses this prefab, so its dangling reference comes to light only if the validator
  // opens prefabs in their own right.
  write("prefabs/bad.json", R"({"name": "Bad", "components": [{"type": "Probe", "target": "@Missing"}]})");
  auto faults = data::validateAssets();
  std::string all;
  for (auto& f : faults) all += f.text() + "\n";
  // (A faulty prefab also gets a summary line of its own.)
  ASSERT_GE(faults.size(), 2u) << all;
  // Stops after the pointer, so rewording the layer message does not break this test; the table
  // above pins that wording.
  EXPECT_NE(all.find("scenes/broken.json: /objects/0/layer:"), std::string::npos) << all;
  EXPECT_NE(all.find("prefabs/bad.json: /components/0/target: dangling reference '@Missing'"),
            std::string::npos)
      << all;
  // Checking builds nothing.
  EXPECT_EQ(World::get().liveObjectCount(), 0u);
}

}  // namespace
}  // namespace engine::test
