#pragma once
// The player's keys: earned at a level's end, spent on chests and on the rat
// machine, kept in the settings store ("TotalKeys") and flushed at every
// change so that no crash loses or doubles them.

#include "engine/core/component.h"

namespace engine {
class Text;
}

namespace game {

class PlayerInventory : public engine::Behaviour {
 public:
  static inline engine::Ref<PlayerInventory> instance;

  int totalKeys = 0;                  // keys owned, >= 0
  engine::Ref<engine::Text> keyText;  // may be absent

  void Awake() override;
  void Start() override;

  void AddKey(int amount);
  // Pays `amount` when there are that many keys: true when spent, else
  // nothing changes.
  bool UseKeys(int amount);
  void SaveKeys();
  void LoadKeys();
  void UpdateKeyText();
};

}  // namespace game
