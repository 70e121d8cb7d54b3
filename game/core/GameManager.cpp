#include "game/core/GameManager.h"
#include "game/core/Accessibility.h"

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/text.h"
#include "game/core/ChestManager.h"
#include "game/core/GameTexts.h"
#include "game/core/PlayerInventory.h"
#include "game/core/PrefsKeys.h"
#include "game/core/SceneCalls.h"

namespace game {
using namespace engine;

namespace {
// A part of the tablet (its screen "TabUI", its open button "TabOpenButton").
// The tablet's manager owns them: its fields are read by name through the
// registry. Without one, the scene's object of that name. Hidden objects
// count: GameObject::Find sees only shown ones, and the screen is hidden
// until it is opened.
GameObject* tabletPart(std::string_view name) {
  for (auto& go : World::get().objects()) {
    if (go->destroyQueued()) continue;
    if (auto* g = dynamic_cast<GameObject*>(referenceTarget(findComponent(go.get(), "MobileManager"), name)))
      return g;
  }
  for (auto& go : World::get().objects())
    if (!go->destroyQueued() && go->name == name) return go.get();
  return nullptr;
}
}  // namespace

void GameManager::Awake() {
  instance = this;
  // A focus lost before this scene began (in a menu) is not this game's to pause for.
  focusLossesSeen_ = Application::focusLosses();
  // The headphone button shows only once the headphones are won, whether the
  // tablet (which also restores it) was created before the hub or after.
  if (GameObject* b = HeadPhoneOPenBtn.get()) b->SetActive(PrefsKeys::HeadPhone.get() == PrefsKeys::kFlagSet);
  // The scene starts at the volume the player chose last time, not at full.
  if (auto volume = PrefsKeys::StoredSoundVolume()) AudioListener::setVolume(*volume);
  Accessibility::ApplyStored();
}

void GameManager::onclickRestart() {
  Time::timeScale = 1;
  if (GameObject* p = LoadingPanel.get()) p->SetActive(true);
  SceneManager::LoadScene(SceneManager::GetActiveScene().buildIndex);
}

void GameManager::onClickHome() {
  Time::timeScale = 1;
  StartRoutine(LoadMainMenu());
}

Routine GameManager::LoadMainMenu() {
  if (GameObject* p = LoadingPanel.get()) p->SetActive(true);
  auto op = SceneManager::LoadSceneAsync("MainMenu");
  while (!op->isDone && !op->failed) co_await NextFrame();
}

void GameManager::onclickPause() {
  Time::timeScale = 0;
  if (GameObject* p = PausePanel.get()) p->SetActive(true);
}

// The pause key (Escape; the gamepad's Start holds it) is the hub's alone:
// it does what the pause button does and, while the pause panel is up, what
// the panel's Resume button does. Update runs at time scale 0 too.
void GameManager::Update() {
  if (const uint32_t losses = Application::focusLosses(); losses != focusLossesSeen_) {
    focusLossesSeen_ = losses;
    pauseForLostFocus();
  }
  if (!Input::GetKeyDown(KeyCode::Escape)) return;
  GameObject* panel = PausePanel.get();
  if (panel ? panel->activeInHierarchy() : Time::timeScale <= 0) {
    ResumeFromPause();
    return;
  }
  if (!pauseCovered()) onclickPause();
}

// These cover the pause button: there is no pausing under them.
bool GameManager::pauseCovered() const {
  for (const Ref<GameObject>& cover : {FailPanel, levelCompletePanel, LoadingPanel})
    if (GameObject* c = cover.get(); c && c->activeInHierarchy()) return true;
  return false;
}

// The player looked away: the game waits for them behind the pause panel,
// as after Escape, and only they resume it. The window layer saved the
// settings as the focus went; the panel's first opening may have written its
// own, so they are saved again.
void GameManager::pauseForLostFocus() {
  GameObject* panel = PausePanel.get();
  if ((panel ? panel->activeInHierarchy() : Time::timeScale <= 0) || pauseCovered()) return;
  Trace::record("paused_on_focus_loss", {});
  onclickPause();
  PlayerPrefs::Save();
}

void GameManager::ResumeFromPause() {
  // The panel's own Resume, reached through the registry: the panel belongs
  // to the menus, which the hub does not include.
  GameObject* panel = PausePanel.get();
  if (panel) {
    for (auto& c : panel->components()) {
      const TypeInfo* t = registry().typeOf(*c);
      if (t && t->findHandler("Resume")) {
        callHandler(c.get(), "Resume", {});
        return;
      }
    }
    Log::warning("GameManager: '" + panel->name +
                 "' has no component with a Resume handler (add a PausePanel to it); resuming without it.");
  }
  Time::timeScale = 1;
  if (panel) panel->SetActive(false);
}

void GameManager::ShowMessage(std::string text) {
  if (Text* t = messageText.get()) {
    t->gameObject()->SetActive(true);
    t->setText(std::move(text));
  }
}

void GameManager::ShowPopUp(std::string text) {
  if (GameObject* p = popupPanel.get()) p->SetActive(true);
  if (Text* t = popupText.get()) t->setText(std::move(text));
}

ChestManager* GameManager::currentChest() const {
  return dynamic_cast<ChestManager*>(referenceTarget(pickThrowManager.get(), "currentChest"));
}

Transform* GameManager::headphoneHoldPoint() const {
  return dynamic_cast<Transform*>(referenceTarget(pickThrowManager.get(), "headphonePos"));
}

// The chest opens only while the aim is on it: the controller's flag says
// so, and its currentChest may be a chest seen long ago.
ChestManager* GameManager::aimedChest() const {
  const bool* targeted = fieldValue<bool>(pickThrowManager.get(), "isChestTargeted");
  if (targeted && !*targeted) return nullptr;
  return currentChest();
}

void GameManager::OpenChest() {
  ChestManager* chest = aimedChest();
  if (!chest) {
    Log::info("GameManager: OpenChest with no chest aimed at; nothing is opened or spent.");
    Trace::record("chest_refused", {{"reason", std::string("not aimed at")}});
    return;
  }
  PlayerInventory* inventory = PlayerInventory::instance.get();
  if (chest->isOpened || !inventory || !inventory->UseKeys(chest->RequiredKeys)) {
    Trace::record("chest_refused", {{"chest", chest->gameObject()->name},
                                    {"reason", std::string(chest->isOpened ? "opened" : "keys")}});
    ShowMessage(std::string(texts::kNotEnoughKeysChest));
    return;
  }
  Animator* lid = chest->animator.get();
  if (!lid) lid = chest->GetComponent<Animator>();
  if (lid) {
    lid->SetBool("isOpen", true);
    lid->SetTrigger("Open");
  }
  chest->isOpened = true;
  Trace::record("chest_opened", {{"chest", chest->gameObject()->name},
                                 {"key", chest->chestKey},
                                 {"price", static_cast<int64_t>(chest->RequiredKeys)}});
  StartRoutine(ShowRewardDelayed(chest));
}

// The chest that was paid for is the one that shows its effect and reward,
// wherever the aim has gone since.
Routine GameManager::ShowRewardDelayed(Ref<ChestManager> chest) {
  co_await Seconds(0.7f);
  if (!chest) co_return;
  if (GameObject* g = chest->particles.get()) g->SetActive(true);
  co_await Seconds(0.3f);
  if (!chest) co_return;
  chest->ShowReward();
}

void GameManager::HeadPhonePutOn() {
  if (GameObject* h = HeadPhone.get()) {
    h->SetActive(true);
    if (!PlayerPrefs::HasKey("HeadPhoneMission")) {
      if (Animator* a = h->GetComponent<Animator>()) a->Play("HeadPhone");
      PlayerPrefs::SetInt("HeadPhoneMission", 1);
    }
  }
  if (AudioSource* s = audioSource.get()) s->setMute(false);
  if (GameObject* ui = HeadPhoneUI.get()) ui->SetActive(true);
  if (GameObject* b = HeadPhoneOPenBtn.get()) b->SetActive(false);
  if (Animator* a = headphoneUiAnimator.get()) a->Play("HeadPhoneUIOpen");
  StartRoutine(headPhoneSmoothTransform(HeadPhone, headphoneHoldPoint()));
}

Routine GameManager::headPhoneSmoothTransform(Ref<GameObject> item, Ref<Transform> hold) {
  co_await Seconds(1);
  if (!item || !hold) co_return;
  Vec3 p0 = item->transform()->position();
  Quat r0 = item->transform()->rotation();
  float elapsed = 0;
  const float duration = 0.3f;
  while (elapsed < duration) {
    if (!item || !hold) co_return;
    float t = mathf::clamp01(elapsed / duration);
    Vec3 p = p0 + (hold->position() - p0) * t;
    p.y += arcCurve.Evaluate(t) * arcHeight;
    item->transform()->setPosition(p);
    item->transform()->setRotation(nlerp(r0, hold->rotation(), t));
    co_await NextFrame();
    elapsed += Time::deltaTime;
  }
  if (!item || !hold) co_return;
  item->transform()->SetPositionAndRotation(hold->position(), hold->rotation());
  item->transform()->SetParent(hold.get(), true);
  Trace::record("headphones_on", {});
}

void GameManager::HeadPhonePutOff() {
  if (GameObject* h = HeadPhone.get()) h->SetActive(false);
  if (AudioSource* s = audioSource.get()) s->setMute(true);
  if (Animator* a = headphoneUiAnimator.get()) a->Play("HeadPhoneUIClose");
  Invoke(&GameManager::headphoneUIClose, 0.35f);
}

void GameManager::headphoneUIClose() {
  if (GameObject* ui = HeadPhoneUI.get()) ui->SetActive(false);
  if (GameObject* b = HeadPhoneOPenBtn.get()) b->SetActive(true);
}

void GameManager::onClickMusicChange() {
  if (audioClips.empty()) return;
  if (currentAudioIndex < 0 || currentAudioIndex >= static_cast<int>(audioClips.size()))
    currentAudioIndex = 0;
  if (AudioSource* s = audioSource.get()) {
    s->clip = audioClips[static_cast<size_t>(currentAudioIndex)];
    s->Play();
  }
  Trace::record("music_changed", {{"index", static_cast<int64_t>(currentAudioIndex)}});
  currentAudioIndex = (currentAudioIndex + 1) % static_cast<int>(audioClips.size());
}

void GameManager::TabOpen() {
  if (GameObject* tab = tabletPart("TabUI")) tab->SetActive(true);
}

void GameManager::TabClose() {
  // Offered again only if won (the tablet can be opened from the console).
  if (GameObject* b = tabletPart("TabOpenButton")) b->SetActive(PrefsKeys::Tab.get() == PrefsKeys::kFlagSet);
  if (GameObject* tab = tabletPart("TabUI")) tab->SetActive(false);
}

}  // namespace game
