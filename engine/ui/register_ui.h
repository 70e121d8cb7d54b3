#pragma once
// Registers the widget types with the core registry, by the names scene
// files use: UIRect, Canvas, Text, Image, Button, Slider, Panel, and the
// touch layer's OnScreenStick, LookArea, OnScreenButton, SetActiveSwitch,
// UIParticleBurst, TargetIndicator; the scene-file names of the UI enums
// (TextAlign, FillMethod, CanvasScaleMode); adds the UiSystem to the World
// and its console commands ("touch", "rects"). The app calls it once at
// start-up (tests call it in their set-up; calling it again is harmless).

namespace engine {

void registerUiComponents();

}  // namespace engine
