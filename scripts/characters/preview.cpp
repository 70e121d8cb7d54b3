// Look at a character model: loads a prefab through the real scene loader
// (so a fault in the file is a fault here too), lays clip poses over its rig
// and writes one PNG with a row per pose and a column per view.
//   [VIEWS=0142] [ASSETS=dir] preview PREFAB OUT.png [CLIP@SECONDS ...]
// PREFAB and CLIP are paths under assets/ ("prefabs/characters/baby.json",
// "anim/baby/throw.json@0.35"); with no clip the rest pose is shown.
// Built and run by scripts/characters/preview.sh (needs a display: xvfb).

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/anim_json.h"
#include "engine/anim/animation_clip.h"
#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/transform.h"
#include "engine/data/scene_loader.h"
#include "engine/geometry/primitives.h"
#include "engine/platform/window.h"
#include "engine/render/image.h"
#include "engine/render/renderer.h"

using namespace engine;

namespace {

// The render module's MeshRenderer has no registration yet; this stands in
// with the same file form so the loader accepts the prefab.
class PreviewMesh : public Component {
 public:
  std::string mesh = "cube";
  std::vector<std::string> materials;
  bool castShadows = true;
  bool receiveShadows = true;
};

Color parseColour(const std::string& s) {
  if (s.size() == 7 && s[0] == '#') {
    unsigned v = static_cast<unsigned>(std::strtoul(s.c_str() + 1, nullptr, 16));
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, 1};
  }
  std::fprintf(stderr, "preview: colour '%s' is not #RRGGBB, drawn magenta\n", s.c_str());
  return {1, 0, 1, 1};
}

Mat4 localMatrix(const Transform* t) { return Mat4::trs(t->localPosition, t->localRotation, t->localScale); }

void collect(Transform* t, const Mat4& parent, std::vector<std::pair<PreviewMesh*, Mat4>>* out) {
  if (!t->gameObject()->activeSelf()) return;
  Mat4 m = parent * localMatrix(t);
  if (auto* r = t->gameObject()->GetComponent<PreviewMesh>()) out->push_back({r, m});
  for (Transform* c : t->children()) collect(c, m, out);
}

struct Rest {
  Transform* t;
  Trs trs;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: preview PREFAB OUT.png [CLIP@SECONDS ...]\n");
    return 2;
  }
  data::installSceneLoader();
  if (const char* root = std::getenv("ASSETS")) data::setAssetRoot(root);  // another asset tree
  registerAnimComponents();
  registry()
      .add<PreviewMesh>("MeshRenderer")
      .field("mesh", &PreviewMesh::mesh)
      .field("materials", &PreviewMesh::materials)
      .field("castShadows", &PreviewMesh::castShadows)
      .field("receiveShadows", &PreviewMesh::receiveShadows);

  std::vector<data::LoadError> errors;
  GameObject* model = loadPrefab(argv[1], &errors);
  for (auto& e : errors) std::fprintf(stderr, "%s\n", e.text().c_str());
  if (!model || !errors.empty()) return 1;

  struct PoseRow {
    std::string label;
    AnimationClip clip;
    float time = 0;
    bool rest = true;
  };
  std::vector<PoseRow> rows;
  if (argc == 3) rows.push_back({"rest", {}, 0, true});
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    size_t at = a.find('@');
    PoseRow row;
    row.label = a;
    row.rest = a == "rest";
    if (!row.rest) {
      std::string error;
      if (!loadClipFile(data::assetRoot() + "/" + a.substr(0, at), &row.clip, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
      }
      row.time = at == std::string::npos ? 0 : std::strtof(a.c_str() + at + 1, nullptr);
    }
    rows.push_back(std::move(row));
  }

  // Rest transforms of every animated path, to lay poses over.
  std::map<std::string, Rest> rest;
  for (const PoseRow& r : rows)
    for (const AnimationTrack& tr : r.clip.tracks) {
      Transform* t = tr.path.empty() ? model->transform() : model->transform()->Find(tr.path);
      if (!t) {
        std::fprintf(stderr, "preview: the clip %s moves '%s', which the model lacks\n", r.label.c_str(),
                     tr.path.c_str());
        return 1;
      }
      rest[tr.path] = {t, {t->localPosition, t->localRotation, t->localScale}};
    }

  const int cellW = 480, cellH = 480;
  struct View {
    float yaw, pitch;
    bool closeUp;  // the head only
  };
  // bearing 0: in front of the model
  const View views[] = {{-35, 14, false}, {90, 4, false}, {0, 4, false}, {150, 18, false}, {-25, 8, true}};
  // VIEWS="4" or "0,2": which of them, in that order (all by default)
  std::vector<int> picked;
  if (const char* v = std::getenv("VIEWS"))
    for (const char* p = v; *p; ++p)
      if (*p >= '0' && *p <= '4') picked.push_back(*p - '0');
  if (picked.empty()) picked = {0, 1, 2, 3, 4};
  const int cols = static_cast<int>(picked.size());

  std::string error;
  WindowDesc desc;
  desc.title = "character preview";
  desc.width = cellW;
  desc.height = cellH;
  desc.vsync = false;
  desc.resizable = false;
  desc.highDpi = false;
  auto window = Window::create(desc, &error);
  if (!window) {
    std::fprintf(stderr, "preview: %s\n", error.c_str());
    return 1;
  }
  auto renderer = Renderer::create(*window, &error);
  if (!renderer) {
    std::fprintf(stderr, "preview: %s\n", error.c_str());
    return 1;
  }
  Renderer& r = *renderer;
  std::map<std::string, MeshId> meshes = {{"cube", r.createMesh(primitives::cube())},
                                          {"sphere", r.createMesh(primitives::sphere())},
                                          {"capsule", r.createMesh(primitives::capsule())},
                                          {"cylinder", r.createMesh(primitives::cylinder())}};
  MeshId plane = r.createMesh(primitives::plane());
  TextureId checker =
      r.createTexture(makeCheckerImage(256, 256, 8, {0.93f, 0.9f, 0.84f}, {0.8f, 0.78f, 0.74f}));
  MaterialRef floor = makeSharedMaterial(Color::white(), checker);
  floor->specular = 0.02f;
  std::map<std::string, MaterialRef> mats;

  // Frame the model by its rest height.
  std::vector<std::pair<PreviewMesh*, Mat4>> draws;
  collect(model->transform(), Mat4::identity(), &draws);
  float top = 0;
  for (auto& [m, mat] : draws) {
    const float h = m->mesh == "capsule" || m->mesh == "cylinder" ? 1.0f : 0.5f;
    for (int k = 0; k < 8; ++k)
      top =
          std::fmax(top, mat.transformPoint({k & 1 ? 0.5f : -0.5f, k & 2 ? h : -h, k & 4 ? 0.5f : -0.5f}).y);
  }
  const float height = top > 0 ? top : 1;
  const Vec3 target{0, height * 0.5f, 0};
  const float dist = height * 2.1f + 0.4f;

  PixelImage sheet;
  sheet.width = cellW * cols;
  sheet.height = cellH * static_cast<int>(rows.size());
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);

  for (size_t ri = 0; ri < rows.size(); ++ri) {
    for (auto& [path, rs] : rest) {
      rs.t->localPosition = rs.trs.position;
      rs.t->localRotation = rs.trs.rotation;
      rs.t->localScale = rs.trs.scale;
    }
    if (!rows[ri].rest) {
      Pose pose;
      rows[ri].clip.sample(rows[ri].time, 1, &pose);
      for (auto& [path, channels] : pose.parts) {
        Rest& rs = rest[path];
        Trs out = channels.applyTo(rs.trs);
        rs.t->localPosition = out.position;
        rs.t->localRotation = out.rotation;
        rs.t->localScale = out.scale;
      }
    }
    draws.clear();
    collect(model->transform(), Mat4::identity(), &draws);
    Vec3 headCentre = target;
    if (Transform* head = model->transform()->Find("Head")) {
      Mat4 m = Mat4::identity();
      for (Transform* t = head; t && t != model->transform(); t = t->parent()) m = localMatrix(t) * m;
      headCentre = m.transformPoint({0, 0.1f, 0.05f});
    }
    for (int c = 0; c < cols; ++c) {
      std::vector<WindowEvent> events;
      window->pollEvents(&events);
      const View& view = views[picked[c]];
      // the model faces +Z: bearing 0 looks at its front, 90 at its right side
      float yaw = view.yaw * kPi / 180, pitch = view.pitch * kPi / 180;
      Vec3 look = view.closeUp ? headCentre : target;
      float d = view.closeUp ? 0.75f : dist;
      Vec3 eye =
          look + Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), std::cos(yaw) * std::cos(pitch)} * d;
      r.beginFrame({0.62f, 0.78f, 0.92f});
      r.setCamera(Mat4::view(eye, Quat::lookRotation(look - eye)), Mat4::perspective(40, 1, 0.05f, 50), eye);
      r.setDirectionalLight(Vec3{0.35f, -1.0f, 0.6f}, {1.0f, 0.96f, 0.9f}, 1.05f, {0.45f, 0.48f, 0.56f});
      r.setShadowBounds({0, height * 0.5f, 0}, {2, height, 2});
      r.draw(plane, *floor, Mat4::trs({0, 0, 0}, Quat::identity(), {0.4f, 1, 0.4f}), {.castShadow = false});
      for (auto& [m, mat] : draws) {
        auto mesh = meshes.find(m->mesh);
        if (mesh == meshes.end() || m->materials.empty()) continue;
        MaterialRef& material = mats[m->materials.front()];
        if (!material) material = makeSharedMaterial(parseColour(m->materials.front()));
        r.draw(mesh->second, *material, mat,
               {.castShadow = m->castShadows, .receiveShadow = m->receiveShadows});
      }
      r.ui().text(10, 10, 18, {0.1f, 0.1f, 0.2f, 1}, rows[ri].label);
      r.endFrame();
      PixelImage shot = r.readPixels();
      for (int y = 0; y < cellH && y < shot.height; ++y)
        for (int x = 0; x < cellW && x < shot.width; ++x)
          for (int k = 0; k < 4; ++k)
            sheet.rgba[((static_cast<size_t>(ri) * cellH + y) * sheet.width + c * cellW + x) * 4 + k] =
                shot.rgba[(static_cast<size_t>(y) * shot.width + x) * 4 + k];
      window->swap();
    }
  }
  if (!savePng(sheet, argv[2])) return 1;
  std::printf("wrote %s (%zu poses, model %.2f m tall)\n", argv[2], rows.size(), height);
  return 0;
}
