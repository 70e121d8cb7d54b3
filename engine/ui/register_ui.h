#pragma once
// Registers the widget types with the core registry, by the names scene
// files use: UIRect, Canvas, Text, Image, Button, Slider, Panel. The app
// calls it once at start-up (tests call it in their set-up; calling it again
// is harmless).

namespace engine {

void registerUiComponents();

}  // namespace engine
