/*
 * Draws the world once a frame through every drawing camera. render() has gather() walk the active
 * objects once into a SceneDraws, then drawView() replays that list for each camera, picking mesh
 * detail by size on screen; the UI follows, and last the screen rects of outlined objects are
 * traced. Meshes, textures and models are made when first needed and kept until the system is
 * destroyed. The gathered draws point at live components and materials without owning them, so
 * those must outlast the frame's drawing.
 */
#include "engine/render/render_system.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/particle_source.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/geometry/primitives.h"
#include "engine/platform/window.h"
#include "engine/render/material.h"
#include "engine/render/model_cache.h"
#include "engine/render/renderer.h"
#include "engine/render/textures.h"

namespace engine {
namespace {

// The light when a scene has none: a morning sun from behind the left shoulder.
constexpr Vec3 kDefaultSunDirection{0.45f, -1.0f, 0.55f};
// Behind the UI when no camera draws: a camera's default sky.
constexpr Color kNoCameraBackground{0.55f, 0.75f, 0.95f, 1};

// The material is borrowed from the renderer's slot, from a model part or from one of the static
// materials below. The world box serves for choosing detail, for shadow bounds and for outline
// rects.
struct PendingDraw {
  MeshId mesh;
  const Material* material;
  Mat4 model;
  DrawFlags flags;
  Vec3 min, max;             ///< world box
  std::vector<Mat4> joints;  ///< a skinned part's joint matrices in its node's space
};

// Screen sizes (pixels across) below which a round mesh is drawn coarser.
constexpr float kMidDetailPixels = 100.0f;
constexpr float kLowDetailPixels = 40.0f;

// Nearest enabled Outline at or above `go`.
const Outline* outlineOver(const GameObject* go) {
  // A disabled Outline does not block the search: the walk goes on to the parent, so an enabled
  // one higher up still applies.
  for (const Transform* t = go->transform(); t; t = t->parent())
    for (const Outline* o : t->gameObject()->GetComponents<Outline>())
      if (o->enabled()) return o;
  return nullptr;
}

// Where to draw an object: between fixed steps for a dynamic body.
Mat4 drawMatrix(const Transform* t, float alpha) {
  Vec3 p;
  Quat q;
  // The pose gives only position and rotation, so the scale comes from the transform. When there
  // is no such pose the transform is used as it stands.
  if (World::get().drawPose(t, alpha, &p, &q)) return Mat4::trs(p, q, t->lossyScale());
  return t->localToWorldMatrix();
}

void worldBox(const Mat4& model, const Bounds& local, Vec3* mn, Vec3* mx) {
  *mn = Vec3{1e30f, 1e30f, 1e30f};
  *mx = Vec3{-1e30f, -1e30f, -1e30f};
  // The bits of i pick the corner: i = 5 is max x, min y, max z. All eight are needed because a
  // rotation can make any of them the extreme; a unit cube turned 45 degrees about y spans about
  // 1.41 in x and z. The box starts inside out so that the first corner sets both ends.
  for (int i = 0; i < 8; ++i) {
    Vec3 c{(i & 1) ? local.max.x : local.min.x, (i & 2) ? local.max.y : local.min.y,
           (i & 4) ? local.max.z : local.min.z};
    Vec3 w = model.transformPoint(c);
    *mn = Vec3{std::min(mn->x, w.x), std::min(mn->y, w.y), std::min(mn->z, w.z)};
    *mx = Vec3{std::max(mx->x, w.x), std::max(mx->y, w.y), std::max(mx->z, w.z)};
  }
}

// Widens the box to hold the box from `a` (its min) to `b` (its max). A box that starts inside out
// takes on the first one it is given.
void grow(Vec3* mn, Vec3* mx, Vec3 a, Vec3 b) {
  *mn = Vec3{std::min(mn->x, a.x), std::min(mn->y, a.y), std::min(mn->z, a.z)};
  *mx = Vec3{std::max(mx->x, b.x), std::max(mx->y, b.y), std::max(mx->z, b.z)};
}

const Material& fallbackMaterial() {
  // Static, so that draws can keep its address beyond the call.
  static const Material m = [] {
    Material d;
    d.color = {0.8f, 0.8f, 0.8f, 1};
    return d;
  }();
  return m;
}

// What a model that does not read is drawn as: loud, unlit, unmistakable.
const Material& placeholderMaterial() {
  static const Material m = [] {
    Material d;
    d.color = {1, 0, 1, 1};
    d.unlit = true;
    return d;
  }();
  return m;
}

struct OutlinedBox {
  const Outline* outline;
  Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
};

}  // namespace

Color particleLookColor(const std::string& look, size_t index, float age01, Color own) {
  // An age that is not finite counts as the end of life, which makes the particle fully
  // transparent below.
  const float t = std::isfinite(age01) ? mathf::clamp01(age01) : 1.0f;
  Color c = own;
  if (look == "water") {
    c = {0.45f, 0.72f, 1.0f, 0.8f};
  } else if (look == "shock") {
    c = index % 2 ? Color{0.35f, 0.95f, 1.0f, 0.95f} : Color{1.0f, 0.95f, 0.25f, 0.95f};
  } else if (look == "confetti") {
    static constexpr std::array<Color, 6> kConfetti = {{{1.0f, 0.3f, 0.35f, 1},
                                                        {1.0f, 0.8f, 0.2f, 1},
                                                        {0.35f, 0.85f, 0.4f, 1},
                                                        {0.3f, 0.6f, 1.0f, 1},
                                                        {0.8f, 0.45f, 1.0f, 1},
                                                        {1.0f, 0.55f, 0.8f, 1}}};
    // The multiplication scatters neighbouring indices over the palette: index 0 takes entry 0 and
    // index 1 entry 3. The same index gives the same colour on every frame, so nothing flickers.
    c = kConfetti[(index * 2654435761u >> 7) % kConfetti.size()];
  } else if (look == "bang") {
    // Runs from yellow (1, 0.9, 0.3) at birth to orange (1, 0.45, 0.1) at the end.
    c = {1.0f, 0.9f - 0.45f * t, 0.3f - 0.2f * t, 0.95f};
  }
  // Fade over the last third of a life rather than popping out.
  const float fade = t > 0.66f ? (1.0f - t) / 0.34f : 1.0f;
  // At t = 0.83 the fade is 0.17 / 0.34 = 0.5, so water's alpha of 0.8 becomes 0.4.
  c.a *= mathf::clamp01(fade);
  return c;
}

// Gives the screen rect around a world box in pixels, y running down from the top left. It returns
// false, with the outputs untouched, only when no corner lies in front of the eye. A box wholly
// off to one side still returns true, with a rect of no width or no height on the screen's edge.
bool projectBounds(const Mat4& viewProj, Vec3 mn, Vec3 mx, Vec2 screen, Vec2* topLeft, Vec2* size) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  bool any = false;
  for (int i = 0; i < 8; ++i) {
    Vec3 c{(i & 1) ? mx.x : mn.x, (i & 2) ? mx.y : mn.y, (i & 4) ? mx.z : mn.z};
    // Clip-space w is the view depth (row 3 of the projection).
    const Mat4& m = viewProj;
    float w = m.at(3, 0) * c.x + m.at(3, 1) * c.y + m.at(3, 2) * c.z + m.at(3, 3);
    if (w <= 1e-4f) continue;  // behind the eye: the visible corners still bound it
    float cx = m.at(0, 0) * c.x + m.at(0, 1) * c.y + m.at(0, 2) * c.z + m.at(0, 3);
    float cy = m.at(1, 0) * c.x + m.at(1, 1) * c.y + m.at(1, 2) * c.z + m.at(1, 3);
    // From -1..1 to pixels: on an 800 by 600 screen, 0.5 across gives 1.5 * 0.5 * 800 = 600, and
    // 0.5 up gives 0.5 * 0.5 * 600 = 150, y being flipped.
    float sx = (cx / w + 1.0f) * 0.5f * screen.x, sy = (1.0f - cy / w) * 0.5f * screen.y;
    x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    any = true;
  }
  if (!any) return false;
  // Clamping both ends keeps the size from going negative: a span from -50 to -10 becomes 0 to 0.
  x0 = mathf::clamp(x0, 0, screen.x), x1 = mathf::clamp(x1, 0, screen.x);
  y0 = mathf::clamp(y0, 0, screen.y), y1 = mathf::clamp(y1, 0, screen.y);
  *topLeft = {x0, y0};
  *size = {x1 - x0, y1 - y0};
  return true;
}

RenderSystem::RenderSystem(Window& window, Renderer& renderer) : window_(window), renderer_(renderer) {}

// The renderer is borrowed and must still be alive here, since the ids are handed back to it.
RenderSystem::~RenderSystem() {
  models_.reset();
  // An empty id stands for a name that made no mesh; it is in the map only so that the failure is
  // remembered.
  for (auto& [name, id] : meshes_)
    if (id) renderer_.destroyMesh(id);
  for (auto& [full, twins] : coarser_)
    for (MeshId id : twins)
      if (id) renderer_.destroyMesh(id);
  for (auto& [name, id] : textures_)
    if (id) renderer_.destroyTexture(id);
}

size_t RenderSystem::modelsLoaded() const { return models_ ? models_->size() : 0; }

MeshId RenderSystem::meshFor(const std::string& name) {
  // Failures are found here as well, so an unknown name warns once and not on every frame.
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  MeshData data;
  primitives::byName(name, &data);

  MeshId id;
  if (data.positions.empty())
    Log::warning("MeshRenderer: no mesh '" + name +
                 "' (cube, sphere, capsule, cylinder, plane, cone, quad); objects using it are not drawn");
  else
    id = renderer_.createMesh(data);
  meshes_[name] = id;
  // Round meshes get coarser twins for when they are small on screen.
  MeshData mid, low;
  if (name == "sphere") {
    mid = primitives::sphere(16, 8);
    low = primitives::sphere(8, 5);
  } else if (name == "capsule") {
    mid = primitives::capsule(16, 4);
    low = primitives::capsule(8, 2);
  } else if (name == "cylinder") {
    mid = primitives::cylinder(16);
    low = primitives::cylinder(8);
  }
  // Keyed by the full mesh's id, because a draw carries the id and not the name. Entry 0 is the
  // middle twin and entry 1 the coarsest, the order meshAtSize relies on.
  if (id && !mid.positions.empty() && !low.positions.empty())
    coarser_[id.value] = {renderer_.createMesh(mid), renderer_.createMesh(low)};
  return id;
}

MeshId RenderSystem::meshAtSize(MeshId mesh, Vec3 mn, Vec3 mx, Vec3 eye, float pixelsPerRadian) const {
  // Meshes without twins, those of model files among them, are returned as they are at any
  // distance.
  auto it = coarser_.find(mesh.value);
  if (it == coarser_.end()) return mesh;
  // The box's diagonal over its nearest distance: an upper bound of its size
  // on screen, so a mesh is never coarser than it looks.
  const float size = distance(mn, mx);
  // The floor keeps the division valid when the eye is inside the box; the size then comes out
  // large and the full mesh is drawn.
  const float dist = std::max(distance((mn + mx) * 0.5f, eye) - size * 0.5f, 0.01f);
  // With a diagonal of 2 and 600 pixels per radian: centred 41 away, 2 / 40 * 600 = 30 pixels
  // gives the coarsest twin; 17 away, 75 gives the middle one; 11 away, 120 keeps the full mesh.
  const float pixels = size / dist * pixelsPerRadian;
  // About 20 pixels an edge around the outline at most.
  if (pixels < kLowDetailPixels && it->second[1]) return it->second[1];
  if (pixels < kMidDetailPixels && it->second[0]) return it->second[0];
  return mesh;
}

// Turns the material's texture name into an id and stores it in the material itself, so every
// renderer sharing the material sees it. A material without a name keeps the id it has.
void RenderSystem::resolveTexture(Material& m) {
  if (m.texture.empty()) return;
  // Shared materials outlive a render system: an id made by an earlier one is stale.
  if (m.mainTexture && madeTextures_.count(m.mainTexture.value)) return;
  auto it = textures_.find(m.texture);
  if (it == textures_.end()) {
    PixelImage img;
    std::string why;
    TextureId id;
    if (makeNamedTexture(m.texture, &img, &why))
      id = renderer_.createTexture(img);
    else
      Log::warning("material texture: " + why);
    if (id) madeTextures_.insert(id.value);
    // A texture that could not be made is stored with an empty id, so its warning comes once per
    // name.
    it = textures_.emplace(m.texture, id).first;
  }
  m.mainTexture = it->second;
}

// What the frame draws, gathered once and drawn through every camera.
struct RenderSystem::SceneDraws {
  // The first enabled light met in the walk, or null for the default sun.
  const Light* light = nullptr;
  std::vector<PendingDraw> meshes;
  std::vector<const LineRenderer*> lines;
  std::vector<const TrailRenderer*> trails;
  struct Sprites {
    std::vector<Vec3> positions;
    std::vector<float> sizes;
    std::vector<Color> colours;
  };
  std::vector<Sprites> particles;  // one entry per particle system
  // Keyed by the Outline's instance id, so all meshes under one Outline grow a single box and
  // trace as a single rect.
  std::map<uint64_t, OutlinedBox> outlinedBoxes;
  Vec3 min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
};

// The common end of both gather paths: it works out the world box, widens the scene's and the
// outline's boxes with it, and records the draw in drawn_ and in the scene. A null material
// becomes the grey fallback.
void RenderSystem::addDraw(const MeshRenderer& mr, int slot, MeshId mesh, const Material* material,
                           const Mat4& model, const Outline* outline, bool placeholder, SceneDraws* scene,
                           std::vector<Mat4> joints) {
  PendingDraw d{mesh, material ? material : &fallbackMaterial(), model, {}, {}, {}, std::move(joints)};
  d.flags.castShadow = mr.castShadows;
  d.flags.receiveShadow = mr.receiveShadows;
  worldBox(d.model, renderer_.meshBounds(mesh), &d.min, &d.max);
  if (!d.joints.empty()) {
    // The box the joints carry the bind-pose box to (as the renderer culls).
    d.min = Vec3{1e30f, 1e30f, 1e30f}, d.max = Vec3{-1e30f, -1e30f, -1e30f};
    // A skinned vertex is a blend of the places its joints carry it to, so the union of the box
    // moved by each joint encloses it. The box computed above would be wrong once the joints leave
    // the bind pose.
    for (const Mat4& j : d.joints) {
      Vec3 lo, hi;
      worldBox(d.model * j, renderer_.meshBounds(mesh), &lo, &hi);
      grow(&d.min, &d.max, lo, hi);
    }
  }
  grow(&scene->min, &scene->max, d.min, d.max);
  if (outline) {
    d.flags.outline = true;
    d.flags.outlineColor = outline->outlineColor;
    // An enabled outline is thus at least 1 wide, even when its width is set to 0.
    d.flags.outlineWidth = mathf::clamp(outline->outlineWidth, 1, 32);
    // try_emplace leaves an existing box alone, so later meshes under the same Outline widen it
    // instead of starting afresh.
    OutlinedBox& box =
        scene->outlinedBoxes.try_emplace(outline->instanceId(), OutlinedBox{outline}).first->second;
    grow(&box.min, &box.max, d.min, d.max);
  }
  // This copy must come before the next line, which moves the joints out of d.
  drawn_.push_back({&mr, slot, mesh, d.material, placeholder, d.joints});
  scene->meshes.push_back(std::move(d));
}

void RenderSystem::gatherBuiltin(const MeshRenderer& mr, const Mat4& model, const Outline* outline,
                                 SceneDraws* scene) {
  MeshId mesh = meshFor(mr.mesh);
  if (!mesh) return;
  // Counted per renderer and not per slot: three materials make three draws but one mesh here.
  ++stats_.meshes;
  if (outline) ++stats_.outlined;
  // Every slot draws over the one primitive; no slot draws the default look.
  const size_t slots = std::max<size_t>(mr.materials.size(), 1);
  for (size_t i = 0; i < slots; ++i) {
    Material* m = i < mr.materials.size() ? mr.materials[i].get() : nullptr;
    if (m) resolveTexture(*m);
    addDraw(mr, static_cast<int>(i), mesh, m, model, outline, false, scene);
  }
}

// Gives, for each joint of the part's skin, the matrix from the bind pose to where the joint's
// object is now, in the space of the mesh's own object. An empty result means the bind pose.
std::vector<Mat4> RenderSystem::jointMatrices(const MeshRenderer& mr, const LoadedModel& file,
                                              const ModelPart& part) {
  // Only a node's own mesh has joint objects around it; the whole file is drawn in its bind pose.
  if (part.skin < 0 || static_cast<size_t>(part.skin) >= file.skins.size() ||
      modelNodeName(mr.mesh).empty() || static_cast<size_t>(part.node) >= file.nodePaths.size())
    return {};
  // Up from the mesh's object as many steps as its node is deep: the object the tree was made under.
  Transform* self = mr.transform();
  Transform* top = self;
  // The added '/' makes the slashes equal the depth: "Root/Arm" gives two steps, from Arm to Root
  // and from Root to the object holding the tree. Joint paths start from that object.
  for (char c : file.nodePaths[part.node] + "/")
    if (c == '/' && top) top = top->parent();
  if (!top) return {};
  const LoadedModel::Skin& skin = file.skins[part.skin];
  // The mesh object's own world transform is taken out here because the draw's model matrix puts
  // it back; left in, it would count twice.
  const Mat4 toMesh = self->localToWorldMatrix().inverse();
  std::vector<Mat4> out;
  out.reserve(skin.joints.size());
  for (size_t i = 0; i < skin.joints.size(); ++i) {
    const int j = skin.joints[i];
    // A joint index out of range gives an empty path, which is handled below like a missing
    // object.
    const std::string& path =
        j >= 0 && static_cast<size_t>(j) < file.nodePaths.size() ? file.nodePaths[j] : "";
    const Transform* joint = path.empty() ? nullptr : top->Find(path);
    if (!joint) {
      // One warning per file and joint path, however many renderers or frames meet it.
      if (warnedJoints_.insert(file.file + "#" + path).second)
        Log::warning("MeshRenderer on '" + mr.name() + "': no joint object '" + path + "' for '" + file.file +
                     "'; the mesh is drawn in its bind pose");
      // One missing joint drops the whole list: leaving just that one out would shift the later
      // joints away from the indices the vertices use.
      return {};
    }
    // A skin that lists fewer inverse binds than joints gets identity for the rest.
    const Mat4 bind = i < skin.inverseBinds.size() ? skin.inverseBinds[i] : Mat4::identity();
    out.push_back(toMesh * joint->localToWorldMatrix() * bind);
  }
  return out;
}

void RenderSystem::gatherModel(const MeshRenderer& mr, const Mat4& model, const Outline* outline,
                               SceneDraws* scene) {
  // Made at the first model name met, so a scene of built-in meshes has no cache.
  if (!models_) models_ = std::make_unique<ModelCache>(renderer_);
  const LoadedModel& file = models_->get(mr.mesh);
  ++stats_.meshes;
  if (outline) ++stats_.outlined;
  // A model with an error is drawn as one magenta cube at the object's place, whatever materials
  // it lists, and is marked as a placeholder in drawn_.
  if (!file.ok()) {
    ++stats_.placeholders;
    if (MeshId cube = meshFor("cube"))
      addDraw(mr, 0, cube, &placeholderMaterial(), model, outline, true, scene);
    return;
  }
  // With 2 parts and 3 materials, slot 2 draws the last part again with the third material. With 2
  // parts and 1 material, slot 1 keeps the file's own.
  const size_t slots = std::max(mr.materials.size(), file.parts.size());
  for (size_t i = 0; i < slots; ++i) {
    const ModelPart& part = file.parts[std::min(i, file.parts.size() - 1)];
    // The renderer's material wins; a null or absent one falls back to the file's material for
    // that part.
    const Material* m = i < mr.materials.size() && mr.materials[i] ? mr.materials[i].get()
                        : i < file.parts.size()                    ? part.material.get()
                                                                   : nullptr;
    if (!m) continue;  // an empty slot past the file's primitives adds nothing
    if (i < mr.materials.size() && mr.materials[i]) resolveTexture(*mr.materials[i]);
    addDraw(mr, static_cast<int>(i), part.mesh, m, model * part.local, outline, false, scene,
            jointMatrices(mr, file, part));
  }
}

void RenderSystem::gather(float alpha, SceneDraws* scene) {
  drawn_.clear();
  for (const auto& go : World::get().objects()) {
    if (go->isTemplate() || !go->activeInHierarchy()) continue;
    // Once a light is found the later objects are not searched, so the order of the world's
    // objects decides between several.
    if (!scene->light)
      for (const Light* l : go->GetComponents<Light>())
        if (l->enabled()) {
          scene->light = l;
          break;
        }
    const Outline* outline = nullptr;
    // The search climbs the parents, so it runs at most once per object and only when an enabled
    // renderer needs it.
    bool outlineLooked = false;
    for (MeshRenderer* mr : go->GetComponents<MeshRenderer>()) {
      if (!mr->enabled()) continue;
      if (!outlineLooked) outline = outlineOver(go.get()), outlineLooked = true;
      const Mat4 model = drawMatrix(go->transform(), alpha);
      if (isModelFileName(mr->mesh))
        gatherModel(*mr, model, outline, scene);
      else
        gatherBuiltin(*mr, model, outline, scene);
    }
    for (const LineRenderer* lr : go->GetComponents<LineRenderer>())
      if (lr->enabled() && lr->positions.size() >= 2) scene->lines.push_back(lr);
    for (TrailRenderer* trail : go->GetComponents<TrailRenderer>()) {
      if (!trail->enabled()) continue;
      // Sampling changes the trail. Done here and not in drawView, it happens once a frame however
      // many cameras draw; with no camera gather() is not called and trails are not sampled.
      trail->sample(go->transform()->position(), Time::time);
      if (trail->points().size() >= 2) scene->trails.push_back(trail);
    }
    for (const ParticleSource* ps : go->GetComponents<ParticleSource>()) {
      if (!ps->enabled() || ps->particles().empty()) continue;
      SceneDraws::Sprites& out = scene->particles.emplace_back();
      size_t i = 0;
      for (const ParticleSource::Particle& p : ps->particles()) {
        // A particle without a positive lifetime counts as at its end, so particleLookColor makes
        // it fully transparent.
        float age = p.lifetime > 0 ? p.age / p.lifetime : 1.0f;
        out.positions.push_back(p.position);
        // A "bang" particle grows to twice its size over its life.
        out.sizes.push_back(ps->particleLook() == "bang" ? p.size * (1.0f + age) : p.size);
        out.colours.push_back(particleLookColor(ps->particleLook(), i++, age, p.color));
      }
      stats_.particles += static_cast<int>(out.positions.size());
    }
  }
  // Counts what was gathered: two cameras drawing the list do not double it.
  stats_.draws = static_cast<int>(scene->meshes.size());
  stats_.lines = static_cast<int>(scene->lines.size());
  stats_.particleSystems = static_cast<int>(scene->particles.size());
}

// Draws the gathered scene through one camera and returns its view-projection matrix. Detail is
// chosen here, per view, because a mesh near one camera may be far from another. `screen` must not
// be zero in height, or the aspect ratio fails; render() sees to that.
Mat4 RenderSystem::drawView(const Camera& cam, const SceneDraws& scene, Vec2 screen) {
  renderer_.beginView(cam.clearFlags, cam.background);
  const Transform* ct = cam.transform();
  const Vec3 eye = ct->position();
  const Mat4 view = Mat4::view(eye, ct->rotation());
  const Mat4 proj = cam.projection(screen.x / screen.y);
  renderer_.setCamera(view, proj, eye);
  // Pixels on screen per unit of size over distance, for the level of detail.
  const float pixelsPerRadian = std::fabs(proj.at(1, 1)) * screen.y * 0.5f;
  for (const PendingDraw& d : scene.meshes)
    renderer_.drawSkinned(meshAtSize(d.mesh, d.min, d.max, eye, pixelsPerRadian), *d.material, d.model,
                          d.joints, d.flags);
  for (const LineRenderer* lr : scene.lines)
    renderer_.drawPolyline(lr->positions, std::max(lr->width, 0.001f), lr->color);
  for (const TrailRenderer* trail : scene.trails)
    renderer_.drawPolyline(trail->points(), std::max(trail->width, 0.001f), trail->color);
  for (const SceneDraws::Sprites& p : scene.particles)
    renderer_.drawParticles(p.positions, p.sizes, p.colours);
  return proj * view;
}

void RenderSystem::render(float alpha) {
  stats_ = {};
  const WindowSize ws = window_.size();
  // A window of no size counts as 1 by 1, which keeps the divisions by the screen size valid.
  const Vec2 screen{static_cast<float>(std::max(ws.width, 1)), static_cast<float>(std::max(ws.height, 1))};

  // Every enabled camera draws, so switching cameras needs no tag.
  const std::vector<Camera*> cameras = Camera::allDrawing();
  stats_.cameras = static_cast<int>(cameras.size());
  stats_.camera = !cameras.empty();
  renderer_.beginFrame(cameras.empty() ? kNoCameraBackground : cameras.front()->background);
  if (cameras.empty() && !warnedNoCamera_) {
    Log::warning(kNoCameraWarning);
    warnedNoCamera_ = true;
  }
  // Rearms the warning, so losing the camera again later is reported again.
  if (!cameras.empty()) warnedNoCamera_ = false;

  SceneDraws scene;
  Mat4 viewProj;  // of the camera drawn last, on top: the one the traced rects are seen through
  if (!cameras.empty()) {
    gather(alpha, &scene);
    if (scene.light)
      renderer_.setDirectionalLight(scene.light->transform()->forward(), scene.light->color,
                                    scene.light->intensity, scene.light->ambient);
    else
      renderer_.setDirectionalLight(kDefaultSunDirection, Color::white(), 1.0f, Light{}.ambient);
    ShadowSettings shadows;
    // Without a Light the default sun casts shadows.
    shadows.enabled = !scene.light || scene.light->shadows;
    shadows.mapSize = shadowMapSize;
    renderer_.setShadows(shadows);
    // A small level gets shadows everywhere; a big one around the camera.
    const Vec3 span = scene.max - scene.min;
    // With no meshes the scene box is still inside out and its span hugely negative, which would
    // pass the size test; hence the check for empty first. The bounds get a margin of 0.5 on every
    // side.
    if (!scene.meshes.empty() && std::max({span.x, span.y, span.z}) <= sceneShadowLimit)
      renderer_.setShadowBounds((scene.min + scene.max) * 0.5f, span * 0.5f + Vec3{0.5f, 0.5f, 0.5f});
    else
      renderer_.clearShadowBounds();
    for (const Camera* cam : cameras) viewProj = drawView(*cam, scene, screen);
  }

  // The UI is drawn even when no camera is, over the plain background, and the overlay after it,
  // on top.
  if (drawUi) drawUi(renderer_.ui(), screen);
  if (drawOverlay) drawOverlay(renderer_.ui(), screen);
  renderer_.endFrame();

  if (!traceRects || !traceRects()) {
    tracedRects_.clear();  // switched on again: every rect is news
    return;
  }
  // Without a camera nothing was gathered, so this loop is empty and the unset matrix is not used.
  for (const auto& [id, box] : scene.outlinedBoxes) {
    Vec2 tl, sz;
    if (!projectBounds(viewProj, box.min, box.max, screen, &tl, &sz)) continue;
    TracedRect now{tl.x, tl.y, sz.x, sz.y};
    auto it = tracedRects_.find(id);
    // Compares with the rect last recorded, not last seen, so slow drift adds up: at 0.3 pixels a
    // frame the second frame, 0.6 away, is recorded.
    auto moved = [&](const TracedRect& a) {
      return std::fabs(a.x - now.x) > 0.5f || std::fabs(a.y - now.y) > 0.5f ||
             std::fabs(a.w - now.w) > 0.5f || std::fabs(a.h - now.h) > 0.5f;
    };
    if (it != tracedRects_.end() && !moved(it->second)) continue;
    tracedRects_[id] = now;
    Trace::record("object_rect", {{"path", box.outline->gameObject()->path()},
                                  {"x", double{now.x}},
                                  {"y", double{now.y}},
                                  {"w", double{now.w}},
                                  {"h", double{now.h}}});
  }
}

}  // namespace engine
