/*
 * Lets the player pick a tool and a skin for Granny, then loads the game scene. The tool choice
 * lives in selectedToolIndex, with -1 for none, and is stored by Select(); the skin choice lives
 * in currentTextureIndex and is stored at each change. Granny and the tools are separate objects,
 * so OnEnable() and OnDisable() show and hide them along with the panel.
 */
#include "game/menus/GrannyPanSelection.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/core/GameTexts.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

namespace {
constexpr int kGameScene = 2;

void show(const Ref<GameObject>& o, bool on) {
  if (GameObject* g = o.get()) g->SetActive(on);
}
}  // namespace

// An index below this count is valid in both lists; entries past the end of the shorter one cannot
// be chosen.
int GrannyPanSelection::toolCount() const {
  return static_cast<int>(std::min(Tools.size(), toolButtons.size()));
}

void GrannyPanSelection::OnEnable() {
  // The camera jumps to the pose at once, and stays where it is if either reference is empty.
  if (Transform* pose = cameraPose.get())
    if (Transform* cam = mainCamera.get()) {
      cam->setPosition(pose->position());
      cam->setRotation(pose->rotation());
    }
  show(Granny, true);
  for (int i = 0; i < toolCount(); ++i) show(Tools[i], false);
  // A choice made before the panel was left is still the choice: its tool
  // stands on the table again, as its indicator and select button say.
  if (selectedToolIndex >= 0 && selectedToolIndex < toolCount()) show(Tools[selectedToolIndex], true);
  attachHandlers();
}

// The skin is read from the prefs here and not in OnEnable(); after that SaveAndApplyTexture()
// keeps the index and the stored value in step.
void GrannyPanSelection::Start() {
  UpdateUI();
  LoadGrannyTexture();
}

// Nothing of this panel stays in the room behind the next one.
void GrannyPanSelection::OnDisable() {
  // selectedToolIndex is left alone, which is what lets OnEnable() bring the chosen tool back.
  show(Granny, false);
  for (int i = 0; i < toolCount(); ++i) show(Tools[i], false);
}

void GrannyPanSelection::attachHandlers() {
  // OnEnable() comes here each time the panel is shown; the flag keeps the listeners from being
  // registered again.
  if (handlersAttached_) return;
  handlersAttached_ = true;
  // The click handlers hold this reference and not a bare pointer, and test it on each click, so
  // one that outlives the panel does nothing.
  Ref<GrannyPanSelection> me(this);
  // Each listener captures its own i by value, and its key carries i and the instance id, so no
  // two buttons or panels share one. Buttons past toolCount() get a listener too;
  // OnClickToolButton() turns their index down.
  for (int i = 0; i < static_cast<int>(toolButtons.size()); ++i)
    if (Button* b = toolButtons[i].get())
      b->addListener(ListenerKey::named("OnClickToolButton" + std::to_string(i), instanceId()), [me, i] {
        if (GrannyPanSelection* g = me.get()) g->OnClickToolButton(i);
      });
  if (Button* b = leftButton.get()) b->addListener(this, &GrannyPanSelection::ChangeTextureLeft);
  if (Button* b = rightButton.get()) b->addListener(this, &GrannyPanSelection::ChangeTextureRight);
}

// With -1 no indicator matches, so all go dark and the select button is hidden. With 2 just the
// third is lit.
void GrannyPanSelection::UpdateUI() {
  for (int i = 0; i < static_cast<int>(toolSelectionIndicators.size()); ++i)
    if (Image* img = toolSelectionIndicators[i].get()) img->gameObject()->SetActive(i == selectedToolIndex);
  show(SelectButton, selectedToolIndex != -1);
}

void GrannyPanSelection::OnClickToolButton(int index) {
  if (index < 0 || index >= toolCount()) {
    Log::warning(name() + ": no tool " + std::to_string(index) + " among " + std::to_string(toolCount()) +
                 "; the choice stays as it was");
    return;
  }
  selectedToolIndex = index;
  // The hint asked for a tool; one is chosen now.
  if (Text* t = tooltext.get()) t->gameObject()->SetActive(false);
  // All tools are hidden, not just the previous one, so a single tool is left on show whatever was
  // visible before.
  for (const auto& t : Tools) show(t, false);
  show(Tools[index], true);
  UpdateUI();
}

void GrannyPanSelection::Select() {
  // No choice yet is a normal case and is answered with a hint to the player; an index outside the
  // list is logged instead.
  if (selectedToolIndex == -1) {
    if (Text* t = tooltext.get()) {
      t->setText(std::string(texts::kSelectToolFirst));
      t->gameObject()->SetActive(true);
    }
    return;
  }
  if (selectedToolIndex < 0 || selectedToolIndex >= toolCount()) {
    Log::warning(name() + ": tool " + std::to_string(selectedToolIndex) +
                 " is not in the list; nothing stored");
    return;
  }
  PrefsKeys::SelectedToolIndex.set(selectedToolIndex);
  // Stored and saved before the scene change begins.
  PlayerPrefs::Save();
  // Turning the panel off also clears Granny and the tools away through OnDisable() before the
  // loading panel appears.
  gameObject()->SetActive(false);
  show(LoadingPanel, true);
  SceneManager::LoadScene(kGameScene);
}

void GrannyPanSelection::back() {
  gameObject()->SetActive(false);
  show(playerSelection, true);
}

void GrannyPanSelection::LoadGrannyTexture() {
  currentTextureIndex = PrefsKeys::GrannyTextureIndex.get();
  const int n = static_cast<int>(grannyTextures.size());
  // n > 0 also guards the remainder below against division by zero. Without textures the stored
  // index is kept as read.
  if (n > 0 && (currentTextureIndex < 0 || currentTextureIndex >= n)) {
    // The second remainder brings negative values into range. With 4 skins, a stored 6 gives 2,
    // and a stored -1 gives (-1 + 4) % 4 = 3. The wrapped index is not written back here; the next
    // skin change stores it.
    const int wrapped = (currentTextureIndex % n + n) % n;
    Log::info(name() + ": stored skin " + std::to_string(currentTextureIndex) + " is not one of the " +
              std::to_string(n) + " skins; skin " + std::to_string(wrapped) + " is shown");
    currentTextureIndex = wrapped;
  }
  ApplyGrannyTexture();
}

void GrannyPanSelection::ApplyGrannyTexture() {
  // Having no skins or no renderer is accepted silently; only an index outside a filled list is
  // logged.
  if (grannyTextures.empty() || !grannyRenderer) return;
  if (currentTextureIndex < 0 || currentTextureIndex >= static_cast<int>(grannyTextures.size())) {
    Log::warning(name() + ": no skin " + std::to_string(currentTextureIndex) + " to show");
    return;
  }
  setMaterialTexture(grannyRenderer, grannyTextures[currentTextureIndex]);
}

// Without textures the index still steps and is stored, never below 0.
void GrannyPanSelection::ChangeTextureLeft() {
  const int n = static_cast<int>(grannyTextures.size());
  // With 4 skins, 0 goes round to 3, 2 goes to 1, and an index left too high, such as 9, is
  // brought down to 3.
  if (n == 0)
    currentTextureIndex = std::max(0, currentTextureIndex - 1);
  else
    currentTextureIndex = currentTextureIndex - 1 < 0 ? n - 1 : std::min(currentTextureIndex - 1, n - 1);
  SaveAndApplyTexture();
}

void GrannyPanSelection::ChangeTextureRight() {
  const int n = static_cast<int>(grannyTextures.size());
  // With 4 skins, 1 goes to 2, while 3, anything above it and any negative index go to 0.
  if (n == 0)
    currentTextureIndex = currentTextureIndex + 1;
  else
    currentTextureIndex =
        currentTextureIndex + 1 >= n || currentTextureIndex < 0 ? 0 : currentTextureIndex + 1;
  SaveAndApplyTexture();
}

// The index is stored before it is applied, so it is kept even when there is nothing to show it
// on.
void GrannyPanSelection::SaveAndApplyTexture() {
  PrefsKeys::GrannyTextureIndex.set(currentTextureIndex);
  PlayerPrefs::Save();
  ApplyGrannyTexture();
}

// Returns an empty string when the lists fit together; otherwise the text says what was expected
// and at receives the field concerned, so at must not be null. The first mismatch ends the check.
// Lengths alone are compared, so null entries pass.
std::string checkToolLists(const GrannyPanSelection& g, const std::vector<GameObject*>&, std::string* at) {
  const std::string n = std::to_string(g.Tools.size());
  if (g.toolButtons.size() != g.Tools.size()) {
    *at = "/toolButtons";
    return "one button for each of the " + n + " tools in Tools, found " +
           std::to_string(g.toolButtons.size());
  }
  // Indicators may be left out altogether, but not in part: for 3 tools, 0 or 3 entries pass and 2
  // do not.
  if (!g.toolSelectionIndicators.empty() && g.toolSelectionIndicators.size() != g.Tools.size()) {
    *at = "/toolSelectionIndicators";
    return "one indicator (or null) for each of the " + n + " tools in Tools, found " +
           std::to_string(g.toolSelectionIndicators.size());
  }
  return "";
}

}  // namespace game
