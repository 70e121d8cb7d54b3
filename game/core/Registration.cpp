#include "game/core/Registration.h"

#include "engine/core/registry.h"
#include "game/core/ShowTextSequentially.h"
#include "game/core/TextManager.h"

void registerGameCoreComponents() {
  engine::registry()
      .add<ShowTextSequentially>("ShowTextSequentially")
      .field("textDisplay", &ShowTextSequentially::textDisplay)
      .field("delayBetweenTexts", &ShowTextSequentially::delayBetweenTexts)
      .field("messages", &ShowTextSequentially::messages);
  engine::registry().add<TextManager>("TextManager").handler("delayHide", &TextManager::delayHide);
}
