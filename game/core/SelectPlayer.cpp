/*
 * Applies the two saved choices at Start: LoadPlayer dresses the baby from one row of kLooks, and
 * loadGrandPa shows one GrandPa and hides the others. The index kept in active_ is what
 * activeGrandPa and playingGrandPa go by later. A material missing from a list is logged and its
 * slot left alone, and checkLookLists refuses lists too short for the table.
 */
#include "game/core/SelectPlayer.h"

#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

namespace {

void show(const Ref<MeshRenderer>& part, bool on) {
  if (MeshRenderer* r = part.get()) r->gameObject()->SetActive(on);
}

// The entry of a look's list, or none (with a log line) for a list too short.
MaterialRef entry(const std::vector<MaterialRef>& list, size_t i, const char* listName) {
  if (i < list.size() && list[i]) return list[i];
  Log::info(std::string("SelectPlayer: ") + listName + " has no entry " + std::to_string(i) +
            "; that slot keeps its material");
  return nullptr;
}

// Slots 0 and 1 of a two-slot part; a missing entry leaves its slot as it was.
void setTwoSlots(const Ref<MeshRenderer>& part, MaterialRef slot0, MaterialRef slot1) {
  MeshRenderer* r = part.get();
  if (!r) return;
  // Edits a copy and assigns it back whole, so slots beyond the second survive. A part with fewer
  // than two slots is padded first, which makes both writes valid.
  std::vector<MaterialRef> slots = r->materials;
  if (slots.size() < 2) slots.resize(2);
  if (slot0) slots[0] = slot0;
  if (slot1) slots[1] = slot1;
  r->materials = slots;
}

void setFirstSlot(const Ref<MeshRenderer>& part, MaterialRef m) {
  if (MeshRenderer* r = part.get(); r && m) r->setMaterial(m);
}

// The outfit number indexes DiaperMaterails or pajamaMaterials, depending on the pyjama flag. Row
// 3, {0, true, 1, 1}, means hair 0, pyjama material 1 and skin 1.
struct Look {
  int hair;  // -1: none
  bool pyjama;
  int outfit;  // nappy colour, or pyjama colour
  int skin;
};
// Index = look. The nappy looks show the bare body in skin 0.
constexpr Look kLooks[SelectPlayer::kBabyLooks] = {
    {1, false, 0, 0}, {-1, false, 1, 0}, {2, true, 0, 0}, {0, true, 1, 1}, {-1, true, 2, 2}};

}  // namespace

void SelectPlayer::Awake() { instance = this; }

void SelectPlayer::Start() {
  instance = this;
  LoadPlayer(PrefsKeys::SelectedBabyIndex.get());
  loadGrandPa(PrefsKeys::SelectedGrandPaIndex.get());
}

void SelectPlayer::LoadPlayer(int index) {
  // The hair goes off before the index is tested, so a bad index still removes it, and look 1 with
  // hair -1 ends up with none.
  for (auto& h : hairs)
    if (GameObject* g = h.get()) g->SetActive(false);
  if (index < 0 || index >= kBabyLooks) {
    Log::info("SelectPlayer: baby look " + std::to_string(index) + " is not one of the " +
              std::to_string(kBabyLooks) + " looks; only the hair is taken off");
    return;
  }
  const Look& look = kLooks[index];
  if (look.hair >= 0) {
    if (static_cast<size_t>(look.hair) < hairs.size() && hairs[static_cast<size_t>(look.hair)])
      hairs[static_cast<size_t>(look.hair)]->SetActive(true);
    else
      Log::info("SelectPlayer: no hair " + std::to_string(look.hair) + " for baby look " +
                std::to_string(index));
  }
  // Fetched once and used for the face, the skin mesh and the body or pyjama, so they match.
  const auto skin = entry(skinMaterail, static_cast<size_t>(look.skin), "skinMaterail");
  const auto gums = entry(babyGumMaterial, 0, "babyGumMaterial");
  show(diaper, !look.pyjama);
  show(pajama, look.pyjama);
  show(body, !look.pyjama);
  if (look.pyjama) {
    setTwoSlots(pajama, skin, entry(pajamaMaterials, static_cast<size_t>(look.outfit), "pajamaMaterials"));
  } else {
    setFirstSlot(diaper, entry(DiaperMaterails, static_cast<size_t>(look.outfit), "DiaperMaterails"));
    setFirstSlot(body, skin);
  }
  setTwoSlots(face, skin, gums);
  setFirstSlot(skinMesh, skin);
}

GameObject* SelectPlayer::grandPaAt(int index) const {
  if (grandPa.empty()) return nullptr;
  if (index < 0 || static_cast<size_t>(index) >= grandPa.size()) {
    Log::info("SelectPlayer: GrandPa " + std::to_string(index) + " is not one of the " +
              std::to_string(grandPa.size()) + " GrandPas; GrandPa 0 is used");
    index = 0;
  }
  return grandPa[static_cast<size_t>(index)].get();
}

void SelectPlayer::loadGrandPa(int index) {
  if (grandPa.empty()) return;
  // An index of 7 in a list of 3 shows GrandPa 0 and stores 0, so later activeGrandPa calls do not
  // log the bad index again.
  const bool inside = index >= 0 && static_cast<size_t>(index) < grandPa.size();
  GameObject* chosen = grandPaAt(index);
  active_ = inside ? index : 0;
  // The chosen one is never switched off on the way: hiding a GrandPa stops
  // his routines, and his wander would not start again.
  for (auto& g : grandPa)
    if (GameObject* go = g.get(); go && go != chosen) go->SetActive(false);
  if (chosen) chosen->SetActive(true);
}

GameObject* SelectPlayer::playingGrandPa() {
  // The search by tag below runs when there is no chooser, its list is empty or its chosen entry
  // is gone.
  if (SelectPlayer* s = instance.get())
    if (GameObject* g = s->activeGrandPa()) return g;
  for (auto& go : World::get().objects())
    if (!go->destroyQueued() && go->activeInHierarchy() && go->CompareTag("GrandPa")) return go.get();
  return nullptr;
}

std::string checkLookLists(const SelectPlayer& s, const std::vector<GameObject*>&, std::string* at) {
  struct Need {
    const char* name;
    size_t have;
    size_t need;
  };
  // The needs are the highest indexes in kLooks plus one: hair goes up to 2, so 3 entries. Change
  // both together. Only sizes are compared; an empty entry is left to entry() and LoadPlayer.
  const Need needs[] = {{"hairs", s.hairs.size(), 3},
                        {"DiaperMaterails", s.DiaperMaterails.size(), 2},
                        {"pajamaMaterials", s.pajamaMaterials.size(), 3},
                        {"skinMaterail", s.skinMaterail.size(), 3},
                        {"babyGumMaterial", s.babyGumMaterial.size(), 1}};
  for (const Need& n : needs)
    if (n.have < n.need) {
      *at = std::string("/") + n.name;
      return std::string(n.name) + " holds " + std::to_string(n.have) + " entries; the baby looks use " +
             std::to_string(n.need);
    }
  return "";
}

}  // namespace game
