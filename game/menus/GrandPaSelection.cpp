/*
 * Lets the player step through the GrandPas, view one close up and start the game with him.
 * currentGrandPaIndex is the shared state: step() moves it, UpdateGrandPaSelection() turns the
 * arrow and the highlight to it, and OnClickSelect() stores it. isSelected tells step() that a
 * close-up has to be left first. Camera and arrow move in routines that advance once per frame and
 * fetch their transform again after each wait.
 */
#include "game/menus/GrandPaSelection.h"

#include <algorithm>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/components.h"
#include "game/core/Accessibility.h"
#include "game/core/PrefsKeys.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SceneLoader_2.h"

namespace game {
using namespace engine;

namespace {
constexpr int kGameScene = 2;

// Expects a non-null object; the callers test the reference first. The outline and the first child
// are both optional.
void highlight(GameObject* g, bool on) {
  if (Outline* o = g->GetComponent<Outline>()) {
    if (on) Accessibility::StyleHighlight(o);
    o->setEnabled(on);
  }
  if (g->transform()->childCount() > 0) g->transform()->GetChild(0)->gameObject()->SetActive(on);
}
}  // namespace

// currentGrandPaIndex is not reset, so reopening the panel highlights the GrandPa who was current
// when it closed.
void GrandPaSelection::OnEnable() {
  EnableAllGranPa(true);
  EnableAllGranPa(true);
  UpdateUIButtons();
  StartRoutine(MoveCameraBack());
  Invoke(&GrandPaSelection::UpdateUIButtons, 0.1f);
  UpdateGrandPaSelection();
}

void GrandPaSelection::EnableAllGranPa(bool visible) {
  for (const auto& g : GrandPas)
    if (GameObject* go = g.get()) go->SetActive(visible);
}

void GrandPaSelection::UpdateUIButtons() {
  if (GameObject* b = selectButton.get()) b->SetActive(true);
}

void GrandPaSelection::UpdateGrandPaSelection() {
  StartRoutine(RotateArrowSmoothly(currentGrandPaIndex));
  // All highlights are cleared first, so the old one goes out without its index being remembered.
  // A bad index then leaves nobody highlighted.
  for (const auto& g : GrandPas)
    if (GameObject* go = g.get()) highlight(go, false);
  if (currentGrandPaIndex >= 0 && currentGrandPaIndex < static_cast<int>(GrandPas.size())) {
    if (GameObject* go = GrandPas[currentGrandPaIndex].get()) highlight(go, true);
  } else {
    Log::warning(name() + ": no GrandPa " + std::to_string(currentGrandPaIndex) + " to highlight");
  }
  UpdateUIButtons();
}

// Turns from the rotation at the start to the angle listed for index; without a listed angle the
// arrow stays put. At a speed of 5 the turn lasts about 0.2 seconds: a frame of 0.02 seconds adds
// 0.1 to progress.
Routine GrandPaSelection::RotateArrowSmoothly(int index) {
  if (index < 0 || index >= static_cast<int>(grandPaRotationsY.size())) co_return;
  Transform* arrow = arrowIndicator.get();
  if (!arrow) co_return;
  const Quat start = arrow->rotation();
  const Quat target = Quat::euler(-90, grandPaRotationsY[index], 0);
  float progress = 0;
  while (progress < 1) {
    // Fetched again on each pass, because the arrow may be gone after the wait for the next frame.
    if (!(arrow = arrowIndicator.get())) co_return;
    arrow->setRotation(slerp(start, target, progress));
    progress += Time::deltaTime * rotationSpeed;
    co_await NextFrame();
  }
  // The loop ends once progress reaches 1 without drawing that last position, so the exact target
  // is set here.
  if ((arrow = arrowIndicator.get())) arrow->setRotation(target);
}

// Moves the camera from where it stands to the given pose. The pose is taken by value so that it
// lives in the coroutine and does not depend on the caller while the routine is suspended.
Routine GrandPaSelection::Glide(Vec3 endPosition, Quat endRotation, bool showAllAtEnd) {
  Transform* cam = mainCamera.get();
  if (!cam) co_return;
  const Vec3 startPosition = cam->position();
  const Quat startRotation = cam->rotation();
  float progress = 0;
  while (progress < 1) {
    if (!(cam = mainCamera.get())) co_return;
    const float t = std::clamp(progress, 0.0f, 1.0f);
    cam->setPosition(lerp(startPosition, endPosition, t));
    cam->setRotation(slerp(startRotation, endRotation, progress));
    progress += Time::deltaTime * cameraMoveSpeed;
    co_await NextFrame();
  }
  if ((cam = mainCamera.get())) {
    cam->setPosition(endPosition);
    cam->setRotation(endRotation);
  }
  // A camera that is missing at the start or lost inside the loop ends the routine before this
  // step.
  if (showAllAtEnd) EnableAllGranPa(true);
}

// Not a coroutine itself, as it returns the one Glide() makes. So isSelected is true as soon as
// this is called, not when the glide ends.
Routine GrandPaSelection::MoveCameraToGranPa(int index) {
  isSelected = true;
  Transform* pose = index >= 0 && index < static_cast<int>(GrandPaCameraPositions.size())
                        ? GrandPaCameraPositions[index].get()
                        : nullptr;
  if (!pose) {
    Log::warning(name() + ": no close-up pose for GrandPa " + std::to_string(index));
    // Gliding to the camera's own pose keeps it still, while StartRoutine() still gets a routine
    // to run.
    return Glide(mainCamera.get() ? mainCamera->position() : Vec3{},
                 mainCamera.get() ? mainCamera->rotation() : Quat{}, false);
  }
  return Glide(pose->position(), pose->rotation(), false);
}

Routine GrandPaSelection::MoveCameraBack() {
  Transform* pose = cameraOriginalPose.get();
  if (!pose) {
    Log::warning(name() + ": no overview pose");
    // Holds the camera still as above, but passes true, so the GrandPas are shown at the end even
    // without an overview pose.
    return Glide(mainCamera.get() ? mainCamera->position() : Vec3{},
                 mainCamera.get() ? mainCamera->rotation() : Quat{}, true);
  }
  return Glide(pose->position(), pose->rotation(), true);
}

// Undoes the view that OnClickSelect() set up. The index it stored in the prefs stays as it is.
void GrandPaSelection::DeselectGrandPa() {
  StartRoutine(MoveCameraBack());
  isSelected = false;
  EnableAllGranPa(true);
  if (GameObject* b = playButton.get()) b->SetActive(false);
}

void GrandPaSelection::step(int by) {
  // The shorter list sets the limit, so an index below n has both a GrandPa and a close-up entry.
  const int n = static_cast<int>(std::min(GrandPas.size(), GrandPaCameraPositions.size()));
  if (n == 0) {
    Log::warning(name() + ": no GrandPas to choose from");
    return;
  }
  if (isSelected) DeselectGrandPa();
  const int from = currentGrandPaIndex >= 0 && currentGrandPaIndex < n ? currentGrandPaIndex : 0;
  // Adding n keeps the left side from going negative, since % in C++ keeps the sign. With n = 5, a
  // step of -1 from 0 gives (0 - 1 + 5) % 5 = 4, and a step of 1 from 4 gives 10 % 5 = 0.
  currentGrandPaIndex = (from + by + n) % n;
  UpdateGrandPaSelection();
}

void GrandPaSelection::NextGrandPa() { step(1); }
void GrandPaSelection::PreviousGrandPa() { step(-1); }

void GrandPaSelection::OnClickSelect() {
  const int n = static_cast<int>(std::min(GrandPas.size(), GrandPaCameraPositions.size()));
  // Checked before the prefs are written, so an index outside the lists never replaces a stored
  // choice.
  if (currentGrandPaIndex < 0 || currentGrandPaIndex >= n) {
    Log::warning(name() + ": GrandPa " + std::to_string(currentGrandPaIndex) +
                 " is not in the list; nothing stored");
    return;
  }
  PrefsKeys::SelectedGrandPaIndex.set(currentGrandPaIndex);
  PlayerPrefs::Save();
  StartRoutine(MoveCameraToGranPa(currentGrandPaIndex));
  // Runs over the whole list and not just up to n, so GrandPas without a close-up entry are hidden
  // too.
  for (int i = 0; i < static_cast<int>(GrandPas.size()); ++i)
    if (GameObject* go = GrandPas[i].get()) go->SetActive(i == currentGrandPaIndex);
  if (GameObject* b = playButton.get()) b->SetActive(true);
}

void GrandPaSelection::onClickPlay() {
  EnableAllGranPa(false);
  MainMenu* menu = MainMenu::instance.get();
  // The main menu and its loading panel may each be missing; the scene is loaded either way.
  if (GameObject* p = menu ? menu->LoadingPanel.get() : nullptr) p->SetActive(true);
  if (SceneLoader_2* l = sceneLoader.get()) l->LoadScene(kGameScene);
}

void GrandPaSelection::onClickTools() {
  GameObject* tools = toolsPanel.get();
  // Tested before anything is hidden, so without a tool panel the player keeps this one.
  if (!tools) {
    Log::warning(name() + ": no tool panel to open");
    return;
  }
  EnableAllGranPa(false);
  gameObject()->SetActive(false);
  tools->SetActive(true);
}

void GrandPaSelection::back() {
  // Back among the babies, the GrandPas would stand behind them in the room.
  EnableAllGranPa(false);
  gameObject()->SetActive(false);
  if (GameObject* p = playerSelection.get()) p->SetActive(true);
}

}  // namespace game
