#pragma once

namespace app {

// Registers every component type, value codec and scene loader of the game
// with the engine, once, before the first scene loads (and before the
// validator runs). Calling it again is harmless: types start afresh.
void registerAllComponents();

// The app's own placeholder components (SceneHop).
void registerAppComponents();

}  // namespace app
