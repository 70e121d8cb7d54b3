/*
 * Describes the three components of this folder to the engine's registry: which members are
 * reachable by name as fields, which methods as handlers, and which values are refused. The check
 * functions share one convention, returning an empty string to accept a value and otherwise a
 * message saying what was expected. Most judge a single field, while checkIndicators needs two
 * lists at once and so runs after loading. registerGrandpaComponents is the one entry point, and a
 * member left out of its chains stays unknown to the registry.
 */
#include "game/grandpa/Registration.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/registry.h"
#include "engine/render/textures.h"
#include "engine/ui/slider.h"
#include "engine/ui/ui_effects.h"
#include "game/core/ObjectiveManager.h"
#include "game/grandpa/GrandPa.h"
#include "game/grandpa/GrandPaChoices.h"
#include "game/grandpa/RatMachine.h"

namespace game {
namespace {

std::string checkForce(const float& value, std::string*) {
  // The comparison alone already turns NaN away, but infinity would pass it, so isfinite is needed
  // as well.
  return std::isfinite(value) && value >= 0 ? "" : "a kick's impulse is 0 or more";
}
std::string checkMoves(const int& value, std::string*) {
  // Both ends are allowed: 0 frees the rats without kicking them and 20 is the longest run, while
  // 21 is refused with "kicks per rat are 0..20, found 21".
  return value >= 0 && value <= RatMachine::kMaxMovesLimit
             ? ""
             : "kicks per rat are 0.." + std::to_string(RatMachine::kMaxMovesLimit) + ", found " +
                   std::to_string(value);
}
std::string checkPrice(const int& value, std::string*) {
  // Zero is a valid price; ReleaseRats still asks the inventory for that many keys, so an
  // inventory has to exist even then.
  return value >= 0 ? "" : "a price in keys is 0 or more, found " + std::to_string(value);
}
std::string checkNotNearby(const bool& value, std::string*) {
  // False is the only value accepted, because ReleaseRats relies on this flag alone to know that
  // the baby is at the machine.
  return !value ? "" : "set when the baby aims at the machine; a scene value would release rats from afar";
}

// Each rat's indicator sits at the same place in its own list.
std::string checkIndicators(const RatMachine& m, const std::vector<engine::GameObject*>&, std::string* at) {
  // An empty list means the rats go without indicators, which showIndicator tolerates. Otherwise
  // the lengths must agree, since rat i is paired with indicator i: five rats with four indicators
  // would leave the last one unmarked. On a mismatch the position is written through `at`, which
  // therefore has to point to a string.
  if (m.indicators.empty() || m.indicators.size() == m.rats.size()) return "";
  *at = "/indicators";
  return "one indicator for each of the " + std::to_string(m.rats.size()) + " rats, found " +
         std::to_string(m.indicators.size());
}

void registerRatMachine() {
  // Each checkedBy stands directly after the field it judges and names that field's type, so keep
  // the pair together when reordering. ratStartPositions is left out because Start fills it from
  // the rats' own transforms.
  engine::registry()
      .add<RatMachine>("RatMachine")
      .field("rats", &RatMachine::rats)
      .field("indicators", &RatMachine::indicators)
      .field("forceMultiplier", &RatMachine::forceMultiplier)
      .checkedBy<float>(checkForce)
      .field("maxMoves", &RatMachine::maxMoves)
      .checkedBy<int>(checkMoves)
      .field("requiredKeys", &RatMachine::requiredKeys)
      .checkedBy<int>(checkPrice)
      .field("isPlayerNearby", &RatMachine::isPlayerNearby)
      .checkedBy<bool>(checkNotNearby)
      .field("objectiveManager", &RatMachine::objectiveManager)
      .field("audioSource", &RatMachine::audioSource)
      .field("releaseSound", &RatMachine::releaseSound)
      .checkedAfterLoad(checkIndicators)
      .handler("ReleaseRats", &RatMachine::ReleaseRats)
      .handler("AreAllRatsDisabled", &RatMachine::AreAllRatsDisabled)
      .handler("ResetRatsToStartPositions", &RatMachine::ResetRatsToStartPositions);
}

}  // namespace

void registerGrandpaComponents() {
  registerRatMachine();
  // The two handlers only read. showTool and applySkin are not offered by name, and the indexes
  // they take come from the stored preferences in Start, which is why the range checks live in
  // those methods and not here.
  engine::registry()
      .add<GrandPaChoices>("GrandPaChoices")
      .field("tools", &GrandPaChoices::tools)
      .field("skinMaterial", &GrandPaChoices::skinMaterial)
      .field("skinTextures", &GrandPaChoices::skinTextures)
      .checkedBy<std::vector<std::string>>(engine::checkTextureNames)
      .handler("toolShown", &GrandPaChoices::toolShown)
      .handler("skinWorn", &GrandPaChoices::skinWorn);
  // allLocations, currentWaypoints and the two routine handles are not registered, so scene data
  // supplies only the four separate waypoint lists. The three mood flags are registered, and
  // mark() derives the look over his head from them, so a value loaded here counts as his mood
  // just like one set in play.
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
      .field("chaseCue", &GrandPa::chaseCue)
      .field("tipLine", &GrandPa::tipLine)
      .handler("GetAngry", &GrandPa::GetAngry)
      .handler("GetAngryFrom", &GrandPa::GetAngryFrom)
      .handler("GetShocked", &GrandPa::GetShocked)
      .handler("ShowMark", &GrandPa::ShowMark)
      .handler("HideMark", &GrandPa::HideMark)
      .handler("GetHit", &GrandPa::GetHit)
      .handler("StopShockEffect", &GrandPa::StopShockEffect)
      .handler("DealDamage", &GrandPa::DealDamage)
      .handler("SelectTool", &GrandPa::SelectTool);
}

}  // namespace game
