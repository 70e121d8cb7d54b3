#include "game/core/TextManager.h"

#include "engine/core/game_object.h"

namespace game {

void TextManager::OnEnable() {
  // Shown again before the last hide came due: the two seconds start afresh.
  CancelInvoke(&TextManager::delayHide);
  Invoke(&TextManager::delayHide, kHideDelay);
}

void TextManager::delayHide() { gameObject()->SetActive(false); }

}  // namespace game
