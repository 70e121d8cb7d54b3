#pragma once
// The tool panel: a GrandPa stands beside the tools he can take into the
// house. A tool button shows its tool and marks it; select stores it and
// loads the game scene at once (no timed bar). The skin buttons step through
// GrandPa's textures on his shared material, so every GrandPa model that
// wears it changes for the rest of the run, and the step is stored at once.
//
// Ownership of presses: the tool buttons and the two skin buttons carry no
// scene bindings; this panel attaches their handlers from code, once, the
// first time it is shown. Select and back are the scene's bindings.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/render/components.h"

namespace engine {
class Transform;
class Button;
class Image;
class Text;
}  // namespace engine

namespace game {

class GrannyPanSelection : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> Granny;                           // the GrandPa shown with the tools
  engine::Ref<engine::GameObject> playerSelection;                  // back target: the baby panel
  engine::Ref<engine::GameObject> LoadingPanel;                     // shown while the game scene loads
  std::vector<engine::Ref<engine::GameObject>> Tools;               // one model per tool; index = tool index
  std::vector<engine::Ref<engine::Button>> toolButtons;             // one per tool, same order
  std::vector<engine::Ref<engine::Image>> toolSelectionIndicators;  // one per tool; may be empty
  engine::Ref<engine::GameObject> SelectButton;
  engine::Ref<engine::Text> tooltext;       // the hint when select comes before a tool
  std::vector<std::string> grannyTextures;  // texture names (a PNG under the assets or a procedural one)
  engine::MaterialRef grannyRenderer;       // GrandPa's shared material; its main texture is the skin
  engine::Ref<engine::Button> leftButton;
  engine::Ref<engine::Button> rightButton;
  // Where the menu camera stands while the panel is up: the panel follows
  // the GrandPa panel, whose camera may be anywhere round his ring.
  engine::Ref<engine::Transform> mainCamera;
  engine::Ref<engine::Transform> cameraPose;

  int selectedToolIndex = -1;  // -1: nothing chosen yet
  int currentTextureIndex = 0;

  void OnEnable() override;
  void Start() override;
  void OnDisable() override;

  void OnClickToolButton(int index);
  void Select();
  void back();
  void ChangeTextureLeft();
  void ChangeTextureRight();

  void UpdateUI();
  void LoadGrannyTexture();
  void ApplyGrannyTexture();
  void SaveAndApplyTexture();

  // How many tools can be chosen: the tools that have a button. The loader
  // refuses lists of different lengths; this guards a list changed in play.
  int toolCount() const;

 private:
  void attachHandlers();
  bool handlersAttached_ = false;
};

// The loader's check: one button per tool, and indicators (when given) as many.
std::string checkToolLists(const GrannyPanSelection& g, const std::vector<engine::GameObject*>& roots,
                           std::string* at);

}  // namespace game
