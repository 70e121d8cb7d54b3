/*
 * Start reads the stored tool and skin indexes and passes each to a setter, which checks it
 * against its own list and changes nothing when it lies outside. toolShown and skinWorn ask the
 * objects and the material themselves, so they also reflect changes made elsewhere.
 */
#include "game/grandpa/GrandPaChoices.h"

#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

void GrandPaChoices::Start() {
  // No tool stored: the GrandPa panel's play leads here without one.
  if (PrefsKeys::SelectedToolIndex.exists()) showTool(PrefsKeys::SelectedToolIndex.get());
  applySkin(PrefsKeys::GrannyTextureIndex.get());
}

int GrandPaChoices::toolShown() const {
  // An empty slot is skipped but still counted, so the result is an index showTool accepts; the
  // lowest active one wins.
  for (int i = 0; i < static_cast<int>(tools.size()); ++i)
    if (GameObject* t = tools[i].get(); t && t->activeSelf()) return i;
  return -1;
}

std::string GrandPaChoices::skinWorn() const { return skinMaterial ? materialTexture(skinMaterial) : ""; }

void GrandPaChoices::showTool(int index) {
  if (index < 0 || index >= static_cast<int>(tools.size())) {
    Log::info(name() + ": tool " + std::to_string(index) + " is not one of the " +
              std::to_string(tools.size()) + " tools; his hand stays empty");
    return;
  }
  // Visits every slot so the previous tool goes off: index 2 of three shows the last and hides the
  // others.
  for (int i = 0; i < static_cast<int>(tools.size()); ++i)
    if (GameObject* t = tools[i].get()) t->SetActive(i == index);
}

void GrandPaChoices::applySkin(int index) {
  if (!skinMaterial || skinTextures.empty()) return;
  if (index < 0 || index >= static_cast<int>(skinTextures.size())) {
    Log::info(name() + ": skin " + std::to_string(index) + " is not one of the " +
              std::to_string(skinTextures.size()) + " skins; he keeps the one he wears");
    return;
  }
  setMaterialTexture(skinMaterial, skinTextures[index]);
}

}  // namespace game
