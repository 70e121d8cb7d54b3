#include "game/bot/AutoPlayer.h"

#include <cmath>
#include <string_view>

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "engine/ui/text.h"
#include "game/bot/Tactics.h"
#include "game/core/ObjectiveManager.h"

namespace game::bot {

namespace {
constexpr const char* kFailPanel = "Canvas/FailPanel";
constexpr const char* kFailRestart = "Canvas/FailPanel/FailRestart";
constexpr const char* kNextButton = "Canvas/LevelCompletePanel/Card/NextButton";
constexpr const char* kCollectButton = "Canvas/ChestRewardPanel/CollectButton";
constexpr const char* kPickupQuestion = "Canvas/PickupPanel/Question";
constexpr const char* kPickupConfirm = "Canvas/PickupPanel/Confirm";
constexpr const char* kPickupCancel = "Canvas/PickupPanel/Cancel";
constexpr float kFleeFrom = 25;  // metres: a chasing GrandPa nearer than this is run from

std::string seconds(float s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f s", static_cast<double>(s));
  return buf;
}

// A shown, interactable button at `path`, or null.
engine::GameObject* pressable(const char* path) {
  engine::GameObject* go = BotWorld::shown(path);
  auto* b = go ? go->GetComponent<engine::Button>() : nullptr;
  return b && b->interactable && b->enabled() ? go : nullptr;
}
}  // namespace

AutoPlayer::AutoPlayer(AutoPlayOptions options) : options_(options) {}
AutoPlayer::~AutoPlayer() = default;

void AutoPlayer::say(const std::string& line) {
  std::fprintf(options_.out, "autoplay: %s\n", line.c_str());
  std::fflush(options_.out);
}

void AutoPlayer::giveUp(const std::string& why) {
  say("level " + std::to_string(level_ + 1) + ": could not meet \"" + sentence_ + "\" at " +
      seconds(engine::Time::time) + ": " + why);
  failed_ = true;
  done_ = true;
  hands_.releaseAll();
}

void AutoPlayer::frame(int frameNumber) {
  if (done_) return;
  const float dt = engine::Time::unscaledDeltaTime;
  world_.refresh();
  if (!world_.inGame()) {
    if (!menus_.step(hands_, dt)) {
      say("could not reach the game: " + menus_.why());
      failed_ = done_ = true;
      hands_.releaseAll();
      return;
    }
  } else {
    playGame(dt);
  }
  if (!done_) hands_.apply(frameNumber);
}

void AutoPlayer::watchProgress() {
  ObjectiveManager* m = ObjectiveManager::instance.get();
  if (!m) return;
  if (m != manager_) {
    // A fresh game scene (the first, or a restart after a catch): its manager
    // reads the stored progress as it starts, so it is read a frame later.
    manager_ = m;
    adoptAt_ = engine::Time::frameCount + 1;
    tactic_.reset();
    tacticFor_.clear();
    return;
  }
  if (adoptAt_ >= 0) {
    if (engine::Time::frameCount < adoptAt_) return;
    adoptAt_ = -1;
    // The same objective again (a restart) keeps its clock: a catch does not buy it more time.
    if (m->currentLevel != level_ || m->currentObjective != objective_) objectiveSince_ = engine::Time::time;
    level_ = m->currentLevel;
    objective_ = m->currentObjective;
    sentence_ = m->GetCurrentObjective();
    levelDone_ = m->levelCompleted;
    if (level_ < 0 || level_ >= static_cast<int>(m->levels.size())) {
      say("no level left to play (level " + std::to_string(level_ + 1) + " of " +
          std::to_string(m->levels.size()) + ")");
      failed_ = done_ = true;
      hands_.releaseAll();
    }
    return;
  }
  if (m->currentLevel == level_ && m->currentObjective == objective_ && m->levelCompleted == levelDone_)
    return;
  const bool moved =
      m->currentLevel > level_ || (m->currentLevel == level_ && m->currentObjective > objective_);
  if (moved && !sentence_.empty() && !levelDone_) {
    const int count = level_ >= 0 && level_ < static_cast<int>(m->levels.size())
                          ? static_cast<int>(m->levels[static_cast<size_t>(level_)].objectives.size())
                          : 0;
    say("level " + std::to_string(level_ + 1) + " objective " + std::to_string(objective_ + 1) + "/" +
        std::to_string(count) + " met at " + seconds(engine::Time::time) + ": " + sentence_);
  }
  if (m->levelCompleted && !levelDone_) {
    ++levelsFinished_;
    say("level " + std::to_string(level_ + 1) + " finished at " + seconds(engine::Time::time));
  }
  const bool nextPressed = m->currentLevel > level_;
  level_ = m->currentLevel;
  objective_ = m->currentObjective;
  levelDone_ = m->levelCompleted;
  sentence_ = m->GetCurrentObjective();
  objectiveSince_ = engine::Time::time;
  const int total = static_cast<int>(m->levels.size());
  // The last level ends the list on its panel; after the levels asked for,
  // the bot stops once Next has moved the store on to the next level.
  const bool enough = options_.levels > 0 && levelsFinished_ >= options_.levels;
  if ((levelDone_ && level_ + 1 >= total) || (enough && nextPressed)) {
    done_ = true;
    hands_.releaseAll();
  }
}

bool AutoPlayer::handlePanels() {
  if (hands_.clicking()) return true;
  if (BotWorld::shown(kFailPanel)) {
    if (!failShown_) ++caught_;
    failShown_ = true;
    if (engine::GameObject* b = pressable(kFailRestart)) hands_.click(b);
    return true;
  }
  failShown_ = false;
  if (engine::GameObject* q = BotWorld::shown(kPickupQuestion)) {
    auto* text = q->GetComponent<engine::Text>();
    const bool yes = tactic_ && text && tactic_->wantsPickup(text->text());
    if (engine::GameObject* b = pressable(yes ? kPickupConfirm : kPickupCancel)) {
      hands_.click(b);
      return true;
    }
  }
  for (const char* path : {kCollectButton, kNextButton})
    if (engine::GameObject* b = pressable(path)) {
      hands_.click(b);
      return true;
    }
  return false;
}

void AutoPlayer::playGame(float dt) {
  watchProgress();
  if (done_) return;
  hands_.move({0, 0});
  hands_.run(false);
  // The clock runs through catches and panels: the run stays bounded whatever holds it up.
  if (adoptAt_ < 0 && !levelDone_ && !sentence_.empty() &&
      engine::Time::time - objectiveSince_ > options_.objectiveSeconds) {
    std::string why = tactic_ && !tactic_->why().empty() ? tactic_->why() : "no way found to meet it";
    if (caught_ > 0) why += "; caught " + std::to_string(caught_) + (caught_ == 1 ? " time" : " times");
    giveUp("not met within " + seconds(options_.objectiveSeconds) + " of game time (last trouble: " + why +
           ")");
    return;
  }
  if (handlePanels()) return;
  Turn turn{world_, hands_, dt, engine::Time::time};
  // Caught (his camera shows it) or between cameras: nothing to steer until the panel.
  if (world_.grandPaCatching() || !world_.hasCamera()) return;
  if (world_.grandPaChasing() && (world_.grandPaPosition() - world_.babyPosition()).magnitude() < kFleeFrom) {
    flee_.step(turn);
    return;
  }
  if (adoptAt_ >= 0 || levelDone_ || sentence_.empty()) return;  // a scene starting, or the panel on its way
  if (!tactic_ || tacticFor_ != sentence_) {
    tactic_ = tacticFor(sentence_);
    tacticFor_ = sentence_;
    if (!tactic_) {
      giveUp("the bot has no tactic for this objective");
      return;
    }
  }
  // A weapon in the hands (a chest's reward) keeps them from picking: spent first, at the floor ahead.
  const char* held = world_.weaponHeld();
  if (held && !(tactic_->weapon() && std::string_view(held) == tactic_->weapon())) {
    spend_.step(turn, held);
    return;
  }
  if (tactic_->step(turn) == Status::Failed) giveUp(tactic_->why());
}

int AutoPlayer::finish(bool endedEarly) {
  if (finished_) return failed_ || endedEarly ? 1 : 0;
  finished_ = true;
  if (endedEarly && !done_) say("the run ended before the bot was done");
  ObjectiveManager* m = ObjectiveManager::instance.get();
  const int total = m ? static_cast<int>(m->levels.size()) : 0;
  say("summary: " + std::to_string(levelsFinished_) + " of " + std::to_string(total) +
      " levels finished, game time " + seconds(engine::Time::time) + ", caught " + std::to_string(caught_) +
      (caught_ == 1 ? " time" : " times"));
  hands_.releaseAll();
  return failed_ || (endedEarly && !done_) ? 1 : 0;
}

}  // namespace game::bot
