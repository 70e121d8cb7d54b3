#pragma once
// Internal to the renderer: GPU state and the queued frame.

#include <GLES3/gl3.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

struct GpuMesh {
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLuint colorVbo = 0;  ///< vertex colours, when it has them
  GLsizei indexCount = 0;
  Bounds bounds;
  bool skinned = false;  ///< has joint and weight attributes
};

struct GpuTexture {
  GLuint tex = 0;
  int width = 0, height = 0;
};

struct LitProgram {
  GLuint id = 0;
  GLint viewProj, uvScaleOffset, mainTex, shadowMap, lightDir, lightColor, ambient, cameraPos, specular,
      shininess, unlit, receiveShadow, shadowOn, lightViewProj, shadowTexel, shadowNormalOffset, shadowBias,
      shadowStrength, fogOn, fogColor, fogRange, emissive, joints = -1;
  bool failed = false;  ///< the skinned one, built on first use and refused
};

struct SimpleProgram {
  GLuint id = 0;
  bool failed = false;  ///< built on first use and refused: its pass is skipped
  GLint model = -1, viewProj = -1, color = -1, offset = -1, proj = -1, tex = -1, cameraPos = -1, pull = -1,
        joints = -1;
};

SimpleProgram simple(GLuint id);
LitProgram litProgram(GLuint id);

struct DrawItem {
  GpuMesh* mesh;
  Material material;
  Mat4 model;
  DrawFlags flags;
  float depth;  ///< distance to the camera, metres (sorting blended items)
  Vec3 worldMin, worldMax;
  bool visible = true;  ///< inside the view's frustum (set by renderView)
  int palette = -1;     ///< first of its matrices in Impl::joints when skinned
  int jointCount = 0;
};

struct PolylineItem {
  std::vector<Vec3> points;
  float width;
  Color colour;
  LineWidthUnit unit;
};

struct Particle {
  Vec3 position;
  float size;
  Color colour;
  float depth;
};

inline constexpr int kMinShadowMapSize = 256, kMaxShadowMapSize = 4096;

struct Renderer::Impl {
  Window* window = nullptr;
  LitProgram lit;
  SimpleProgram depth, outline, line, particle, uiProg;
  // Skinned meshes' programs, built with the others (see init).
  LitProgram litSkinned;
  SimpleProgram depthSkinned, outlineSkinned;

  std::unordered_map<uint32_t, GpuMesh> meshes;
  std::unordered_map<uint32_t, GpuTexture> textures;
  uint32_t nextMesh = 1, nextTexture = 1;
  GLuint whiteTex = 0;

  GLuint shadowFbo = 0, shadowTex = 0;
  int shadowSize = 0;

  // Multisampled target the views draw into, resolved into the window before
  // the UI; none while msaaSamples is 0.
  int msaaWanted = 0;
  struct Msaa {
    GLuint fbo = 0, colour = 0, depthStencil = 0;
    int samples = 0, width = 0, height = 0;
  } msaa;

  GLuint streamVao = 0, streamVbo = 0;  // lines and particles
  GLuint instanceVbo = 0;               // model matrices of one instanced batch
  GLuint uiVao = 0, uiVbo = 0, uiIbo = 0;

  // Frame state.
  bool inFrame = false;
  bool firstFrameDone = false;  ///< the freed memory of its compiles has gone back
  bool frameCleared = false;    ///< the whole framebuffer has been cleared this frame
  Color clearColor;
  CameraClearFlags viewClear = CameraClearFlags::Nothing;  ///< of the open view
  Color viewBackground;
  int fbWidth = 1, fbHeight = 1;  ///< pixels
  Mat4 view, proj;
  Vec3 cameraPos;
  Vec3 lightDir{0.3f, -1.0f, 0.4f};
  Color lightColour = Color::white();
  float lightIntensity = 1.0f;
  Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
  ShadowSettings shadows;
  bool shadowBoundsSet = false;
  Vec3 shadowCenter, shadowHalfExtents;
  FogSettings fog;
  std::vector<DrawItem> draws;
  // The joint matrices of the frame's skinned draws, one after another: one
  // list kept from frame to frame, so drawing characters asks nothing of the heap.
  std::vector<Mat4> joints;
  std::vector<PolylineItem> polylines;
  std::vector<Particle> particles;
  int drawCalls = 0;
  int64_t triangles = 0;  ///< submitted this frame, instances counted
  int64_t flushedAt = 0;  ///< `triangles` at the last flush
  bool warnedJoints = false;
  bool warnedUnknownMesh = false, warnedParticleSpans = false, warnedOutsideFrame = false;

  std::unique_ptr<UiPainter> painter;

  ~Impl();
  bool init(std::string* error);
  bool ensureShadowMap(int size);
  // The outline, line and particle programs are built the first time a pass
  // needs them, not before the first frame; false (logged once) if the
  // driver refuses one.
  bool ensureOutlineProgram();
  bool ensureLineProgram();
  bool ensureParticleProgram();
  // The skinned lit, depth and outline programs, all or none; false (logged
  // once) if the driver refuses one: skinned meshes then draw in bind pose.
  // Built with the renderer's first programs, before the compiler is let go.
  bool ensureSkinnedPrograms();
  // Loads a skinned draw's joint matrices into `location` of the program in use.
  void setPalette(GLint location, const DrawItem& d) const;
  // Makes the multisampled target match msaaWanted and the framebuffer size.
  void ensureMsaaTarget();
  void releaseMsaaTarget();
  GLuint sceneFramebuffer() const { return msaa.fbo; }
  // Copies the multisampled views into the window's framebuffer.
  void resolveMsaa();
  GLuint glTexture(TextureId id) const;
  // A one-channel texture read as white with that channel as alpha (the UI's
  // glyph atlas: a quarter of the memory of the same atlas in RGBA).
  TextureId createCoverageTexture(int width, int height, const uint8_t* alpha);

  // Renders the queued draws as one view (clearing first as it says) and empties the queues.
  void renderView();
  void shadowPass(Mat4* lightViewProj, float* texelWorld);
  // Draws `items` (same mesh) in one instanced call with their model matrices
  // and colours; the lit and depth programs draw nothing any other way.
  void drawInstanced(GpuMesh* mesh, const std::vector<const DrawItem*>& items);
  // The frame's light, shadow, fog and camera uniforms of a lit program (in use).
  void setFrameUniforms(const LitProgram& lit, const Mat4& lightViewProj, float texelWorld, bool shadowOn);
  void meshPass(const Mat4& lightViewProj, float texelWorld, bool shadowOn, bool blended);
  // With uniformsOnly, sets the draw's material uniforms and draws nothing.
  void drawMesh(const DrawItem& d, bool uniformsOnly = false);
  void outlinePass();
  void linePass();
  void particlePass();
};

// UI drawing, in ui_painter.cpp.
std::unique_ptr<UiPainter> createUiPainter(Renderer& renderer, Renderer::Impl& impl, std::string* error);
void uiBeginFrame(UiPainter& p, int width, int height);
// Renders the queued UI with `prog`, looking textures up through `impl`.
void uiEndFrame(UiPainter& p, Renderer::Impl& impl);
void uiDestroy(UiPainter& p, Renderer::Impl& impl);

}  // namespace engine
