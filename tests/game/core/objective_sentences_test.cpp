// What a scene gives the levels, the keys and the chests is checked when it
// loads, with the file and the field of each fault: an objective sentence
// that drifts by a letter ("flower" for "Flower") would never be completed,
// a negative price or reward has no meaning, and an objective whose set-up
// shows an arrow, a chest or the football needs them in the scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/physics/components.h"
#include "engine/ui/register_ui.h"
#include "game/core/GameTexts.h"
#include "game/core/Registration.h"

namespace {

// Turns {a, b} into "a", "b" with the quotes included, and an empty list into nothing. The test
// for a first item holds even for an empty sentence, which already adds two quotes. Nothing is
// escaped, so a sentence must not contain a quote or a backslash.
std::string quoted(const std::vector<std::string>& items) {
  std::string list;
  for (const std::string& s : items) list += (list.empty() ? "\"" : ", \"") + s + "\"";
  return list;
}

// One level of `sentences` in a scene whose hub has `chests` chests and whose
// manager has `arrows` arrows and, with `football`, the ball and its spawn.
struct SceneParts {
  // Raw JSON that wins over `sentences` when both are set, for levels that a list of sentences
  // cannot express.
  std::string levels;  // the "levels" value; empty: one level of `sentences`
  std::vector<std::string> sentences;
  // Four arrows, two chests and the ball are enough for every sentence in the table, so a case has
  // to take something away to cause a fault.
  int arrows = 4;
  int chests = 2;
  bool football = true;
  // Raw JSON without a leading comma, which `sceneWith` adds.
  std::string chestFields;  // extra fields of the first chest's ChestManager
};

// The order of the objects is part of the contract, since the expected faults hold their indexes:
// Hub 0, Ball 1, BallSpawn 2, then the arrows, then the chests. In the Hub, ObjectiveManager is
// component 0 and GameManager component 1.
std::string sceneWith(const SceneParts& p) {
  std::string levels =
      p.levels.empty() ? (p.sentences.empty() ? "[]" : R"([{"objectives": [)" + quoted(p.sentences) + "]}]")
                       : p.levels;
  std::string arrows, arrowObjects, chests, chestObjects;
  for (int i = 0; i < p.arrows; ++i) {
    // Builds two texts in step: the reference by name for the manager's list, and the object it
    // points to. The object's text starts with a comma because it always follows BallSpawn.
    arrows += std::string(i ? ", " : "") + "\"@Arrow" + std::to_string(i) + "\"";
    arrowObjects += R"(, {"name": "Arrow)" + std::to_string(i) + R"("})";
  }
  for (int i = 0; i < p.chests; ++i) {
    chests += std::string(i ? ", " : "") + "\"@Chest" + std::to_string(i) + "\"";
    // Only chest 0 gets the extra fields, so a faulty field is reported once however many chests
    // there are.
    std::string fields = i == 0 && !p.chestFields.empty() ? ", " + p.chestFields : "";
    chestObjects += R"(, {"name": "Chest)" + std::to_string(i) +
                    R"(", "tag": "Chest", "components": [{"type": "ChestManager")" + fields + "}]}";
  }
  // Without football only the manager's two fields go; the Ball and BallSpawn objects stay, which
  // keeps the indexes of the later objects the same.
  std::string ball = p.football ? R"(, "footBall": "@Ball", "footBallTransform": "@BallSpawn")" : "";
  return R"({"objects": [{"name": "Hub", "components": [{"type": "ObjectiveManager", "levels": )" + levels +
         R"(, "arrows": [)" + arrows + "]" + ball + R"(}, {"type": "GameManager", "chests": [)" + chests +
         R"(]}]}, {"name": "Ball", "components": [{"type": "Rigidbody"}]}, {"name": "BallSpawn"})" +
         arrowObjects + chestObjects + "]}";
}

class SceneData : public ::testing::Test {
 protected:
  // The loader and the component types have to be registered before any scene text is prepared,
  // because the scene names its components by type.
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    engine::data::installSceneLoader();
    engine::registerPhysicsComponents();
    engine::registerAnimComponents();
    engine::registerAudioComponents();
    engine::registerUiComponents();
    game::registerCoreComponents();
  }
  void TearDown() override {
    engine::World::get().reset();
    engine::Log::setQuiet(false);
  }
  std::vector<engine::data::LoadError> load(const SceneParts& parts) {
    std::vector<engine::data::LoadError> errors;
    // The text comes from memory; "level.json" is only the name that the faults are expected to
    // begin with.
    auto prepared = engine::data::prepareSceneText(sceneWith(parts), "level.json", &errors);
    // A scene is either prepared or has errors, never both and never neither. This is checked on
    // every load, whatever the test is about.
    EXPECT_EQ(static_cast<bool>(prepared), errors.empty());
    // Only the errors are wanted, so the prepared objects are destroyed at once and do not pile up
    // between the loads of one test.
    if (prepared) engine::World::get().destroyBundle(prepared.bundle);
    return errors;
  }
  std::vector<engine::data::LoadError> load(const std::vector<std::string>& sentences) {
    SceneParts parts;
    parts.sentences = sentences;
    return load(parts);
  }
};

TEST_F(SceneData, EveryTableSentenceLoads) {
  // All the sentences go into a single level, so the needs of every objective are checked together
  // against the default parts.
  std::vector<std::string> all(game::texts::kObjectiveSentences.begin(),
                               game::texts::kObjectiveSentences.end());
  EXPECT_TRUE(load(all).empty());
  // The vector is spelled out because a plain {} could mean either overload of `load`.
  EXPECT_TRUE(load(std::vector<std::string>{}).empty())
      << "an empty level list is the objective manager's own business";
}

TEST_F(SceneData, AStrangerIsRefusedWithItsPlace) {
  struct Case {
    std::vector<std::string> sentences;
    const char* fault;
  };
  // In the first case a correct sentence stands before the wrong one, so the place must end in
  // objectives/1. One capital letter is the whole difference. An empty sentence counts as a
  // stranger too.
  const Case cases[] = {
      {{"Break any one Flower.", "Break any one flower."},
       "level.json: /objects/0/components/0/levels/0/objectives/1: \"Break any one flower.\" is not one of "
       "the game's"},
      {{"Release Rats 1 time"},
       "level.json: /objects/0/components/0/levels/0/objectives/0: \"Release Rats 1 time\""},
      {{""}, "level.json: /objects/0/components/0/levels/0/objectives/0: \"\" is not one of"},
  };
  for (const Case& c : cases) {
    auto errors = load(c.sentences);
    // Must be an assertion that stops the test, as the next line reads `errors[0]`.
    ASSERT_EQ(errors.size(), 1u) << c.fault;
    // `rfind` with position 0 can match only at the start, so this is a prefix test; a fault may
    // go on after the part given.
    EXPECT_EQ(errors[0].text().rfind(c.fault, 0), 0u) << errors[0].text();
  }
}

// Each case breaks one thing of a sound scene; the fault names where.
TEST_F(SceneData, FaultsNameTheFileAndTheField) {
  const std::string manager = "level.json: /objects/0/components/0";
  // The cases append 7 to this: Hub, Ball and BallSpawn take 0 to 2 and the four default arrows 3
  // to 6. A case that changes the arrow count cannot use that number.
  const std::string chest = "level.json: /objects/";  // the first chest follows the ball, spawn and arrows
  struct Case {
    const char* label;
    SceneParts parts;
    std::string fault;  // the start of the one fault
  };
  auto level = [](std::vector<std::string> s) {
    SceneParts p;
    p.sentences = std::move(s);
    return p;
  };
  // Takes the parts by value, so each edit works on its own copy and the cases stay independent.
  auto with = [](SceneParts p, auto edit) {
    edit(p);
    return p;
  };
  const std::string flower(game::texts::kBreakFlower);
  const std::string chestOne(game::texts::kFindChest);
  const std::string chestTwo(game::texts::kFindSecondChest);
  const std::string ball(game::texts::kFootballInNet);
  const std::string rats(game::texts::kReleaseRats);
  // Each case has exactly one fault, so what it does not test is kept sound: the chest field cases
  // use the flower sentence, which needs no set-up. With three arrows the indexes end at 2, one
  // short of the 0..3 that a chest objective shows.
  const Case cases[] = {
      {"NegativeReward",
       with(
           level({}),
           [&](SceneParts& p) { p.levels = R"([{"objectives": [")" + flower + R"("], "rewardKeys": -1}])"; }),
       manager + "/levels/0/rewardKeys: a level pays 0 keys or more"},
      {"LevelWithoutObjectives", with(level({}), [](SceneParts& p) { p.levels = R"([{"objectives": []}])"; }),
       manager + "/levels/0/objectives: a level without objectives"},
      {"UnknownLevelKey",
       with(level({}),
            [&](SceneParts& p) { p.levels = R"([{"objectives": [")" + flower + R"("], "reward": 2}])"; }),
       manager + "/levels/0/reward: unknown key 'reward' in a Level"},
      {"LevelNotAnObject", with(level({}), [](SceneParts& p) { p.levels = R"(["Break any one Flower."])"; }),
       manager + "/levels/0: expected a Level (an object)"},
      {"ThreeArrowsForAChest", with(level({chestOne}), [](SceneParts& p) { p.arrows = 3; }),
       manager + "/arrows: the levels' objectives show guide arrows 0..3, but 3 are set"},
      {"NoArrowsForTheRats", with(level({rats}), [](SceneParts& p) { p.arrows = 0; }),
       manager + "/arrows: the levels' objectives show guide arrows"},
      {"OneChestForTheSecondChest", with(level({chestOne, chestTwo}), [](SceneParts& p) { p.chests = 1; }),
       manager +
           "/levels: the levels hold a chest objective, which shows chests 0 and 1 of GameManager.chests, "
           "but it has 1 set"},
      {"NoChestForTheFirst", with(level({chestOne}), [](SceneParts& p) { p.chests = 0; }),
       manager + "/levels: the levels hold a chest objective, which shows chest 0"},
      {"NoFootball", with(level({ball}), [](SceneParts& p) { p.football = false; }),
       manager + "/footBall: the levels hold the football objective"},
      {"NegativePrice", with(level({flower}), [](SceneParts& p) { p.chestFields = R"("RequiredKeys": -2)"; }),
       chest + "7/components/0/RequiredKeys: a number of keys is 0 or more, found -2"},
      {"RewardWithoutAName",
       with(level({flower}),
            [](SceneParts& p) {
              // The first reward is valid, so the place has to name index 1, the one that has a
              // picture but no name.
              p.chestFields = R"("possibleRewards": [{"itemName": "Tab"}, {"itemSprite": "star"}])";
            }),
       chest + "7/components/0/possibleRewards/1/itemName: a reward needs a name"},
      {"RewardPictureUnknown",
       with(level({flower}),
            [](SceneParts& p) {
              // The name is given, which leaves the picture as the only fault.
              p.chestFields = R"("possibleRewards": [{"itemName": "Tab", "itemSprite": "tablet?"}])";
            }),
       chest + "7/components/0/possibleRewards/0/itemSprite: \"tablet?\" is not a sprite"},
      {"NegativeDelay", with(level({flower}), [](SceneParts& p) { p.chestFields = R"("disableDelay": -1)"; }),
       chest + "7/components/0/disableDelay: a delay in seconds is 0 or more"},
  };
  for (const Case& c : cases) {
    auto errors = load(c.parts);
    // Stops at the first case with a wrong number of errors, and the label tells which one it was.
    ASSERT_EQ(errors.size(), 1u) << c.label;
    EXPECT_EQ(errors[0].text().rfind(c.fault, 0), 0u) << c.label << ": " << errors[0].text();
  }
}

// Rewards without a picture, chests without rewards and objectives that need
// no set-up load as they are.
TEST_F(SceneData, OptionalPartsMayBeLeftOut) {
  // Takes away everything the other objectives depend on, to show that these two sentences ask for
  // none of it.
  SceneParts noSetup;
  noSetup.sentences = {std::string(game::texts::kBreakFlower), std::string(game::texts::kThrowAtGrandPa)};
  noSetup.arrows = 0;
  noSetup.chests = 0;
  noSetup.football = false;
  EXPECT_TRUE(load(noSetup).empty());
  SceneParts plainReward;
  plainReward.sentences = {std::string(game::texts::kFindChest)};
  // A reward in the list needs a name but no picture. The selected reward may be an empty object,
  // although a nameless entry in the list is refused.
  plainReward.chestFields = R"("possibleRewards": [{"itemName": "Sticker"}], "selectedReward": {})";
  EXPECT_TRUE(load(plainReward).empty());
}

}  // namespace
