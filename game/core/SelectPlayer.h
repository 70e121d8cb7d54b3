#pragma once
// Dresses the baby in the look chosen in the menus (or on the tablet) and
// shows the chosen GrandPa among the scene's GrandPas. The shown GrandPa is
// the one that plays: every reference that means "GrandPa" asks activeGrandPa().

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/components.h"

namespace game {

class SelectPlayer : public engine::Behaviour {
 public:
  static inline engine::Ref<SelectPlayer> instance;
  std::vector<engine::Ref<engine::GameObject>> hairs;    // at least 3 (more are only ever hidden)
  std::vector<engine::Ref<engine::GameObject>> grandPa;  // one per GrandPa look, each a full GrandPa
  engine::Ref<engine::MeshRenderer> face;                // slot 0 skin, slot 1 gums
  engine::Ref<engine::MeshRenderer> pajama;              // slot 0 skin, slot 1 cloth
  engine::Ref<engine::MeshRenderer> diaper;
  engine::Ref<engine::MeshRenderer> body;            // the bare body
  engine::Ref<engine::MeshRenderer> skinMesh;        // the model's skin: slot 0 head, body and limbs
  std::vector<engine::MaterialRef> DiaperMaterails;  // at least 2
  std::vector<engine::MaterialRef> pajamaMaterials;  // at least 3
  std::vector<engine::MaterialRef> skinMaterail;     // at least 3
  std::vector<engine::MaterialRef> babyGumMaterial;  // at least 1

  static constexpr int kBabyLooks = 5;

  void Awake() override;
  void Start() override;

  void LoadPlayer(int index);
  void loadGrandPa(int index);

  // The GrandPa object at `index` of the list; an index outside it gives
  // GrandPa 0 (with a log line), so there is never no GrandPa at all.
  engine::GameObject* grandPaAt(int index) const;
  // The GrandPa on show (the last one loadGrandPa showed).
  engine::GameObject* activeGrandPa() const { return grandPaAt(active_); }
  // The one GrandPa of the scene that plays: the chooser's active one, or
  // without a chooser the first shown object tagged "GrandPa".
  static engine::GameObject* playingGrandPa();

 private:
  int active_ = 0;
};

// A look's list must hold the entries the looks use, or a look would dress
// half the baby: the loader refuses a shorter list.
std::string checkLookLists(const SelectPlayer& s, const std::vector<engine::GameObject*>& roots,
                           std::string* at);

}  // namespace game
