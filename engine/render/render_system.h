#pragma once
// Draws the scene's components each frame (World step 7, windowed runs
// only): the view of every enabled Camera on an active object, lowest
// `depth` first (equal depths in scene order), each clearing as its
// clearFlags say; in each, the first enabled Light as the sun with its
// shadows, every enabled MeshRenderer on an active object (dynamic bodies
// between their last two fixed steps), outlines, line renderers, trails
// (each takes its object's place as it is drawn) and particle systems.
// Then the UI through drawUi and the app's overlay on top.
// No camera at all draws only the UI (with one warning).
//
//   auto rs = std::make_unique<RenderSystem>(*window, *renderer);
//   rs->drawUi = [](UiPainter& p, Vec2 screen) { ... };   // the UI layer
//   World::get().addSystem(rs.get());
//
// An enabled Outline outlines every MeshRenderer at or below its object.
// While traceRects() says so, an outlined object's screen bounds go into the
// trace whenever they change: "object_rect" {path (the Outline's object),
// x, y, w, h} in pixels from the top left, like the UI's "ui_rect", seen
// through the camera drawn last.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/geometry/mesh_data.h"
#include "engine/render/components.h"
#include "engine/render/handles.h"

namespace engine {

class Window;
class Renderer;
class UiPainter;
class ModelCache;
struct LoadedModel;
struct ModelPart;
struct Material;

// A particle's colour by the emitter's look: "water" blue, "shock" electric
// yellow and cyan, "confetti" many colours, "bang" yellow to orange with
// age, anything else its own colour. `index` picks among a look's colours;
// `age01` is 0 at birth, 1 at death; the alpha fades out near the end.
Color particleLookColor(const std::string& look, size_t index, float age01, Color own);

// Screen rectangle (pixels, origin top left) covered by a world box seen
// through `viewProj`; false when the box is wholly behind the camera.
bool projectBounds(const Mat4& viewProj, Vec3 worldMin, Vec3 worldMax, Vec2 screen, Vec2* topLeft,
                   Vec2* size);

class RenderSystem : public System {
 public:
  RenderSystem(Window& window, Renderer& renderer);
  // Said once while no enabled camera draws (and again after one came and went).
  static constexpr const char* kNoCameraWarning =
      "RenderSystem: no enabled camera on an active object; only the UI is drawn";
  ~RenderSystem() override;
  RenderSystem(const RenderSystem&) = delete;
  RenderSystem& operator=(const RenderSystem&) = delete;

  int order() const override { return 1000; }  // after every other system's render
  void render(float alpha) override;

  // The UI layer draws the canvases here (screen pixels, origin top left).
  std::function<void(UiPainter&, Vec2 screenSize)> drawUi;
  // Drawn after the UI: the app's console line.
  std::function<void(UiPainter&, Vec2 screenSize)> drawOverlay;
  // True while screen rects go to the trace (the app ties it to `rects on`).
  std::function<bool()> traceRects;

  struct FrameStats {
    int meshes = 0;        ///< MeshRenderers drawn
    int draws = 0;         ///< their draws: one a material slot (a model file: one a primitive at least)
    int placeholders = 0;  ///< renderers of a model file that did not read, drawn as a magenta box
    int outlined = 0;      ///< of which outlined
    int lines = 0;
    int particleSystems = 0;
    int particles = 0;
    int cameras = 0;      ///< cameras the scene was drawn through
    bool camera = false;  ///< at least one camera drew
  };
  const FrameStats& lastFrame() const { return stats_; }

  // The last frame's draws, in gathering order (before culling and batching).
  struct SlotDraw {
    const MeshRenderer* renderer;
    int slot;
    MeshId mesh;
    const Material* material;  ///< valid until the renderer or its model changes
    bool placeholder;          ///< a model file that did not read
    std::vector<Mat4> joints;  ///< a skinned draw's joint matrices; empty in bind pose
  };
  const std::vector<SlotDraw>& lastDraws() const { return drawn_; }
  // Model files read so far (one upload each, shared by every renderer naming it).
  size_t modelsLoaded() const;

  // Shadows fit the whole scene when its drawn objects fit in a box this
  // wide (metres); bigger scenes get shadows around the camera.
  float sceneShadowLimit = 60.0f;
  // Texels a side of the sun's shadow map (the renderer keeps it in 256..4096).
  int shadowMapSize = 2048;

 private:
  struct SceneDraws;
  void gather(float alpha, SceneDraws* scene);
  void gatherBuiltin(const MeshRenderer& mr, const Mat4& model, const Outline* outline, SceneDraws* scene);
  void gatherModel(const MeshRenderer& mr, const Mat4& model, const Outline* outline, SceneDraws* scene);
  // A skinned part's joint matrices from the joint objects, in the space of
  // the mesh's object; empty (bind pose) for a whole-file draw or a missing joint.
  std::vector<Mat4> jointMatrices(const MeshRenderer& mr, const LoadedModel& file, const ModelPart& part);
  void addDraw(const MeshRenderer& mr, int slot, MeshId mesh, const Material* material, const Mat4& model,
               const Outline* outline, bool placeholder, SceneDraws* scene, std::vector<Mat4> joints = {});
  // One camera's view of the gathered scene; its view-projection matrix.
  Mat4 drawView(const Camera& cam, const SceneDraws& scene, Vec2 screen);
  MeshId meshFor(const std::string& name);
  // `mesh` or a coarser twin, by how big its world box looks from `eye`.
  MeshId meshAtSize(MeshId mesh, Vec3 min, Vec3 max, Vec3 eye, float pixelsPerRadian) const;
  void resolveTexture(Material& m);

  Window& window_;
  Renderer& renderer_;
  std::map<std::string, MeshId, std::less<>> meshes_;       // none: unknown, logged once
  std::map<uint32_t, std::array<MeshId, 2>> coarser_;       // by full mesh id: middle and low detail
  std::map<std::string, TextureId, std::less<>> textures_;  // none: could not be made, logged once
  std::set<uint32_t> madeTextures_;
  struct TracedRect {
    float x = 0, y = 0, w = 0, h = 0;
  };
  std::map<uint64_t, TracedRect> tracedRects_;  // by Outline instance id: the last one written
  std::unique_ptr<ModelCache> models_;          // made on the first model file
  std::vector<SlotDraw> drawn_;
  FrameStats stats_;
  bool warnedNoCamera_ = false;
  std::set<std::string> warnedJoints_;
};

}  // namespace engine
