#pragma once
// Primitive meshes, sized like the mainstream engines' built-in ones so that
// scale values carry over: every closed shape is centred on the origin.
// Pure CPU: headless runs and physics colliders use the same data.
//
// Segment counts are clamped to sane ranges (3..256 around, 2..128 along).

#include <string>

#include "engine/geometry/mesh_data.h"

namespace engine::primitives {

// 1 x 1 x 1 box, one flat face per side.
MeshData cube();
// Diameter 1 (radius 0.5).
MeshData sphere(int segments = 32, int rings = 16);
// Radius 0.5, total height 2 along Y (hemispheres included).
MeshData capsule(int segments = 32, int capRings = 8);
// Radius 0.5, height 2 along Y, flat caps.
MeshData cylinder(int segments = 32);
// Base radius 0.5 at y = -0.5, apex at y = +0.5, flat base.
MeshData cone(int segments = 32);
// 10 x 10 in XZ facing +Y, `subdivisions` quads a side (clamped 1..128).
MeshData plane(int subdivisions = 10);
// 1 x 1 in XY facing -Z, i.e. towards a camera that looks along +Z.
MeshData quad();

// A primitive by its scene-file name ("cube", "sphere", "capsule", "cylinder",
// "plane", "cone", "quad"); false for any other name.
bool byName(const std::string& name, MeshData* out);

}  // namespace engine::primitives
