#pragma once
// A small game scene made in code for the levels, the keys and the chests:
// the hub with its objective manager and keys inventory, the objective
// banner and the level-complete panel, the key attractor, four guide arrows,
// two hidden chests sharing one reward panel, the headphones and the tablet
// parts the rewards open, and the baby's controller whose source plays the
// success sound. The settings store lives in memory and survives restart(),
// which builds the scene again as a scene reload would.
//
// Frames are 1/60 s; everything is observed through fields and the trace.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_effects.h"
#include "game/core/ChestManager.h"
#include "game/core/GameManager.h"
#include "game/core/ObjectiveManager.h"
#include "game/core/PlayerInventory.h"

namespace game_core_test {

constexpr float kFrame = 1.0f / 60.0f;

// A chest as a test sets it up: where it stands, its price and its rewards.
struct ChestSpec {
  engine::Vec3 position;
  int price = 0;
  std::vector<game::RewardItem> rewards;
};

struct SceneSpec {
  std::vector<game::Level> levels;
  int arrows = 4;
  ChestSpec chests[2] = {{{1.5f, 0, -3.25f}, 2, {{"Sticker", "star"}}},
                         {{4, 3, 1}, 1, {{"Sticker", "star"}}}};
  bool inventory = true;
};

class ProgressScene : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the scene (and runs its first frame, where every Start runs).
  void build(const SceneSpec& spec);
  // The scene again, from the same settings store.
  void restart();

  static void tick(int frames = 1);
  static void tickSeconds(float seconds);

  static int count(std::string_view type);
  // Log lines (any level) that hold `part`.
  static int logged(std::string_view part);
  static std::vector<const engine::TraceEvent*> events(std::string_view type);

  // Aims the baby's controller at a chest, as its highlight does.
  void aimAt(game::ChestManager* chest);

  SceneSpec spec;
  game::ObjectiveManager* objectives = nullptr;
  game::GameManager* hub = nullptr;
  game::PlayerInventory* inventory = nullptr;
  engine::Behaviour* picker = nullptr;  // the PickAndThrow controller
  engine::GameObject* banner = nullptr;
  engine::Text* objectiveText = nullptr;
  engine::Text* counter = nullptr;
  engine::Text* levelText = nullptr;
  engine::Slider* bar = nullptr;
  engine::Text* rewardLine = nullptr;
  engine::Text* keysCount = nullptr;
  engine::Text* keyText = nullptr;
  engine::GameObject* levelPanel = nullptr;
  engine::GameObject* confetti = nullptr;
  engine::GameObject* overlay = nullptr;  // the hub's nonClickableImage
  engine::GameObject* attractor = nullptr;
  engine::UIParticleBurst* burst = nullptr;
  std::vector<engine::GameObject*> arrows;
  game::ChestManager* chests[2] = {nullptr, nullptr};
  engine::GameObject* rewardPanel = nullptr;
  engine::Image* rewardImage = nullptr;
  engine::Text* rewardText = nullptr;
  engine::Button* collect = nullptr;
  engine::GameObject* tabScreen = nullptr;
};

}  // namespace game_core_test
