/*
 * Leads on or back by showing the linked panel before hiding its own; Continue also starts a scene
 * load when a loader is set.
 */
#include "game/menus/MenuPlaceholder.h"

#include "engine/core/game_object.h"
#include "game/menus/SceneLoader_2.h"

namespace game {
using namespace engine;

void MenuPlaceholder::Continue() {
  if (GameObject* next = nextPanel.get()) next->SetActive(true);
  if (SceneLoader_2* l = loader.get()) l->LoadScene(sceneIndex);
  gameObject()->SetActive(false);
}

void MenuPlaceholder::back() {
  if (GameObject* p = backPanel.get()) p->SetActive(true);
  gameObject()->SetActive(false);
}

}  // namespace game
