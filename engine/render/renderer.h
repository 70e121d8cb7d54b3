#pragma once
// Forward renderer on OpenGL ES 3.0 (Mesa llvmpipe where there is no GPU).
//
// Each frame: beginFrame, setCamera, setDirectionalLight, any number of
// draw / drawPolyline / drawParticles and ui() calls, then endFrame, which
// renders shadow map, lit meshes, outlines, blended meshes, lines,
// particles and the UI in that order. Take a screenshot after endFrame and
// before Window::swap.
//
// A frame seen through several cameras has a view each: beginView renders
// what was queued since the last view and opens the next one, which clears
// as its flags say and needs its own setCamera before its draws. The UI is
// drawn once, over the last view.

#include <memory>
#include <span>
#include <string>

#include "engine/core/math.h"
#include "engine/geometry/mesh_data.h"
#include "engine/render/clear_flags.h"
#include "engine/render/handles.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/ui_painter.h"

namespace engine {

class Window;

struct DrawFlags {
  bool castShadow = true;
  bool receiveShadow = true;
  bool outline = false;  ///< solid band around the silhouette
  Color outlineColor{1.0f, 0.85f, 0.1f, 1.0f};
  float outlineWidth = 4.0f;  ///< pixels, 1..32
};

enum class LineWidthUnit : uint8_t { World, Pixels };

struct ShadowSettings {
  bool enabled = true;
  int mapSize = 2048;         ///< texels a side, 256..4096
  float distance = 25.0f;     ///< metres from the camera that get shadows
  float strength = 0.85f;     ///< 0..1; 1 leaves only ambient in shadow
  float depthBias = 0.0015f;  ///< light-space depth, 0..0.05
};

struct FogSettings {
  bool enabled = false;
  Color color{0.7f, 0.8f, 0.9f, 1.0f};
  float start = 20.0f;  ///< metres
  float end = 80.0f;    ///< metres, > start
};

struct TextureDesc {
  bool repeat = true;  ///< wrap uvs outside 0..1 (false clamps)
  bool smooth = true;  ///< bilinear + mipmaps (false: nearest, for pixel art)
};

class Renderer {
 public:
  // Needs the window's GL context current (it is after Window::create).
  // Null with `*error` set when shaders fail to build.
  static std::unique_ptr<Renderer> create(Window& window, std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Resources. An invalid mesh or image gives a null id and a log line.
  MeshId createMesh(const MeshData& mesh);
  void destroyMesh(MeshId id);
  Bounds meshBounds(MeshId id) const;  ///< zero box for unknown ids
  TextureId createTexture(int width, int height, const uint8_t* rgba, const TextureDesc& desc = {});
  TextureId createTexture(const PixelImage& image, const TextureDesc& desc = {});
  void destroyTexture(TextureId id);

  // Frame. The frame starts cleared to `clearColor`, depth and all.
  void beginFrame(Color clearColor);
  // Renders the view queued so far and starts another that first clears
  // `clear` (SolidColor to `background`). Lights and shadow settings carry over.
  void beginView(CameraClearFlags clear, Color background);
  void setCamera(const Mat4& view, const Mat4& proj, Vec3 position);
  // `direction` is where the light travels (down and forward for a sun);
  // `intensity` scales `colour`; `ambient` lights every surface from all sides.
  void setDirectionalLight(Vec3 direction, Color colour, float intensity, Color ambient);
  void setShadows(const ShadowSettings& s);
  // Shadows cover this world box instead of the camera's view (a small level).
  void setShadowBounds(Vec3 center, Vec3 halfExtents);
  void clearShadowBounds();
  void setFog(const FogSettings& f);
  // Anti-aliasing of the scene (not the UI): 0, 2 or 4 samples, taken from the
  // next frame on; more than the GL offers gives what it offers, with a log line.
  void setMultisampling(int samples);
  int multisampling() const;  ///< samples in use, 0 when off

  void draw(MeshId mesh, const Material& material, const Mat4& model, const DrawFlags& flags = {});
  // The most joints a skinned draw may have: their matrices are vertex
  // uniforms, and GL ES 3.0 promises only 256 vectors of them.
  static constexpr int kMaxJoints = 48;
  // A mesh with joints and weights, its vertices moved by `joints` (joint
  // i's matrix in the mesh's space) and then by `model`; culled by the box
  // the joints carry the bind-pose box to. No joints, more than kMaxJoints
  // (logged once) or a mesh without joints: drawn as draw() does.
  void drawSkinned(MeshId mesh, const Material& material, const Mat4& model, std::span<const Mat4> joints,
                   const DrawFlags& flags = {});
  // A camera-facing ribbon through `points` (world space).
  void drawPolyline(std::span<const Vec3> points, float width, Color colour,
                    LineWidthUnit unit = LineWidthUnit::World);
  // Soft round camera-facing sprites: `sizes` are diameters in metres.
  // Extra entries of the longer arrays are ignored.
  void drawParticles(std::span<const Vec3> positions, std::span<const float> sizes,
                     std::span<const Color> colours);
  UiPainter& ui();
  void endFrame();

  // The drawn frame (after endFrame, before swap), rows top to bottom.
  PixelImage readPixels();
  bool saveScreenshot(const std::string& path);

  int drawCallsLastFrame() const;
  // Triangles submitted by the last frame's draw calls, every instance counted.
  int64_t trianglesLastFrame() const;

  struct Impl;

 private:
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
