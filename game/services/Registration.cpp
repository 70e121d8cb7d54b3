/*
 * Enters the services component in the engine's registry, with its key as a named field and its
 * init answer as a named handler.
 */
#include "game/services/Registration.h"

#include "engine/core/registry.h"
#include "game/services/BrindleAdsManager.h"

namespace game {

void registerServicesComponents() {
  engine::registry()
      .add<BrindleAdsManager>("BrindleAdsManager")
      .field("AttributionAppKey", &BrindleAdsManager::AttributionAppKey)
      .handler("initSuccessCallback", &BrindleAdsManager::initSuccessCallback);
}

}  // namespace game
