#pragma once
// What the tool panel chose, worn in the game scene: the stored tool in his
// hand and the stored skin on his material. The skin's material is shared,
// so a skin changed in the menu is already on him; applying it again at start
// carries it into a run that starts here, and a stored value is range-checked
// because the store may hold anything.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/components.h"

namespace game {

class GrandPaChoices : public engine::Behaviour {
 public:
  std::vector<engine::Ref<engine::GameObject>> tools;  // in his hand, one per tool index, hidden at load
  engine::MaterialRef skinMaterial;                    // the material the skins go on
  std::vector<std::string> skinTextures;               // one per skin index

  void Start() override;

  // The tool shown, or -1 when he holds none; the texture his skin material
  // wears ("" without one). What a player sees of the choices, for the console.
  int toolShown() const;
  std::string skinWorn() const;

  void showTool(int index);
  void applySkin(int index);
};

}  // namespace game
