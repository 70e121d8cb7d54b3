#pragma once
// Drawing as components. The RenderSystem (windowed runs only) draws every
// enabled MeshRenderer through every enabled Camera on an active object, in
// the cameras' `depth` order, with the scene's directional Light and its
// shadows, outlines, line renderers, trails and particle systems, then the UI
// canvas. Headless runs keep these as data only.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/clear_flags.h"

namespace engine {

struct Material;
// Materials are shared: changing one changes every renderer using it.
using MaterialRef = std::shared_ptr<Material>;
// A named shared material from the scene's material table, or a new one.
MaterialRef materialNamed(const std::string& name);
MaterialRef makeMaterial(Color color, const std::string& texture = "");
void setMaterialColor(const MaterialRef& m, Color c);
Color materialColor(const MaterialRef& m);
void setMaterialTexture(const MaterialRef& m,
                        const std::string& texture);  // a procedural or file texture name
std::string materialTexture(const MaterialRef& m);    // its texture's name; "" for none

// Every enabled camera draws, lowest `depth` first; one that draws later
// is drawn over the earlier ones as its clearFlags say. Switching from one
// camera to another is enabling one and disabling the other: no tag needed.
class Camera : public Component {
 public:
  float fieldOfView = 60;                    // degrees, vertical
  float nearClip = 0.05f;                    // metres
  float farClip = 200;                       // metres
  Color background{0.55f, 0.75f, 0.95f, 1};  // what SolidColor clears to
  int depth = 0;                             // drawing order: lower first; equal depths in scene order
  CameraClearFlags clearFlags = CameraClearFlags::SolidColor;

  // The first enabled camera tagged "MainCamera": the one game code aims
  // and projects with. Drawing does not need it.
  static Camera* main();
  // Every enabled camera on an active object, in drawing order.
  static std::vector<Camera*> allDrawing();
  // Screen point (pixels, origin top-left) to a world ray, and world to screen.
  Vec3 ScreenPointToRayDirection(Vec2 pixel, Vec2 screenSize) const;
  Vec3 WorldToScreenPoint(Vec3 world, Vec2 screenSize) const;  // z = depth in metres (negative: behind)
  Mat4 projection(float aspect) const;
};

// A mesh name that is a model file (.glb or .gltf, any case) under the
// assets: "models/x.glb" is the whole node tree, "models/x.glb#Arm" the mesh
// of the node named Arm alone, in that node's own space (what ModelInstance
// gives each node object).
bool isModelFileName(const std::string& mesh);
// The file a model name stands for, under data::assetRoot(); empty with
// `why` set when the name leaves the assets folder.
std::string modelFilePath(const std::string& mesh, std::string* why);
// The node a model name picks ("Arm" of "models/x.glb#Arm"); empty for the whole tree.
std::string modelNodeName(const std::string& mesh);

// Draws one draw a material slot: slot i takes primitive i of a model file
// (the file's own material when the slot is empty or missing); slots past a
// mesh's primitives are drawn again over its last one (a second pass, an
// overlay).
class MeshRenderer : public Component {
 public:
  // "cube", "sphere", "capsule", "cylinder", "plane", "cone", "quad" or a
  // model file under the assets ("models/props/vase.glb", or one node's
  // mesh: "models/props/vase.glb#Lid")
  std::string mesh = "cube";
  std::vector<MaterialRef> materials;  // slots; read and written back as a whole
  bool castShadows = true;
  bool receiveShadows = true;

  MaterialRef material() const { return materials.empty() ? nullptr : materials.front(); }
  void setMaterial(MaterialRef m);
};

// Highlights a model by a coloured outline around its silhouette.
class Outline : public Component {
 public:
  Color outlineColor{1.0f, 0.85f, 0.1f, 1};
  float outlineWidth = 4;  // pixels
};

class Light : public Component {
 public:
  Color color = Color::white();
  float intensity = 1;
  Color ambient{0.35f, 0.35f, 0.4f, 1};
  bool shadows = true;  // the directional light shines along the object's forward
};

// A world-space polyline (the throw preview arc).
class LineRenderer : public Component {
 public:
  std::vector<Vec3> positions;  // world space
  float width = 0.05f;          // metres
  Color color{1, 1, 1, 0.9f};
  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositions(std::vector<Vec3> p) { positions = std::move(p); }
};

// A streak behind a moving object (an arrow, a fruit in flight): the points
// its object passed through over the last `time` seconds, drawn as a
// polyline from the newest to the oldest. A trail is only ever seen drawn,
// so the RenderSystem takes the points, once a drawn frame; headless runs
// keep none. While `emitting` is off no point is added and the old ones
// run out.
class TrailRenderer : public Component {
 public:
  float time = 0.35f;   // seconds a point stays, > 0
  float width = 0.04f;  // metres
  Color color{1, 1, 1, 0.7f};
  float minVertexDistance = 0.05f;  // metres between two points taken, >= 0
  bool emitting = true;

  // Takes `position` (world metres) at game time `now` (seconds): a new
  // point when it is minVertexDistance from the newest or there is none
  // (else the newest point moves there, so the head stays on the object),
  // then drops the points older than `time`.
  void sample(Vec3 position, float now);
  const std::vector<Vec3>& points() const { return points_; }  // newest first
  void Clear();

 private:
  std::vector<Vec3> points_;
  std::vector<float> times_;  // game seconds each point was taken
};

void registerRenderComponents();

}  // namespace engine
