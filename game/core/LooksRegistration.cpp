/*
 * Describes two component types to the engine's registry, so that their fields can be read and
 * their handlers called by name. Each chain ties a string to a member and ends with a check to run
 * on the loaded component.
 */
#include "game/core/LooksRegistration.h"

#include "engine/core/registry.h"
#include "engine/ui/image.h"
#include "game/core/MobileManager.h"
#include "game/core/SelectPlayer.h"

namespace game {

// The strings are lookup keys apart from the C++ names: renaming a member leaves its key, and
// changing a key breaks whoever looks it up.
void registerLooksComponents() {
  // MobileManager calls LoadPlayer and loadGrandPa directly on the instance, so these handler
  // names matter only to callers by name.
  engine::registry()
      .add<SelectPlayer>("SelectPlayer")
      .field("hairs", &SelectPlayer::hairs)
      .field("grandPa", &SelectPlayer::grandPa)
      .field("face", &SelectPlayer::face)
      .field("pajama", &SelectPlayer::pajama)
      .field("diaper", &SelectPlayer::diaper)
      .field("body", &SelectPlayer::body)
      .field("skinMesh", &SelectPlayer::skinMesh)
      .field("DiaperMaterails", &SelectPlayer::DiaperMaterails)
      .field("pajamaMaterials", &SelectPlayer::pajamaMaterials)
      .field("skinMaterail", &SelectPlayer::skinMaterail)
      .field("babyGumMaterial", &SelectPlayer::babyGumMaterial)
      .handler("LoadPlayer", &SelectPlayer::LoadPlayer)
      .handler("loadGrandPa", &SelectPlayer::loadGrandPa)
      .checkedAfterLoad(checkLookLists);

  // GameManager finds this type as "MobileManager" and reads "TabUI" and "TabOpenButton" from it;
  // under other keys it falls back to scene objects with those names. checkTabletPictures reports
  // a fault by field key and index, so a bad third baby picture gives "/catSprites/2".
  engine::registry()
      .add<MobileManager>("MobileManager")
      .field("TabOpenButton", &MobileManager::TabOpenButton)
      .field("TabUI", &MobileManager::TabUI)
      .field("CatImage", &MobileManager::CatImage)
      .field("GrannyImage", &MobileManager::GrannyImage)
      .field("catSprites", &MobileManager::catSprites)
      .field("GrandPaSprite", &MobileManager::GrandPaSprite)
      .field("catTexturePanel", &MobileManager::catTexturePanel)
      .field("GrannyTexturaPanel", &MobileManager::GrannyTexturaPanel)
      .handler("onClickCatTextures", &MobileManager::onClickCatTextures)
      .handler("onClickGrannyTextures", &MobileManager::onClickGrannyTextures)
      .handler("changeCatTextures", &MobileManager::changeCatTextures)
      .handler("ChangeGrannyTextures", &MobileManager::ChangeGrannyTextures)
      .handler("adShowAndCloseParent", &MobileManager::adShowAndCloseParent)
      .handler("close_Parent", &MobileManager::close_Parent)
      .checkedAfterLoad(checkTabletPictures);
}

}  // namespace game
