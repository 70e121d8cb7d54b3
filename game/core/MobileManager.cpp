#include "game/core/MobileManager.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/data/scene_loader.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_draw_list.h"
#include "game/core/GameManager.h"
#include "game/core/PrefsKeys.h"
#include "game/core/SelectPlayer.h"

namespace game {
using namespace engine;

namespace {
void show(const Ref<GameObject>& go, bool on) {
  if (GameObject* g = go.get()) g->SetActive(on);
}
}  // namespace

void MobileManager::Awake() {
  instance = this;
  // Won or not decides, not the scene's authoring: a button left on in the
  // scene would open a tablet nobody has won.
  show(TabOpenButton, PrefsKeys::Tab.get() == PrefsKeys::kFlagSet);
  // The hub may come first or after: whichever is created second shows the
  // headphone button (the hub's own Awake does the same test).
  if (PrefsKeys::HeadPhone.get() == PrefsKeys::kFlagSet)
    if (GameManager* gm = GameManager::instance.get()) show(gm->HeadPhoneOPenBtn, true);
}

void MobileManager::Start() {
  if (PrefsKeys::SelectedBabyIndex.exists()) showBabyPicture(PrefsKeys::SelectedBabyIndex.get());
  if (PrefsKeys::SelectedGrandPaIndex.exists()) showGrandPaPicture(PrefsKeys::SelectedGrandPaIndex.get());
}

void MobileManager::showBabyPicture(int index) {
  if (index < 0 || static_cast<size_t>(index) >= catSprites.size()) {
    Log::info("MobileManager: no baby picture " + std::to_string(index) + "; the picture stays");
    return;
  }
  if (Image* i = CatImage.get()) i->sprite = catSprites[static_cast<size_t>(index)];
}

void MobileManager::showGrandPaPicture(int index) {
  if (GrandPaSprite.empty()) return;
  if (index < 0 || static_cast<size_t>(index) >= GrandPaSprite.size()) {
    Log::info("MobileManager: no GrandPa picture " + std::to_string(index) + "; GrandPa 0's is shown");
    index = 0;
  }
  if (Image* i = GrannyImage.get()) i->sprite = GrandPaSprite[static_cast<size_t>(index)];
}

void MobileManager::onClickCatTextures() { show(catTexturePanel, true); }

void MobileManager::onClickGrannyTextures() { show(GrannyTexturaPanel, true); }

void MobileManager::changeCatTextures(int index) {
  showBabyPicture(index);
  if (SelectPlayer* s = SelectPlayer::instance.get()) s->LoadPlayer(index);
  PrefsKeys::SelectedBabyIndex.set(index);
  close_Parent();
}

void MobileManager::ChangeGrannyTextures(int index) {
  showGrandPaPicture(index);
  if (SelectPlayer* s = SelectPlayer::instance.get()) s->loadGrandPa(index);
  // An index outside the list shows GrandPa 0: the store says so too, so the
  // shock gun's lookup and the next run agree with what is on screen.
  const bool known = index >= 0 && static_cast<size_t>(index) < GrandPaSprite.size();
  PrefsKeys::SelectedGrandPaIndex.set(known || GrandPaSprite.empty() ? index : 0);
  close_Parent();
}

void MobileManager::adShowAndCloseParent() { close_Parent(); }

void MobileManager::close_Parent() {
  show(catTexturePanel, false);
  show(GrannyTexturaPanel, false);
  // Both open buttons are offered only once won: a tablet opened from the
  // console, or closed with the headphones never won, brings none of them.
  show(TabOpenButton, PrefsKeys::Tab.get() == PrefsKeys::kFlagSet);
  show(TabUI, false);
  if (GameManager* gm = GameManager::instance.get()) {
    const GameObject* phones = gm->HeadPhone.get();
    show(gm->HeadPhoneOPenBtn,
         PrefsKeys::HeadPhone.get() == PrefsKeys::kFlagSet && !(phones && phones->activeInHierarchy()));
  }
}

std::string checkTabletPictures(const MobileManager& m, const std::vector<GameObject*>&, std::string* at) {
  const std::pair<const char*, const std::vector<std::string>*> lists[] = {
      {"catSprites", &m.catSprites}, {"GrandPaSprite", &m.GrandPaSprite}};
  for (const auto& [name, list] : lists)
    for (size_t i = 0; i < list->size(); ++i) {
      const std::string& sprite = (*list)[i];
      std::string fault;
      std::error_code ec;
      if (isPictureSprite(sprite)) {
        if (!std::filesystem::is_regular_file(data::assetRoot() + "/" + sprite, ec))
          fault = "no picture '" + sprite + "' under the asset folder";
      } else if (sprite.empty() || !isKnownSprite(sprite)) {
        fault = "'" + sprite + "' is neither a picture file nor a sprite the UI draws";
      }
      if (!fault.empty()) {
        *at = std::string("/") + name + "/" + std::to_string(i);
        return fault;
      }
    }
  return "";
}

}  // namespace game
