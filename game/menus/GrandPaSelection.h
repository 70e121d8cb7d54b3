#pragma once
// The GrandPa panel: the GrandPas stand together under one overview pose, an
// arrow turns to the current one, whose outline and marker (his first child)
// are shown. Select stores him and glides close; play loads the game scene
// through the timed loader. Next or previous from a close-up glides back out.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {
class Transform;
}  // namespace engine

namespace game {

class SceneLoader_2;

class GrandPaSelection : public engine::Behaviour {
 public:
  engine::Ref<engine::GameObject> playerSelection;  // back target
  std::vector<engine::Ref<engine::GameObject>> GrandPas;
  std::vector<engine::Ref<engine::Transform>> GrandPaCameraPositions;  // close-ups, one per GrandPa
  engine::Ref<engine::Transform> mainCamera;
  engine::Ref<engine::Transform> cameraOriginalPose;  // the overview
  float cameraMoveSpeed = 5;                          // glide progress per second
  engine::Ref<engine::GameObject> selectButton;       // may be empty
  engine::Ref<engine::GameObject> playButton;         // may be empty
  engine::Ref<engine::Transform> arrowIndicator;
  float rotationSpeed = 5;                                             // arrow turn progress per second
  std::vector<float> grandPaRotationsY = {15, -60, -140, -210, -285};  // degrees about Y
  engine::Ref<SceneLoader_2> sceneLoader;
  engine::Ref<engine::GameObject> toolsPanel;  // opened by the Tools button; may be empty

  int currentGrandPaIndex = 0;
  bool isSelected = false;

  void OnEnable() override;

  void NextGrandPa();
  void PreviousGrandPa();
  void OnClickSelect();
  void onClickPlay();
  void back();
  void UpdateUIButtons();
  // To the tool panel: the GrandPas leave the room, as they do on back.
  void onClickTools();

  void EnableAllGranPa(bool visible);
  void UpdateGrandPaSelection();
  void DeselectGrandPa();

 private:
  engine::Routine RotateArrowSmoothly(int index);
  engine::Routine MoveCameraToGranPa(int index);
  engine::Routine MoveCameraBack();
  engine::Routine Glide(engine::Vec3 endPosition, engine::Quat endRotation, bool showAllAtEnd);
  void step(int by);
};

}  // namespace game
