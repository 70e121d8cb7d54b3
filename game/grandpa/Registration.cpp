#include "game/grandpa/Registration.h"

#include "engine/core/registry.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_effects.h"
#include "game/grandpa/GrandPa.h"

namespace game {

void registerGrandpaComponents() {
  engine::registry()
      .add<GrandPa>("GrandPa")
      .field("agent", &GrandPa::agent)
      .field("animator", &GrandPa::animator)
      .field("rightHandRig", &GrandPa::rightHandRig)
      .field("leftHandRig", &GrandPa::leftHandRig)
      .field("baby", &GrandPa::baby)
      .field("dummyBaby", &GrandPa::dummyBaby)
      .field("grandpaCamera", &GrandPa::grandpaCamera)
      .field("babyCamera", &GrandPa::babyCamera)
      .field("damagePNG", &GrandPa::damagePNG)
      .field("fadeInImage", &GrandPa::fadeInImage)
      .field("pariticleBang", &GrandPa::pariticleBang)
      .field("PlayerControls", &GrandPa::PlayerControls)
      .field("chaseFillSlider", &GrandPa::chaseFillSlider)
      .field("hitPop", &GrandPa::hitPop)
      .field("maxChaseDistance", &GrandPa::maxChaseDistance)
      .field("minChaseDistance", &GrandPa::minChaseDistance)
      .field("KitchenWaypoints", &GrandPa::KitchenWaypoints)
      .field("TVLawnWaypoints", &GrandPa::TVLawnWaypoints)
      .field("BedRoomWaypoints", &GrandPa::BedRoomWaypoints)
      .field("LaundryRoomWaypoints", &GrandPa::LaundryRoomWaypoints)
      .field("isAngry", &GrandPa::isAngry)
      .field("isAttacking", &GrandPa::isAttacking)
      .field("isShocked", &GrandPa::isShocked)
      .field("audioSource", &GrandPa::audioSource)
      .field("angry", &GrandPa::angry)
      .field("hit", &GrandPa::hit)
      .field("babyLaugh", &GrandPa::babyLaugh)
      .handler("GetAngry", &GrandPa::GetAngry)
      .handler("GetHit", &GrandPa::GetHit)
      .handler("StopShockEffect", &GrandPa::StopShockEffect)
      .handler("DealDamage", &GrandPa::DealDamage)
      .handler("SelectTool", &GrandPa::SelectTool);
}

}  // namespace game
