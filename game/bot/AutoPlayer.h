#pragma once
// The autoplay bot: plays from the splash through the menus and then the
// levels of the level list, with the input a player has (BotHands), and
// tells how it goes: a line per objective met with its game time, a line
// when it cannot meet one (which, and why), and a summary.
//
//   AutoPlayer bot({levels});
//   each frame, before the input system samples it:  bot.frame(frameNumber);
//   until bot.done();  then  bot.finish()  prints the summary, returns the exit code.

#include <cstdio>
#include <memory>
#include <string>

#include "game/bot/BotHands.h"
#include "game/bot/BotWorld.h"
#include "game/bot/MenuPilot.h"
#include "game/bot/Skills.h"

namespace engine {
class Object;
}

namespace game::bot {

class Tactic;

struct AutoPlayOptions {
  int levels = 0;                // levels to finish before stopping; 0: every level of the list
  float objectiveSeconds = 240;  // game seconds an objective may take before the bot gives up on it
  std::FILE* out = stdout;       // where the lines go
};

class AutoPlayer {
 public:
  explicit AutoPlayer(AutoPlayOptions options);
  ~AutoPlayer();
  AutoPlayer(const AutoPlayer&) = delete;
  AutoPlayer& operator=(const AutoPlayer&) = delete;

  void frame(int frameNumber);
  bool done() const { return done_; }
  // The summary line; 0 when every level asked for was finished, 1 otherwise
  // (an objective not met, or the run ended first: `endedEarly`).
  int finish(bool endedEarly);

  int levelsFinished() const { return levelsFinished_; }
  int timesCaught() const { return caught_; }

 private:
  void playGame(float dt);
  bool handlePanels();
  void watchProgress();
  void giveUp(const std::string& why);
  void say(const std::string& line);

  AutoPlayOptions options_;
  BotWorld world_;
  BotHands hands_;
  MenuPilot menus_;
  Flee flee_;
  SpendWeapon spend_;
  std::unique_ptr<Tactic> tactic_;
  std::string tacticFor_;                    // the sentence the tactic was made for
  const engine::Object* manager_ = nullptr;  // the objective manager the progress is watched on
  int adoptAt_ = -1;                         // the frame at which a new scene's progress is read
  int level_ = -1, objective_ = -1;
  std::string sentence_;
  bool levelDone_ = false;
  float objectiveSince_ = 0;
  int levelsFinished_ = 0;
  int caught_ = 0;
  bool failShown_ = false;
  bool done_ = false;
  bool failed_ = false;
  bool finished_ = false;
};

}  // namespace game::bot
