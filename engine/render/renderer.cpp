/*
 * Turns meshes, textures, camera, light and draw requests into GL objects and per-frame queues.
 * create builds an Impl, runs its init and then adds the UI painter; after that, createMesh and
 * createTexture upload data and hand back ids, which later calls look up in the Impl's maps. The
 * draw calls here put nothing on screen themselves: they check their input and append to queues
 * that beginFrame empties, and beginView has what is queued rendered before it takes the next
 * view's settings. Bad input is refused or clamped at this boundary, mostly with a log line, so
 * the queues hold finite matrices. The GL calls need the window's context to be current.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/window.h"
#include "engine/render/culling.h"
#include "engine/render/gl_program.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/shaders.h"

namespace engine {

// One struct serves several programs, each using only some of these names. GL reports -1 for a
// name a program lacks and ignores values set there, so no case per program is needed.
SimpleProgram simple(GLuint id) {
  SimpleProgram p;
  p.id = id;
  p.model = gl::uniform(id, "uModel");
  p.viewProj = gl::uniform(id, "uViewProj");
  p.color = gl::uniform(id, "uColor");
  p.offset = gl::uniform(id, "uOffset");
  p.proj = gl::uniform(id, "uProj");
  p.tex = gl::uniform(id, "uTex");
  p.cameraPos = gl::uniform(id, "uCameraPos");
  p.pull = gl::uniform(id, "uPull");
  p.joints = gl::uniform(id, "uJoints");
  return p;
}

LitProgram litProgram(GLuint id) {
  LitProgram p;
  p.id = id;
  auto u = [id](const char* n) { return gl::uniform(id, n); };
  p.viewProj = u("uViewProj");
  p.uvScaleOffset = u("uUvScaleOffset");
  p.mainTex = u("uMainTex");
  p.shadowMap = u("uShadowMap");
  p.lightDir = u("uLightDir");
  p.lightColor = u("uLightColor");
  p.ambient = u("uAmbient");
  p.cameraPos = u("uCameraPos");
  p.specular = u("uSpecular");
  p.shininess = u("uShininess");
  p.unlit = u("uUnlit");
  p.receiveShadow = u("uReceiveShadow");
  p.shadowOn = u("uShadowOn");
  p.lightViewProj = u("uLightViewProj");
  p.shadowTexel = u("uShadowTexel");
  p.shadowNormalOffset = u("uShadowNormalOffset");
  p.shadowBias = u("uShadowBias");
  p.shadowStrength = u("uShadowStrength");
  p.fogOn = u("uFogOn");
  p.fogColor = u("uFogColor");
  p.fogRange = u("uFogRange");
  p.emissive = u("uEmissive");
  p.joints = u("uJoints");
  return p;
}

namespace {

// The mip chain made on the CPU, each level the 2x2 average of the one
// above (the edge texel repeated where a side is odd): a software GL makes it
// by drawing, which first compiles shaders for it, the start-up's single
// slowest step there; here a 256 x 256 texture takes well under a millisecond.
void uploadMipmaps(int width, int height, const uint8_t* rgba) {
  // Starts as a copy of level 0, because each pass reads the level before it and the caller's
  // pixels must stay as they are.
  std::vector<uint8_t> above(rgba, rgba + static_cast<size_t>(width) * height * 4), below;
  // Runs until both sides are 1: 5x3 gives 2x1 and then 1x1. GL treats a texture with a mipmapped
  // filter as incomplete if the chain stops short of that.
  for (int level = 1; width > 1 || height > 1; ++level) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    below.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
      // The clamp matters once one side has reached 1 while the other still shrinks: with height
      // 1, y0 and y1 are both 0, so the single row is averaged with itself instead of reading past
      // the buffer.
      const int y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
      for (int x = 0; x < w; ++x) {
        const int x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int px, int py) { return above[(static_cast<size_t>(py) * width + px) * 4 + c]; };
          const int sum = at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1);
          // Adding 2 rounds to the nearest value: 10, 10, 11, 11 sum to 42 and give 11. Four times
          // 255 gives 1022 / 4 = 255, so the cast cannot wrap.
          below[(static_cast<size_t>(y) * w + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
        }
      }
    }
    glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, below.data());
    // The level just made becomes the source of the next; swapping reuses both allocations.
    above.swap(below);
    width = w;
    height = h;
  }
}

// These numbers must match the attribute locations in the shader sources; the weights take the
// slot after the joints, 13.
constexpr GLuint kVertexColorLocation = 11;  // aColor in the lit shader
constexpr GLuint kJointsLocation = 12;       // aJoints, then aWeights, in the skinned shaders

bool finiteMat(const Mat4& m) {
  for (float v : m.m)
    if (!std::isfinite(v)) return false;
  return true;
}

}  // namespace

// The painter goes first because uiDestroy is handed this Impl and so needs its maps and buffers
// still alive. The window is held as a plain pointer, so it must outlive the renderer.
Renderer::Impl::~Impl() {
  if (painter) uiDestroy(*painter, *this);
  for (auto& [id, m] : meshes) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    if (m.colorVbo) glDeleteBuffers(1, &m.colorVbo);
  }
  for (auto& [id, t] : textures) glDeleteTextures(1, &t.tex);
  for (GLuint p : {lit.id, depth.id, outline.id, line.id, particle.id, uiProg.id, litSkinned.id,
                   depthSkinned.id, outlineSkinned.id})
    if (p) glDeleteProgram(p);
  // Names that were never generated are 0, which GL's delete calls ignore, so this also cleans up
  // after an init that stopped halfway.
  GLuint bufs[] = {streamVbo, uiVbo, uiIbo, instanceVbo};
  glDeleteBuffers(4, bufs);
  GLuint vaos[] = {streamVao, uiVao};
  glDeleteVertexArrays(2, vaos);
  if (whiteTex) glDeleteTextures(1, &whiteTex);
  if (shadowTex) glDeleteTextures(1, &shadowTex);
  if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
  releaseMsaaTarget();
}

bool Renderer::Impl::init(std::string* error) {
  using namespace shaders;
  // What nearly every frame draws with; the rest waits for its first use.
  GLuint litId = gl::buildProgram(kLitVs, kLitFs, "lit", error);
  // Each build runs only if the one before it worked, so the error text is that of the first
  // failure and uiId alone tells whether all three exist.
  GLuint depthId = litId ? gl::buildProgram(kDepthVs, kDepthFs, "shadow depth", error) : 0;
  GLuint uiId = depthId ? gl::buildProgram(kUiVs, kUiFs, "ui", error) : 0;
  // Stored before the check below, so that when a later build fails the destructor still finds and
  // deletes the programs already made.
  lit = litProgram(litId);
  depth = simple(depthId);
  uiProg = simple(uiId);
  if (!uiId) return false;

  // Sampled like a material's own texture (mipmapped, bilinear, repeating):
  // a software GL compiles a fragment shader per sampler state it meets, and
  // untextured and textured materials then share one.
  const uint8_t white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                    255, 255, 255, 255, 255, 255, 255, 255};
  glGenTextures(1, &whiteTex);
  glBindTexture(GL_TEXTURE_2D, whiteTex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // Level 1 completes the chain of a 2x2 texture. Without it the mipmapped filter set below would
  // leave the texture incomplete, and it would not sample as white.
  glTexImage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);

  // Meshes without vertex colours read this constant instead.
  glVertexAttrib4f(kVertexColorLocation, 1, 1, 1, 1);

  glGenVertexArrays(1, &streamVao);
  glGenBuffers(1, &streamVbo);
  glGenBuffers(1, &instanceVbo);
  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiVbo);
  glGenBuffers(1, &uiIbo);

  // The sampler must always have a depth texture behind it, shadows or not.
  // The smallest will do until a view casts shadows: the size the settings
  // ask for is made then, not a default size first and the chosen one after.
  if (!ensureShadowMap(kMinShadowMapSize)) {
    if (error) *error = "could not create the shadow map framebuffer";
    return false;
  }
  // Every scene of the game has a character: building the skinned programs
  // later would make the compiler's built-ins anew in the first frame
  // (about 6 MiB and a few milliseconds). Refused, skinned meshes draw in
  // their bind pose; the renderer still starts.
  ensureSkinnedPrograms();
  gl::checkErrors("renderer setup");
  // The GL compiler's library of built-in functions (about 6 MiB in Mesa) is
  // not needed again until a program that draws later is built, which makes
  // it anew (a few milliseconds, once): the first frame's peak goes without it.
  glReleaseShaderCompiler();
  return true;
}

namespace {

// Builds a program on first use and remembers the outcome either way. A failure sets the failed
// flag, so later calls return false at once instead of compiling and logging again every frame.
bool ensureProgram(SimpleProgram* p, const char* vs, const char* fs, const char* name) {
  if (p->id) return true;
  if (p->failed) return false;
  std::string error;
  if (GLuint id = gl::buildProgram(vs, fs, name, &error)) {
    *p = simple(id);
    return true;
  }
  p->failed = true;
  Log::error("renderer: " + error + "; what it draws is skipped");
  return false;
}

}  // namespace

// This and the next two are the lazy counterparts of the programs made in init. False means there
// is no program to draw with, and the caller has to skip that kind of drawing.
bool Renderer::Impl::ensureOutlineProgram() {
  return ensureProgram(&outline, shaders::kOutlineVs, shaders::kFlatFs, "outline");
}
bool Renderer::Impl::ensureLineProgram() {
  return ensureProgram(&line, shaders::kLineVs, shaders::kLineFs, "line");
}
bool Renderer::Impl::ensureParticleProgram() {
  return ensureProgram(&particle, shaders::kParticleVs, shaders::kParticleFs, "particle");
}

// Makes the shadow map, or gives the existing texture new storage under the same name when the
// size changes. The request is clamped first, so the size compared and stored is the one really
// used. Leaves framebuffer 0 bound.
bool Renderer::Impl::ensureShadowMap(int size) {
  size = std::clamp(size, kMinShadowMapSize, kMaxShadowMapSize);
  if (size == shadowSize && shadowTex) return true;
  if (!shadowTex) glGenTextures(1, &shadowTex);
  if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
  glBindTexture(GL_TEXTURE_2D, shadowTex);
  // Sixteen bits: the depth bias (0.0015 of the light's depth range by
  // default) is a hundred steps of them, so shadows look the same as with 24,
  // in half the memory (2 MiB at the default 1024 texels, 32 at 4096).
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT,
               nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With compare mode on, a lookup returns the result of a depth comparison rather than the depth.
  // GL ES 3.0 also allows the linear filter above on a depth texture only in this mode.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
  GLenum none = GL_NONE;
  // The framebuffer has depth alone, so colour writes and reads are turned off for it.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    Log::error("renderer: shadow map framebuffer incomplete; shadows are off");
    // Switched off here rather than by the callers; setShadows relies on this taking effect after
    // it has stored its settings.
    shadows.enabled = false;
  }
  shadowSize = size;
  return ok;
}

// No id, or the id of a destroyed texture, gives plain white, which leaves the colour it is
// multiplied with unchanged. Callers never have to handle a missing texture.
GLuint Renderer::Impl::glTexture(TextureId id) const {
  if (!id) return whiteTex;
  auto it = textures.find(id.value);
  return it == textures.end() ? whiteTex : it->second.tex;
}

std::unique_ptr<Renderer> Renderer::create(Window& window, std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->window = &window;
  std::string err;
  if (!impl->init(&err)) {
    Log::error("renderer: " + err);
    if (error) *error = err;
    return nullptr;
  }
  std::unique_ptr<Renderer> r(new Renderer(std::move(impl)));
  // The painter is made last because it takes the finished Renderer as well as its Impl. If it
  // fails, r goes out of scope and the Impl's destructor frees what init made.
  r->impl_->painter = createUiPainter(*r, *r->impl_, &err);
  if (!r->impl_->painter) {
    Log::error("renderer: " + err);
    if (error) *error = err;
    return nullptr;
  }
  return r;
}

Renderer::Renderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type, as the unique_ptr needs in order to delete it.
Renderer::~Renderer() = default;

// Checks the mesh, fills in normals if it has none, interleaves the vertex streams into one buffer
// and uploads them. A mesh that fails the check yields an empty id and touches no GL state.
MeshId Renderer::createMesh(const MeshData& mesh) {
  std::string problem = validateMesh(mesh);
  if (!problem.empty()) {
    Log::error("renderer: createMesh refused: " + problem);
    return {};
  }
  std::vector<Vec3> computed;
  const std::vector<Vec3>* normals = &mesh.normals;
  if (mesh.normals.empty()) {
    computed = computeSmoothNormals(mesh);
    normals = &computed;
  }
  // Vertex colours go up as sRGB, like material colours: the shader
  // multiplies the two before turning them linear, which keeps the product.
  // They have a buffer of their own, where meshes without them read the
  // attribute's constant white: a software GL compiles a vertex stage per
  // layout of the attributes it reads, and both layouts are then one.
  const bool coloured = !mesh.colors.empty();
  // Joint indices go up as floats: GL ES 3.0 has integer attributes, but
  // exact small floats keep one attribute path for every vertex stream.
  const bool skinned = !mesh.joints.empty() && mesh.weights.size() == mesh.joints.size();
  // A vertex is position, normal and uv, 3 + 3 + 2 = 8 floats; a skinned one adds four joint
  // indices and four weights, 16 in all, so the stride is 32 or 64 bytes. The skin data comes last
  // so that the first eight floats sit at the same offsets in both layouts.
  const int skinAt = 8;
  const int floats = skinAt + (skinned ? 8 : 0);
  // Linear to approximate sRGB: 0.5 becomes about 0.73. Negative values are raised to 0 first,
  // since pow of a negative base with this exponent is not a number. Alpha is stored without this
  // step.
  auto srgb = [](float c) { return std::pow(std::max(c, 0.0f), 1.0f / 2.2f); };
  std::vector<float> v, colours;
  v.reserve(mesh.positions.size() * floats);
  if (coloured) colours.reserve(mesh.positions.size() * 4);
  for (size_t i = 0; i < mesh.positions.size(); ++i) {
    Vec3 p = mesh.positions[i], n = (*normals)[i];
    // Missing uvs become zeros, which keeps one layout for textured and untextured meshes.
    Vec2 uv = mesh.uvs.empty() ? Vec2{} : mesh.uvs[i];
    v.insert(v.end(), {p.x, p.y, p.z, n.x, n.y, n.z, uv.x, uv.y});
    if (coloured) {
      const Color c = mesh.colors[i];
      colours.insert(colours.end(), {srgb(c.r), srgb(c.g), srgb(c.b), c.a});
    }
    if (skinned) {
      const auto& j = mesh.joints[i];
      const auto& w = mesh.weights[i];
      v.insert(v.end(), {float(j[0]), float(j[1]), float(j[2]), float(j[3]), w[0], w[1], w[2], w[3]});
    }
  }
  GpuMesh g;
  g.indexCount = static_cast<GLsizei>(mesh.indices.size());
  g.bounds = mesh.bounds();
  g.skinned = skinned;
  glGenVertexArrays(1, &g.vao);
  glGenBuffers(1, &g.vbo);
  glGenBuffers(1, &g.ibo);
  // Bound before the rest because the vertex array records the index buffer binding and the
  // attribute pointers set while it is bound.
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
               mesh.indices.data(), GL_STATIC_DRAW);
  const GLsizei stride = floats * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
  if (skinned)
    for (GLuint k = 0; k < 2; ++k) {
      // Joints start at float 8 (byte 32) and weights at float 12 (byte 48) of each 64-byte
      // vertex.
      glEnableVertexAttribArray(kJointsLocation + k);
      glVertexAttribPointer(
          kJointsLocation + k, 4, GL_FLOAT, GL_FALSE, stride,
          reinterpret_cast<void*>(static_cast<uintptr_t>((skinAt + 4 * k) * sizeof(float))));
    }
  if (coloured) {
    glGenBuffers(1, &g.colorVbo);
    // Each attribute pointer keeps the buffer bound at the time of its call, so binding the colour
    // buffer now does not disturb the attributes already pointed at g.vbo.
    glBindBuffer(GL_ARRAY_BUFFER, g.colorVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(colours.size() * sizeof(float)), colours.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(kVertexColorLocation);
    glVertexAttribPointer(kVertexColorLocation, 4, GL_FLOAT, GL_FALSE, 4 * sizeof(float), nullptr);
  }
  // Unbound so that a later index buffer binding does not end up recorded in this mesh.
  glBindVertexArray(0);
  gl::checkErrors("createMesh");
  // Ids count upwards and are not handed out again, so a stale id finds nothing rather than a
  // newer mesh.
  MeshId id{impl_->nextMesh++};
  impl_->meshes[id.value] = g;
  return id;
}

void Renderer::destroyMesh(MeshId id) {
  auto it = impl_->meshes.find(id.value);
  if (it == impl_->meshes.end()) return;
  // Queued draws point at the mesh; they were recorded for this frame only.
  std::erase_if(impl_->draws, [&](const DrawItem& d) { return d.mesh == &it->second; });
  glDeleteVertexArrays(1, &it->second.vao);
  glDeleteBuffers(1, &it->second.vbo);
  glDeleteBuffers(1, &it->second.ibo);
  if (it->second.colorVbo) glDeleteBuffers(1, &it->second.colorVbo);
  // The entry goes last, since the steps above still use its address and its GL names.
  impl_->meshes.erase(it);
}

Bounds Renderer::meshBounds(MeshId id) const {
  auto it = impl_->meshes.find(id.value);
  return it == impl_->meshes.end() ? Bounds{} : it->second.bounds;
}

TextureId Renderer::createTexture(int width, int height, const uint8_t* rgba, const TextureDesc& desc) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || !rgba) {
    Log::error("renderer: createTexture refused " + std::to_string(width) + "x" + std::to_string(height) +
               " (sides must be 1.." + std::to_string(kMaxImageSide) + " with pixel data)");
    return {};
  }
  GpuTexture t{0, width, height};
  glGenTextures(1, &t.tex);
  glBindTexture(GL_TEXTURE_2D, t.tex);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  GLint wrap = desc.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  // Smooth textures get the full mip chain their filter needs; the others use nearest filtering of
  // level 0 alone, so no chain is built.
  if (desc.smooth) {
    uploadMipmaps(width, height, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  gl::checkErrors("createTexture");
  TextureId id{impl_->nextTexture++};
  impl_->textures[id.value] = t;
  return id;
}

TextureId Renderer::createTexture(const PixelImage& image, const TextureDesc& desc) {
  if (!image.valid()) {
    Log::error("renderer: createTexture refused an empty or inconsistent image");
    return {};
  }
  // Goes through the other overload, so the side limits are checked there too.
  return createTexture(image.width, image.height, image.rgba.data(), desc);
}

// Uploads one coverage byte a texel and makes it read like a white image with that alpha. Refused
// input gives an empty id without a log line.
TextureId Renderer::Impl::createCoverageTexture(int width, int height, const uint8_t* alpha) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide || !alpha) return {};
  GpuTexture t{0, width, height};
  glGenTextures(1, &t.tex);
  glBindTexture(GL_TEXTURE_2D, t.tex);
  // Rows of single bytes are packed tightly. With GL's default alignment of 4, a 5-texel row would
  // be read as 8 bytes and the image would shear.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Red, green and blue read as 1 and alpha reads the stored byte: a coverage of 128 samples as
  // (1, 1, 1, 0.5). A shader can then treat it like any RGBA texture, at a quarter of the memory.
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, swizzle[0]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, swizzle[1]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, swizzle[2]);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, swizzle[3]);
  gl::checkErrors("createCoverageTexture");
  TextureId id{nextTexture++};
  textures[id.value] = t;
  return id;
}

// An unknown id is ignored. Later lookups of a destroyed id through glTexture give white.
void Renderer::destroyTexture(TextureId id) {
  auto it = impl_->textures.find(id.value);
  if (it == impl_->textures.end()) return;
  glDeleteTextures(1, &it->second.tex);
  impl_->textures.erase(it);
}

void Renderer::beginFrame(Color clearColor) {
  Impl& r = *impl_;
  r.inFrame = true;
  r.frameCleared = false;
  r.clearColor = clearColor;
  // The frame's own clear serves the first view; beginView asks for more.
  r.viewClear = CameraClearFlags::Nothing;
  r.viewBackground = clearColor;
  // The counters start again here, so drawCallsLastFrame and trianglesLastFrame keep a frame's
  // totals until the next beginFrame.
  r.drawCalls = 0;
  r.triangles = 0;
  r.flushedAt = 0;
  r.draws.clear();
  r.joints.clear();
  r.polylines.clear();
  r.particles.clear();
  WindowSize s = r.window->size();
  // A window may report a zero size, for example while minimised. At least 1x1 keeps the render
  // target and readPixels valid; the size must be set before the multisample target and the
  // painter use it.
  r.fbWidth = std::max(1, s.width);
  r.fbHeight = std::max(1, s.height);
  r.ensureMsaaTarget();
  uiBeginFrame(*r.painter, r.fbWidth, r.fbHeight);
}

void Renderer::beginView(CameraClearFlags clear, Color background) {
  Impl& r = *impl_;
  if (!r.inFrame) {
    if (!r.warnedOutsideFrame) {
      r.warnedOutsideFrame = true;
      Log::warning("renderer: beginView outside a frame; call beginFrame first (reported once)");
    }
    return;
  }
  // Rendered before the new values are stored, so the draws queued so far go out under their own
  // view's clear and background. The camera is also held once, not per draw, so the next view's
  // setCamera belongs after this call.
  r.renderView();
  r.viewClear = clear;
  r.viewBackground = background;
}

// Ignoring bad values leaves the previous camera in force. Call it before the view's draws:
// drawSkinned measures each object's distance from this position as it queues it.
void Renderer::setCamera(const Mat4& view, const Mat4& proj, Vec3 position) {
  if (!finiteMat(view) || !finiteMat(proj) || !position.isFinite()) {
    Log::warning("renderer: setCamera ignored a non-finite matrix or position (check the camera transform)");
    return;
  }
  impl_->view = view;
  impl_->proj = proj;
  impl_->cameraPos = position;
}

void Renderer::setDirectionalLight(Vec3 direction, Color colour, float intensity, Color ambient) {
  // A usable direction has length 1 once normalised, so a squared length under 0.5 means there was
  // no direction to speak of, and the old light stays.
  if (direction.normalized().sqrMagnitude() < 0.5f || !std::isfinite(intensity)) {
    Log::warning("renderer: setDirectionalLight ignored a zero or non-finite direction");
    return;
  }
  impl_->lightDir = direction.normalized();
  impl_->lightColour = colour;
  impl_->lightIntensity = std::max(0.0f, intensity);
  impl_->ambient = ambient;
}

// Brings each setting into range before storing it: a map size of 100 becomes 256, 8192 becomes
// 4096, and a distance that is not finite becomes 30.
void Renderer::setShadows(const ShadowSettings& s) {
  ShadowSettings c = s;
  c.mapSize = std::clamp(c.mapSize, 256, 4096);
  c.distance = std::clamp(std::isfinite(c.distance) ? c.distance : 30.0f, 1.0f, 1000.0f);
  c.strength = mathf::clamp01(c.strength);
  c.depthBias = mathf::clamp(c.depthBias, 0.0f, 0.05f);
  // Stored before the map is made, because ensureShadowMap turns shadows.enabled off when it
  // fails; storing afterwards would switch it on again. While shadows are disabled the map keeps
  // its present size.
  impl_->shadows = c;
  if (c.enabled) impl_->ensureShadowMap(c.mapSize);
}

void Renderer::setShadowBounds(Vec3 center, Vec3 halfExtents) {
  if (!center.isFinite() || !halfExtents.isFinite()) return;
  impl_->shadowBoundsSet = true;
  impl_->shadowCenter = center;
  // Half extents are sizes, so their signs are dropped: a box given with swapped corners still
  // works.
  impl_->shadowHalfExtents = {std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z)};
}

void Renderer::clearShadowBounds() { impl_->shadowBoundsSet = false; }

void Renderer::setFog(const FogSettings& f) {
  impl_->fog = f;
  // Keeps the end past the start: a range of 10 to 10 becomes 10 to 10.01 and so has a width.
  impl_->fog.end = std::max(f.end, f.start + 0.01f);
}

// Queues one mesh, skinned or rigid, with its world box and its distance from the camera. An
// unknown mesh is skipped with a single warning, and a model matrix that is not finite is skipped
// silently.
void Renderer::drawSkinned(MeshId mesh, const Material& material, const Mat4& model,
                           std::span<const Mat4> joints, const DrawFlags& flags) {
  Impl& r = *impl_;
  auto it = r.meshes.find(mesh.value);
  if (it == r.meshes.end()) {
    if (!r.warnedUnknownMesh) {
      r.warnedUnknownMesh = true;
      Log::warning("renderer: draw skipped an unknown mesh id " + std::to_string(mesh.value) +
                   " (destroyed, or never created by this renderer); reported once");
    }
    return;
  }
  if (!finiteMat(model)) return;
  DrawFlags f = flags;
  f.outlineWidth = mathf::clamp(f.outlineWidth, 1.0f, 32.0f);
  // Matrices are column-major, so elements 12 to 14 are the translation.
  Vec3 pos{model.m[12], model.m[13], model.m[14]};
  DrawItem d{&it->second, material, model, f, distance(pos, r.cameraPos), {}, {}, true};
  transformBox(model, d.mesh->bounds.min, d.mesh->bounds.max, &d.worldMin, &d.worldMax);
  // Joints given for an unskinned mesh are ignored. Too many of them, or one that is not finite,
  // leave the draw without a palette and with the bind-pose box computed above.
  if (!joints.empty() && d.mesh->skinned) {
    if (joints.size() > static_cast<size_t>(kMaxJoints)) {
      if (!r.warnedJoints) {
        r.warnedJoints = true;
        Log::warning("renderer: a skinned draw of " + std::to_string(joints.size()) + " joints, more than " +
                     std::to_string(kMaxJoints) + "; drawn in its bind pose (reported once)");
      }
    } else if (std::all_of(joints.begin(), joints.end(), finiteMat)) {
      // The palette is an offset into the frame's shared joint list, not a pointer, because the
      // list may move as it grows. If the first draw has 20 joints it gets offset 0, and the next
      // skinned draw starts at 20.
      d.palette = static_cast<int>(r.joints.size());
      d.jointCount = static_cast<int>(joints.size());
      r.joints.insert(r.joints.end(), joints.begin(), joints.end());
      // Each vertex is a weighted mean of its joints' images of it, so the
      // box around every joint's image of the bind box holds the skinned mesh.
      Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
      // lo and hi start inside out, so the first joint's box replaces both. The product model * j
      // applies the joint first, in mesh space, and then places the result in the world.
      for (const Mat4& j : joints) {
        Vec3 a, b;
        transformBox(model * j, d.mesh->bounds.min, d.mesh->bounds.max, &a, &b);
        lo = vmin(lo, a), hi = vmax(hi, b);
      }
      d.worldMin = lo, d.worldMax = hi;
    }
  }
  // The item points at the mesh's map entry, which is why destroyMesh removes such items from the
  // queue.
  r.draws.push_back(d);
}

void Renderer::draw(MeshId mesh, const Material& material, const Mat4& model, const DrawFlags& flags) {
  drawSkinned(mesh, material, model, {}, flags);
}

void Renderer::drawPolyline(std::span<const Vec3> points, float width, Color colour, LineWidthUnit unit) {
  // A line needs two points. Writing the test as !(width > 0) also rejects a width that is not a
  // number.
  if (points.size() < 2 || !(width > 0) || !std::isfinite(width)) return;
  // The points are copied, so the caller's array need not outlive the call.
  impl_->polylines.push_back({std::vector<Vec3>(points.begin(), points.end()), width, colour, unit});
}

void Renderer::drawParticles(std::span<const Vec3> positions, std::span<const float> sizes,
                             std::span<const Color> colours) {
  Impl& r = *impl_;
  // The shortest span sets the count: 10 positions with 8 sizes and 10 colours draw 8 particles.
  // Only positions left out cause the warning; surplus sizes or colours are ignored quietly.
  size_t n = std::min({positions.size(), sizes.size(), colours.size()});
  if (n != positions.size() && !r.warnedParticleSpans) {
    r.warnedParticleSpans = true;
    Log::warning("renderer: drawParticles got " + std::to_string(positions.size()) + " positions, " +
                 std::to_string(sizes.size()) + " sizes, " + std::to_string(colours.size()) +
                 " colours; drawing the first " + std::to_string(n) + " (reported once)");
  }
  for (size_t i = 0; i < n; ++i) {
    if (!positions[i].isFinite() || !(sizes[i] > 0)) continue;
    r.particles.push_back({positions[i], sizes[i], colours[i], 0});
  }
}

UiPainter& Renderer::ui() { return *impl_->painter; }

int Renderer::drawCallsLastFrame() const { return impl_->drawCalls; }

int64_t Renderer::trianglesLastFrame() const { return impl_->triangles; }

// Reads the window's framebuffer at the size taken by the last beginFrame. Call it after the frame
// is drawn but before the buffers are swapped, since a swap may leave the back buffer undefined.
PixelImage Renderer::readPixels() {
  Impl& r = *impl_;
  PixelImage img;
  img.width = r.fbWidth;
  img.height = r.fbHeight;
  img.rgba.resize(static_cast<size_t>(img.width) * img.height * 4);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  gl::checkErrors("readPixels");
  // GL rows run bottom to top; images run top to bottom.
  const size_t row = static_cast<size_t>(img.width) * 4;
  std::vector<uint8_t> tmp(row);
  // Swaps each row with its mirror and stops at half the height. With 5 rows, 0 and 4 then 1 and 3
  // change places, and row 2 stays.
  for (int y = 0; y < img.height / 2; ++y) {
    uint8_t* a = &img.rgba[y * row];
    uint8_t* b = &img.rgba[(img.height - 1 - y) * row];
    std::copy(a, a + row, tmp.data());
    std::copy(b, b + row, a);
    std::copy(tmp.data(), tmp.data() + row, b);
  }
  // The window's alpha channel is not meant to be seen.
  for (size_t i = 3; i < img.rgba.size(); i += 4) img.rgba[i] = 255;
  return img;
}

bool Renderer::saveScreenshot(const std::string& path) {
  PixelImage img = readPixels();
  if (!savePng(img, path)) return false;
  Log::info("renderer: screenshot written to " + path);
  return true;
}

}  // namespace engine
