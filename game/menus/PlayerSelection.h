#pragma once
// The baby panel: the babies stand in the menu room, the menu camera glides
// from one to the next, and the one chosen is stored for the game scene. The
// babies are `Cats` in the scene data; their index is the baby index
// everywhere ("SelectedBabyIndex", the game scene's looks).
//
// Visibility: every baby is shown while the panel opens, so the opening glide
// passes them all; from the end of each glide only the current one is. A
// glide keeps whatever was shown when it started.

#include <optional>
#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {
class Transform;
}  // namespace engine

namespace game {

class PlayerSelection : public engine::Behaviour {
 public:
  static constexpr float kGlideSeconds = 0.5f;

  engine::Ref<engine::GameObject> PanSelection;   // the panel after this one
  engine::Ref<engine::GameObject> ModeSelection;  // back target
  std::vector<engine::Ref<engine::GameObject>> Cats;
  engine::Ref<engine::Transform> mainCamera;
  std::vector<engine::Ref<engine::Transform>> cameraPositions;  // one pose per baby
  engine::Ref<engine::AudioSource> audioSource;                 // may be empty: silent steps
  engine::ClipHandle meow;

  int currentCatIndex = 0;

  void OnEnable() override;
  void OnDisable() override;

  void OnClickNext();
  void OnClickPrevious();
  void OnClickSelect();
  void back();

  void MoveCameraToCurrentCat();
  void enableCurrentCat();
  bool gliding() const { return glide_.has_value(); }

 private:
  engine::Routine SmoothMoveCamera(engine::Vec3 endPosition, engine::Quat endRotation);
  void showAll(bool visible);
  void step(int by);
  // The babies that have a pose: a scene with lists of different lengths was
  // refused by the loader, so this only guards a list changed at run time.
  int count() const;

  std::optional<engine::RoutineHandle> glide_;
};

}  // namespace game
