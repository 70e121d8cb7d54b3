// The objective list of a scene holds only the game's own sentences: one that
// drifts by a letter ("flower" for "Flower") would never be completed, so the
// loader refuses it and names the file and the entry.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "game/core/GameTexts.h"
#include "game/core/Registration.h"

namespace {

std::string sceneWith(const std::vector<std::string>& sentences) {
  std::string list;
  for (const std::string& s : sentences) list += (list.empty() ? "\"" : ", \"") + s + "\"";
  return R"({"objects": [{"name": "Objectives", "components": [{"type": "ObjectiveManager", "levels": [)" +
         (sentences.empty() ? std::string() : R"({"objectives": [)" + list + "]}") + "]}]}]}";
}

class ObjectiveSentences : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    engine::data::installSceneLoader();
    game::registerCoreComponents();
  }
  void TearDown() override {
    engine::World::get().reset();
    engine::Log::setQuiet(false);
  }
  std::vector<engine::data::LoadError> load(const std::vector<std::string>& sentences) {
    std::vector<engine::data::LoadError> errors;
    auto prepared = engine::data::prepareSceneText(sceneWith(sentences), "level.json", &errors);
    EXPECT_EQ(static_cast<bool>(prepared), errors.empty());
    return errors;
  }
};

TEST_F(ObjectiveSentences, EveryTableSentenceLoads) {
  std::vector<std::string> all(game::texts::kObjectiveSentences.begin(),
                               game::texts::kObjectiveSentences.end());
  EXPECT_TRUE(load(all).empty());
  EXPECT_TRUE(load({}).empty()) << "an empty level list is the objective manager's own business";
}

TEST_F(ObjectiveSentences, AStrangerIsRefusedWithItsPlace) {
  struct Case {
    std::vector<std::string> sentences;
    const char* fault;
  };
  const Case cases[] = {
      {{"Break any one Flower.", "Break any one flower."},
       "level.json: /objects/0/components/0/levels/0/objectives/1: \"Break any one flower.\" is not one of "
       "the "
       "game's"},
      {{"Release Rats 1 time"},
       "level.json: /objects/0/components/0/levels/0/objectives/0: \"Release Rats 1 time\""},
      {{""}, "level.json: /objects/0/components/0/levels/0/objectives/0: \"\" is not one of"},
  };
  for (const Case& c : cases) {
    auto errors = load(c.sentences);
    ASSERT_EQ(errors.size(), 1u) << c.fault;
    EXPECT_EQ(errors[0].text().rfind(c.fault, 0), 0u) << errors[0].text();
  }
}

}  // namespace
