#pragma once
// Console commands that reach into the game scene (registered by
// registerGameComponents, so every run and every in-process test has them):
//
//   teleport OBJECT X Y Z   moves an active object to a world position, metres.
//                           A navigation agent is warped (it keeps its
//                           destination); a dynamic body arrives at rest (the
//                           physics step teleports a body whose transform code
//                           changed); anything else has its transform set.
//   aim OBJECT              turns the main camera so that the screen centre
//                           looks at the object: at the centre of its
//                           renderers' bounds, else of its colliders', else at
//                           its position. An orbit camera (TouchOrbitCamera)
//                           gets its yaw and pitch set, pitch within its
//                           limits, and is placed at once; any other camera
//                           is turned in place.
//   screenrect OBJECT       traces ("screen_rect": path, x, y, w, h) the screen
//                           pixels, from the top left, that the box of the
//                           object's shown renderers covers in the main camera.
//
// OBJECT is a name or a path ("Props/Vase_01"), found among shown objects.
// Each replies with what it did, or fail naming the fault.

#include "engine/core/math.h"

namespace engine {
class GameObject;
}

namespace app {

void registerGameCommands();

// The point `aim` looks at, world metres.
engine::Vec3 aimPoint(const engine::GameObject& go);

}  // namespace app
