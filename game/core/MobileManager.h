#pragma once
// The in-game tablet: an open button once the tablet is won, a screen with
// two panels of pictures (the baby's looks, the GrandPas), and choosing a
// picture changes that look at once and stores the choice. It also brings
// back the headphone open button once the headphones are won.

#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class Image;
}

namespace game {

class MobileManager : public engine::Behaviour {
 public:
  static inline engine::Ref<MobileManager> instance;
  engine::Ref<engine::GameObject> TabOpenButton;
  engine::Ref<engine::GameObject> TabUI;
  engine::Ref<engine::Image> CatImage;
  engine::Ref<engine::Image> GrannyImage;
  std::vector<std::string> catSprites;     // one picture per baby look, in look order
  std::vector<std::string> GrandPaSprite;  // one picture per GrandPa, in GrandPa order
  engine::Ref<engine::GameObject> catTexturePanel;
  engine::Ref<engine::GameObject> GrannyTexturaPanel;

  void Awake() override;
  void Start() override;

  void onClickCatTextures();
  void onClickGrannyTextures();
  void changeCatTextures(int index);
  void ChangeGrannyTextures(int index);
  void adShowAndCloseParent();
  void close_Parent();

  // GrannyImage takes GrandPa picture `index`; an index outside the list
  // takes picture 0 (with a log line), as the GrandPa list does.
  void showGrandPaPicture(int index);
  void showBabyPicture(int index);
};

// Every picture of the two lists is one the UI can draw (a picture file
// under the assets that is there, or a named sprite): a picture that draws
// nothing would leave a look without its tile.
std::string checkTabletPictures(const MobileManager& m, const std::vector<engine::GameObject*>& roots,
                                std::string* at);

}  // namespace game
