// Look at a character model: loads a prefab through the real scene loader
// (so a fault in the file is a fault here too), makes a live copy of it (its
// ModelInstance adopts the parts as the skin's joints), lays clip poses over
// its rig and writes one PNG with a row per pose and a column per view,
// drawn by the game's own render system.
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
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/image.h"
#include "engine/render/material.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/ui_painter.h"

using namespace engine;

namespace {

struct Rest {
  Transform* t;
  Trs trs;
};

// The highest point of the model's objects: a frame for the views.
float topOf(Transform* t) {
  float top = t->position().y;
  for (Transform* c : t->children()) top = std::fmax(top, topOf(c));
  return top;
}

GameObject* shapeObject(const std::string& name, const std::string& mesh, Color colour) {
  GameObject* go = GameObject::Create(name);
  auto* r = go->AddComponent<MeshRenderer>();
  r->mesh = mesh;
  r->materials.push_back(makeSharedMaterial(colour));
  return go;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: preview PREFAB OUT.png [CLIP@SECONDS ...]\n");
    return 2;
  }
  data::installSceneLoader();
  if (const char* root = std::getenv("ASSETS")) data::setAssetRoot(root);  // another asset tree
  registerAnimComponents();
  registerRenderComponents();

  std::vector<data::LoadError> errors;
  GameObject* prefab = loadPrefab(argv[1], &errors);
  for (auto& e : errors) std::fprintf(stderr, "%s\n", e.text().c_str());
  if (!prefab || !errors.empty()) return 1;
  int logged = 0;
  Log::addSink([&](LogLevel l, std::string_view msg) {
    if (l >= LogLevel::Warning) {
      std::fprintf(stderr, "%.*s\n", static_cast<int>(msg.size()), msg.data());
      ++logged;
    }
  });
  GameObject* model = Instantiate(prefab);
  // The clips are laid on by hand below; the Animator would lay its own.
  if (auto* animator = model->GetComponent<Animator>()) animator->setEnabled(false);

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
  RenderSystem rs(*window, *renderer);
  std::string label;
  rs.drawUi = [&label](UiPainter& p, Vec2) { p.text(10, 10, 18, {0.1f, 0.1f, 0.2f, 1}, label); };

  GameObject* floor = shapeObject("Floor", "cube", {0.86f, 0.83f, 0.77f, 1});
  floor->transform()->setPosition({0, -0.05f, 0});
  floor->transform()->localScale = {4, 0.1f, 4};
  GameObject* sun = GameObject::Create("Sun");
  auto* light = sun->AddComponent<Light>();
  light->color = {1.0f, 0.96f, 0.9f, 1};
  light->intensity = 1.05f;
  light->ambient = {0.45f, 0.48f, 0.56f, 1};
  sun->transform()->setRotation(Quat::lookRotation(Vec3{0.35f, -1.0f, 0.6f}.normalized()));
  GameObject* eyeObject = GameObject::Create("Eye");
  auto* camera = eyeObject->AddComponent<Camera>();
  camera->fieldOfView = 40;
  camera->background = {0.62f, 0.78f, 0.92f, 1};

  // Frame the model by its rest height.
  const float height = topOf(model->transform()) + 0.1f;
  const Vec3 target{0, height * 0.5f, 0};
  const float dist = height * 2.1f + 0.4f;

  PixelImage sheet;
  sheet.width = cellW * cols;
  sheet.height = cellH * static_cast<int>(rows.size());
  sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 255);

  for (size_t ri = 0; ri < rows.size(); ++ri) {
    for (auto& [path, rs0] : rest) {
      rs0.t->localPosition = rs0.trs.position;
      rs0.t->localRotation = rs0.trs.rotation;
      rs0.t->localScale = rs0.trs.scale;
    }
    if (!rows[ri].rest) {
      Pose pose;
      rows[ri].clip.sample(rows[ri].time, 1, &pose);
      for (auto& [path, channels] : pose.parts) {
        Rest& r0 = rest[path];
        Trs out = channels.applyTo(r0.trs);
        r0.t->localPosition = out.position;
        r0.t->localRotation = out.rotation;
        r0.t->localScale = out.scale;
      }
    }
    Vec3 headCentre = target;
    if (Transform* head = model->transform()->Find("Head"))
      headCentre = head->TransformPoint({0, 0.1f, 0.05f});
    label = rows[ri].label;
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
      eyeObject->transform()->setPosition(eye);
      eyeObject->transform()->setRotation(Quat::lookRotation(look - eye));
      rs.render(1.0f);
      PixelImage shot = renderer->readPixels();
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
  return logged ? 1 : 0;
}
