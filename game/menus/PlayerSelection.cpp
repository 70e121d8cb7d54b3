/*
 * Steps through the babies by index and glides the camera to the chosen one's pose with a routine.
 * Opening the panel, or a step, calls MoveCameraToCurrentCat, which replaces any running glide;
 * the glide's end hides all but the current baby. glide_ holds the handle while a glide runs, and
 * OnDisable clears it. Selecting stores the index and opens the next panel.
 */
#include "game/menus/PlayerSelection.h"

#include <algorithm>
#include <string>

#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "game/core/PrefsKeys.h"

namespace game {
using namespace engine;

// The shorter list sets the limit: 4 babies with 3 poses give 3, so an index from 0 up to but not
// including this is valid in both.
int PlayerSelection::count() const { return static_cast<int>(std::min(Cats.size(), cameraPositions.size())); }

void PlayerSelection::OnEnable() {
  MoveCameraToCurrentCat();
  showAll(true);
}

// A hidden panel glides no more; its models keep what they showed.
void PlayerSelection::OnDisable() {
  if (glide_) StopRoutine(*glide_);
  glide_.reset();
}

void PlayerSelection::showAll(bool visible) {
  for (const auto& cat : Cats)
    if (GameObject* c = cat.get()) c->SetActive(visible);
}

void PlayerSelection::enableCurrentCat() {
  showAll(false);
  if (currentCatIndex < 0 || currentCatIndex >= static_cast<int>(Cats.size())) {
    Log::warning(name() + ": no baby " + std::to_string(currentCatIndex) + " to show");
    return;
  }
  if (GameObject* c = Cats[currentCatIndex].get()) c->SetActive(true);
}

void PlayerSelection::MoveCameraToCurrentCat() {
  // Two glides at once would both move the camera, so the old one stops first; the new one starts
  // from wherever the camera then stands.
  if (glide_) StopRoutine(*glide_);
  glide_.reset();
  const int n = count();
  if (currentCatIndex < 0 || currentCatIndex >= n) {
    Log::warning(name() + ": no camera pose for baby " + std::to_string(currentCatIndex) + " of " +
                 std::to_string(n));
    return;
  }
  Transform* pose = cameraPositions[currentCatIndex].get();
  if (!pose || !mainCamera.get()) {
    Log::warning(name() + ": the camera or the pose of baby " + std::to_string(currentCatIndex) +
                 " is missing");
    return;
  }
  glide_ = StartRoutine(SmoothMoveCamera(pose->position(), pose->rotation()));
}

Routine PlayerSelection::SmoothMoveCamera(Vec3 endPosition, Quat endRotation) {
  Transform* cam = mainCamera.get();
  const Vec3 startPosition = cam->position();
  const Quat startRotation = cam->rotation();
  float elapsed = 0;
  while (elapsed < kGlideSeconds) {
    // The camera may go with its scene while the panel stays up.
    if (!(cam = mainCamera.get())) co_return;
    // t is the share of the glide already passed: 0.25 s of 0.5 s gives 0.5, halfway between the
    // two poses.
    const float t = std::clamp(elapsed / kGlideSeconds, 0.0f, 1.0f);
    cam->setPosition(lerp(startPosition, endPosition, t));
    cam->setRotation(slerp(startRotation, endRotation, t));
    elapsed += Time::deltaTime;
    co_await NextFrame();
  }
  glide_.reset();
  enableCurrentCat();
  // The loop ends once 0.5 s is reached, without a step at t = 1, so the exact end pose is set
  // here.
  if ((cam = mainCamera.get())) {
    cam->setPosition(endPosition);
    cam->setRotation(endRotation);
  }
}

void PlayerSelection::step(int by) {
  const int n = count();
  if (n == 0) {
    Log::warning(name() + ": no babies to choose from");
    return;
  }
  if (AudioSource* a = audioSource.get()) a->PlayOneShot(meow);
  // From an index the list no longer holds, start again at the first baby.
  const int from = currentCatIndex >= 0 && currentCatIndex < n ? currentCatIndex : 0;
  // Adding n keeps the remainder from going negative: with 4 babies, stepping back from 0 gives (0
  // - 1 + 4) % 4 = 3.
  currentCatIndex = (from + by + n) % n;
  MoveCameraToCurrentCat();
}

void PlayerSelection::OnClickNext() { step(1); }
void PlayerSelection::OnClickPrevious() { step(-1); }

void PlayerSelection::OnClickSelect() {
  if (currentCatIndex < 0 || currentCatIndex >= count()) {
    Log::warning(name() + ": baby " + std::to_string(currentCatIndex) +
                 " is not in the list; nothing stored");
  } else {
    PrefsKeys::SelectedBabyIndex.set(currentCatIndex);
    PlayerPrefs::Save();
  }
  showAll(false);
  gameObject()->SetActive(false);
  if (GameObject* next = PanSelection.get()) next->SetActive(true);
}

void PlayerSelection::back() {
  gameObject()->SetActive(false);
  if (GameObject* m = ModeSelection.get()) m->SetActive(true);
  showAll(false);
}

}  // namespace game
