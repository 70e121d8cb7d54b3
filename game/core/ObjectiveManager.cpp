/*
 * Drives a list of levels from stored progress to the level-complete panel and on to the next
 * level. Start loads the two indices, prepares the current objective's scene objects and then
 * draws its texts. A completion raises currentObjective: while sentences remain, the display, the
 * scene set-up and the store follow in turn, and after the last one the level is stored as
 * finished, then paid and announced. From there control runs through delayed calls, from
 * finishLevel to the panel and from NextLevel to DelayNextLevel, while levelCompleted and
 * nextLevelPending_ keep repeated reports and presses from counting twice.
 */
#include "game/core/ObjectiveManager.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/physics/components.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_effects.h"
#include "game/core/GameManager.h"
#include "game/core/GameTexts.h"
#include "game/core/PlayerInventory.h"
#include "game/core/PrefsKeys.h"
#include "game/core/SceneCalls.h"

namespace game {
using namespace engine;

namespace {
// These three helpers do nothing on an empty reference, so a scene that leaves out a text, bar or
// object still plays through the same code.
void setText(const Ref<Text>& t, const std::string& s) {
  if (Text* text = t.get()) text->setText(s);
}
void setBar(const Ref<Slider>& s, float v) {
  if (Slider* slider = s.get()) slider->setValue(v);
}
void show(GameObject* go, bool on) {
  if (go) go->SetActive(on);
}
}  // namespace

void ObjectiveManager::Awake() { instance = this; }

void ObjectiveManager::Start() {
  instance = this;
  // Must come before SetupObjective, which picks its scene objects from the two indices loaded
  // here.
  LoadProgress();
  SetupObjective();
  const Level* l = level();
  // With 3 objectives, indices 0 to 2 are playable and 3 means finished; -1 or 4 ends in the last
  // branch. A level with an empty list also ends there, because the count > 0 test keeps it from
  // passing as finished.
  const int count = l ? static_cast<int>(l->objectives.size()) : 0;
  if (l && currentObjective >= 0 && currentObjective < count) {
    UpdateObjectiveUI();
  } else if (l && currentObjective == count && count > 0) {
    // The last objective was met and the next-level press never came (a
    // restart, a crash): the level stays finished and its panel comes back,
    // already paid.
    Log::info("ObjectiveManager: level " + std::to_string(currentLevel + 1) +
              " was finished before the restart; showing its level-complete panel again.");
    finishLevel(false);
  } else {
    Log::info(std::string(texts::kLogNoObjectives));
    setText(levelText, std::string(texts::kNoLevelToPlay));
  }
}

const Level* ObjectiveManager::level() const {
  // The negative test has to precede the cast to size_t, which would turn -1 into a huge index. An
  // index equal to the list's size, as after the last level, gives null too.
  if (currentLevel < 0 || currentLevel >= static_cast<int>(levels.size())) return nullptr;
  return &levels[static_cast<size_t>(currentLevel)];
}

// Also "" while a finished level waits for the next one, since the index then equals the count; no
// reporter's sentence is current in that time.
std::string ObjectiveManager::GetCurrentObjective() const {
  const Level* l = level();
  if (!l || currentObjective < 0 || currentObjective >= static_cast<int>(l->objectives.size())) return "";
  return l->objectives[static_cast<size_t>(currentObjective)];
}

// The completed flag wins over the stored indices, which are then not read: play begins again at
// the first level. Otherwise the values are taken as stored, even when out of range, so later code
// has to go through level() and GetCurrentObjective().
void ObjectiveManager::LoadProgress() {
  if (PrefsKeys::GameCompleted.get() == PrefsKeys::kFlagSet) {
    // Replaced at once by the display refresh of level 1.
    setText(levelText, std::string(texts::kAllLevelsCompleted));
    setBar(progressSlider, 1);
    currentLevel = 0;
    currentObjective = 0;
    return;
  }
  currentLevel = PrefsKeys::CurrentLevel.get();
  currentObjective = PrefsKeys::CurrentObjective.get();
  // A hand-edited or damaged store: the start's own check below refuses what
  // is out of range; only say which value it was.
  const Level* l = level();
  // The test is > and not >= because an index equal to the count is a valid stored state: the
  // level was finished but the next one had not begun.
  if (!l || currentObjective < 0 || currentObjective > static_cast<int>(l->objectives.size()))
    Log::warning("ObjectiveManager: the stored progress (level index " + std::to_string(currentLevel) +
                 ", objective index " + std::to_string(currentObjective) + ") is outside the " +
                 std::to_string(levels.size()) + " levels of this scene.");
}

// The values are set first and flushed by one Save, so the level and objective indices reach the
// store together.
void ObjectiveManager::SaveProgress() {
  PrefsKeys::CurrentLevel.set(currentLevel);
  PrefsKeys::CurrentObjective.set(currentObjective);
  if (currentLevel >= static_cast<int>(levels.size())) PrefsKeys::GameCompleted.set(PrefsKeys::kFlagSet);
  PlayerPrefs::Save();
  Trace::record("progress_saved", {{"level", static_cast<int64_t>(currentLevel)},
                                   {"objective", static_cast<int64_t>(currentObjective)}});
}

// Gives null, after a warning, for an index past the list or an empty slot. show() accepts null,
// so the rest of the set-up still runs.
GameObject* ObjectiveManager::arrow(size_t index) const {
  if (index < arrows.size() && arrows[index]) return arrows[index].get();
  Log::warning("ObjectiveManager: the objective \"" + GetCurrentObjective() + "\" uses guide arrow " +
               std::to_string(index) + " but arrows has " + std::to_string(arrows.size()) +
               (index < arrows.size() ? " and that one is empty" : "") + "; skipping it.");
  return nullptr;
}

GameObject* ObjectiveManager::chest(size_t index) const {
  GameManager* hub = GameManager::instance.get();
  if (hub && index < hub->chests.size() && hub->chests[index]) return hub->chests[index].get();
  Log::warning("ObjectiveManager: the objective \"" + GetCurrentObjective() + "\" shows chest " +
               std::to_string(index) + " but GameManager.chests " +
               (hub ? "has " + std::to_string(hub->chests.size()) : std::string("is not in the scene")) +
               "; skipping it.");
  return nullptr;
}

// Runs at start, after a completed objective and at a new level, so it works from the current
// sentence alone. A branch switches on what its objective needs and, in some cases, takes down an
// arrow from another objective: the rats show arrow 1 and hide arrow 0, the first chest shows
// arrow 2 and hides arrow 1. A sentence without a branch changes nothing.
void ObjectiveManager::SetupObjective() {
  const std::string objective = GetCurrentObjective();
  if (objective == texts::kFindChest) {
    show(chest(0), true);
    show(arrow(2), true);
    show(arrow(1), false);
  } else if (objective == texts::kFindSecondChest) {
    show(chest(1), true);
    show(arrow(3), true);
  } else if (objective == texts::kFootballInNet) {
    if (GameObject* ball = footBall.get()) {
      if (Transform* spawn = footBallTransform.get())
        ball->transform()->SetPositionAndRotation(spawn->position(), spawn->rotation());
      else
        Log::warning("ObjectiveManager: footBallTransform is not set; the football stays where it is.");
      if (Rigidbody* body = ball->GetComponent<Rigidbody>()) {
        // Moving the ball does not stop it: without clearing both velocities, any motion left over
        // would carry it away from its spawn point.
        body->setVelocity({});
        body->setAngularVelocity({});
      }
      ball->SetActive(true);
    } else {
      Log::warning("ObjectiveManager: footBall is not set; the football objective has no ball to show.");
    }
    show(arrow(0), true);
  } else if (objective == texts::kReleaseRats) {
    show(arrow(1), true);
    show(arrow(0), false);
  }
}

void ObjectiveManager::UpdateObjectiveUI() {
  const Level* l = level();
  if (!l) {
    Log::error(std::string(texts::kLogInvalidLevel));
    return;
  }
  const int count = static_cast<int>(l->objectives.size());
  if (currentObjective >= 0 && currentObjective < count) {
    show(objectiveBG.get(), true);
    setText(objectiveText, l->objectives[static_cast<size_t>(currentObjective)]);
    setText(levelText, std::string(texts::kLevelPrefix) + std::to_string(currentLevel + 1));
    setText(Objectivetext_2, std::to_string(currentObjective + 1) + "/" + std::to_string(count));
    // The bar counts objectives already met while the text counts the current one: at index 1 of 3
    // the text reads "2/3" and the bar stands at 0.33. Without the casts the integer division
    // would give 0.
    setBar(progressSlider, static_cast<float>(currentObjective) / static_cast<float>(count));
  } else {
    setBar(progressSlider, 1);
  }
}

void ObjectiveManager::CompleteObjective() {
  const Level* l = level();
  // levelCompleted stays true until DelayNextLevel, so a late report cannot advance the index past
  // the count or pay the level again.
  if (!l || levelCompleted) {
    Log::info(std::string(texts::kLogLevelsDone));
    return;
  }
  // Copied before the index moves, because GetCurrentObjective() would name the next sentence
  // afterwards; the trace and the football check need the one just met.
  const std::string done = GetCurrentObjective();
  if (done.empty()) {
    // Nothing current (a damaged store): there is nothing to advance past.
    Log::info(std::string(texts::kLogLevelsDone));
    return;
  }
  ++currentObjective;
  Trace::record("objective_completed", {{"objective", done},
                                        {"level", static_cast<int64_t>(currentLevel)},
                                        {"index", static_cast<int64_t>(currentObjective - 1)}});
  // UpdateObjectiveUI shows the banner again when another objective follows. After the last one it
  // only fills the bar, so the banner stays hidden.
  show(objectiveBG.get(), false);
  // The football's arrow would otherwise hang over an empty spawn point until
  // the rat level takes it down: once the ball is in the net it has done its job.
  if (done == texts::kFootballInNet && arrows.size() > 0 && arrows[0]) arrows[0]->SetActive(false);
  UpdateObjectiveUI();
  if (currentObjective < static_cast<int>(l->objectives.size())) {
    // The next objective's scene objects come as it becomes current: a chest
    // second in its level would otherwise stay hidden until a restart.
    SetupObjective();
    SaveProgress();
    return;
  }
  levelCompleted = true;
  // Saved before paying: the store then holds an index equal to the count, so a later start takes
  // the branch that shows the panel without adding the keys a second time.
  SaveProgress();
  playSuccessSound();
  finishLevel(true);
}

void ObjectiveManager::MarkObjectiveCompleted() { CompleteObjective(); }

// Shared by a level finished just now (payKeys true) and one found finished at start (false). Only
// the first adds keys; the second instead fills in the texts and bar that UpdateObjectiveUI would
// have drawn. Both end in the same delayed panel.
void ObjectiveManager::finishLevel(bool payKeys) {
  const Level* l = level();
  if (!l) return;
  // Already set when CompleteObjective calls, but needed on the start path: NextLevel ignores the
  // press without it.
  levelCompleted = true;
  // Set even when nothing is paid, because the reward line and the burst of flying keys read it
  // later.
  earnedKeys = l->rewardKeys;
  if (payKeys) {
    if (PlayerInventory* inventory = PlayerInventory::instance.get())
      inventory->AddKey(earnedKeys);
    else
      Log::warning("ObjectiveManager: no PlayerInventory in the scene; the level's " +
                   std::to_string(earnedKeys) + " keys go nowhere.");
  } else {
    // A finished level found at start: its banner stays hidden, the bar full.
    show(objectiveBG.get(), false);
    setText(levelText, std::string(texts::kLevelPrefix) + std::to_string(currentLevel + 1));
    const int count = static_cast<int>(l->objectives.size());
    setText(Objectivetext_2, std::to_string(count) + "/" + std::to_string(count));
    setBar(progressSlider, 1);
  }
  showRewardLine();
  Trace::record("level_completed", {{"level", static_cast<int64_t>(currentLevel)},
                                    {"keys", static_cast<int64_t>(earnedKeys)},
                                    {"paid", payKeys}});
  Log::info("ObjectiveManager: level " + std::to_string(currentLevel + 1) + " finished, " +
            std::to_string(earnedKeys) + (payKeys ? " keys paid." : " keys paid before the restart."));
  Invoke(&ObjectiveManager::ShowLevelCompletePanel, 1.0f);
}

void ObjectiveManager::showRewardLine() {
  // The singular wording covers 0 and 1 key; the other one starts at 2.
  setText(rewardText, std::string(texts::kRewardPrefix) + std::to_string(earnedKeys) +
                          std::string(earnedKeys >= 2 ? texts::kRewardKeys : texts::kRewardKey));
  setText(keysCount, std::to_string(earnedKeys));
}

// Once per finished level, on the baby's one-shot source (the controller
// lives with the player's folder: its source is read by field name).
void ObjectiveManager::playSuccessSound() {
  Component* controller = nullptr;
  if (GameManager* hub = GameManager::instance.get()) controller = hub->pickThrowManager.get();
  // Fallback for a hub that is absent or has no controller set: the component is then looked up by
  // its type name.
  if (!controller) controller = findInScene("PickAndThrow");
  auto* source = fieldValue<Ref<AudioSource>>(controller, "audioSource");
  if (!source || !source->get()) {
    Log::warning(
        "ObjectiveManager: no PickAndThrow audio source (GameManager.pickThrowManager); the "
        "success sound is not played.");
    return;
  }
  if (successSound) (*source)->PlayOneShot(successSound);
  Trace::record("success_sound", {{"level", static_cast<int64_t>(currentLevel)}});
}

void ObjectiveManager::ShowLevelCompletePanel() {
  GameManager* hub = GameManager::instance.get();
  if (!hub) {
    Log::warning("ObjectiveManager: no GameManager in the scene; the level-complete panel stays hidden.");
    return;
  }
  show(hub->levelCompletePanel.get(), true);
  show(hub->confetti.get(), true);
  show(hub->nonClickableImage.get(), false);
  Trace::record("level_complete_panel",
                {{"level", static_cast<int64_t>(currentLevel)}, {"keys", static_cast<int64_t>(earnedKeys)}});
}

// Only starts the change of level. levelCompleted stays true during the wait, so objectives cannot
// be reported, and nextLevelPending_ refuses a second press, which would schedule DelayNextLevel
// twice and skip a level.
void ObjectiveManager::NextLevel() {
  if (!levelCompleted || nextLevelPending_) {
    Log::info("ObjectiveManager: NextLevel while no level waits for it; ignored.");
    return;
  }
  nextLevelPending_ = true;
  if (GameObject* a = keyAttractor.get()) {
    a->SetActive(true);
    if (auto* burst = a->GetComponent<UIParticleBurst>()) {
      burst->clear();
      // Limits only the number of particles drawn; the keys themselves were added in finishLevel.
      burst->count = std::clamp(earnedKeys, 0, UIParticleBurst::kMaxCount);
      burst->Play();
    } else {
      Log::warning("ObjectiveManager: keyAttractor '" + a->name + "' has no UIParticleBurst; no keys fly.");
    }
  }
  Trace::record("keys_flying", {{"count", static_cast<int64_t>(earnedKeys)}});
  if (GameManager* hub = GameManager::instance.get()) show(hub->levelCompletePanel.get(), false);
  Invoke(&ObjectiveManager::DelayNextLevel, 2.0f);
}

// Both indices have to change before SetupObjective and UpdateObjectiveUI, which read them. With 5
// levels, finishing index 4 gives 5: level() is null from then on, and CompleteObjective only
// logs.
void ObjectiveManager::DelayNextLevel() {
  nextLevelPending_ = false;
  show(keyAttractor.get(), false);
  if (GameManager* hub = GameManager::instance.get()) show(hub->confetti.get(), false);
  levelCompleted = false;
  currentLevel += 1;
  currentObjective = 0;
  Trace::record("next_level", {{"level", static_cast<int64_t>(currentLevel)},
                               {"last", currentLevel >= static_cast<int>(levels.size())}});
  if (currentLevel < static_cast<int>(levels.size())) {
    SetupObjective();
    SaveProgress();
    UpdateObjectiveUI();
  } else {
    show(objectiveBG.get(), false);
    setText(levelText, std::string(texts::kAllLevelsCompleted));
  }
}

void ObjectiveManager::ObjectiveTextToggle(bool on) { show(objectiveBG.get(), on); }

std::string currentObjectiveSentence() {
  ObjectiveManager* m = ObjectiveManager::instance.get();
  return m ? m->GetCurrentObjective() : "";
}

bool isCurrentObjective(std::string_view sentence) {
  // The empty test matters because "" is also the answer when nothing is current; without it an
  // empty sentence would match.
  return !sentence.empty() && currentObjectiveSentence() == sentence;
}

// Completes whatever is current without checking a sentence, so a reporter has to ask
// isCurrentObjective first.
void completeCurrentObjective() {
  if (ObjectiveManager* m = ObjectiveManager::instance.get()) m->CompleteObjective();
}

}  // namespace game
