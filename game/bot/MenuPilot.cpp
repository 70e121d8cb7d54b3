#include "game/bot/MenuPilot.h"

#include "engine/core/game_object.h"
#include "engine/ui/button.h"
#include "game/bot/BotHands.h"
#include "game/bot/BotWorld.h"

namespace game::bot {

namespace {
// The way through, last step first: the furthest button on show is the one to press.
constexpr const char* kWay[] = {
    "Canvas/GrandPaPanel/Play",    "Canvas/GrandPaPanel/Select", "Canvas/BabyPanel/Select",
    "Canvas/ModesPanel/PrankMode", "Canvas/MainPanel/Play",
};
constexpr float kSettle = 0.4f;   // seconds a panel gets to open (its camera glide) after a click
constexpr float kGiveUp = 30.0f;  // seconds without a button to press (the splash takes 3)
}  // namespace

bool MenuPilot::step(BotHands& hands, float dt) {
  hands.move({0, 0});
  idle_ += dt;
  if (settle_ > 0) {
    settle_ -= dt;
    return true;
  }
  if (hands.clicking()) return true;
  for (const char* path : kWay) {
    engine::GameObject* go = BotWorld::shown(path);
    auto* button = go ? go->GetComponent<engine::Button>() : nullptr;
    if (!button || !button->interactable || !button->enabled()) continue;
    if (hands.click(go)) {
      ++clicks_;
      idle_ = 0;
      settle_ = kSettle;
    }
    return true;
  }
  if (idle_ > kGiveUp) {
    why_ = "no menu button to press for " + std::to_string(static_cast<int>(kGiveUp)) + " s";
    return false;
  }
  return true;
}

}  // namespace game::bot
