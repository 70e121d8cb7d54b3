/*
 * Works out what drawing needs from component data, without drawing anything itself. Model names
 * are split at '#' into a file and a node, and the file part is held to the assets folder. Camera
 * lookups walk the world's objects on every call and return plain pointers that the objects'
 * components still own. The ray, screen point and projection share one field-of-view guard, so
 * picking and drawing agree on the angle. Trails keep two parallel lists, points and times, that
 * must change together.
 */
#include "engine/render/components.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"

namespace engine {
namespace {

// Screens of zero size (a minimised window, a headless query) act as 1x1.
Vec2 safeScreen(Vec2 s) { return {s.x >= 1 ? s.x : 1.0f, s.y >= 1 ? s.y : 1.0f}; }

// Keeps tan(fov / 2) finite and above zero, since the code below multiplies and divides by it; NaN
// and infinity become 60.
float safeFov(float degrees) { return std::isfinite(degrees) ? mathf::clamp(degrees, 1, 179) : 60.0f; }

Vec3 camPosition(const Camera& c) { return c.transform() ? c.transform()->position() : Vec3{}; }
Quat camRotation(const Camera& c) { return c.transform() ? c.transform()->rotation() : Quat::identity(); }

}  // namespace

std::string modelNodeName(const std::string& mesh) {
  const size_t hash = mesh.find('#');
  return hash == std::string::npos ? "" : mesh.substr(hash + 1);
}

bool isModelFileName(const std::string& mesh) {
  // The node part is cut off first, or "x.glb#Arm" would have the extension ".glb#Arm". With no
  // '#', find gives npos and substr keeps the whole name.
  std::string ext = std::filesystem::path(mesh.substr(0, mesh.find('#'))).extension().string();
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".glb" || ext == ".gltf";
}

std::string modelFilePath(const std::string& mesh, std::string* why) {
  namespace fs = std::filesystem;
  const fs::path rel = fs::path(mesh.substr(0, mesh.find('#'))).lexically_normal();
  // Normalising first lets "models/../x.glb" pass as "x.glb", while "a/../../x.glb" becomes
  // "../x.glb" and is refused. The empty test must come before begin() is read.
  if (rel.is_absolute() || rel.has_root_name() || rel.empty() || *rel.begin() == "..") {
    if (why) *why = "'" + mesh + "' is not a path inside the assets folder";
    return "";
  }
  return (fs::path(data::assetRoot()) / rel).string();
}

Camera* Camera::main() {
  for (const auto& go : World::get().objects()) {
    if (go->isTemplate() || !go->activeInHierarchy() || !go->CompareTag("MainCamera")) continue;
    // Asked several times a frame: walk the components, no list made.
    for (const auto& component : go->components())
      if (auto* c = dynamic_cast<Camera*>(component.get()); c && c->enabled()) return c;
  }
  return nullptr;
}

std::vector<Camera*> Camera::allDrawing() {
  std::vector<Camera*> out;
  for (const auto& go : World::get().objects()) {
    if (go->isTemplate() || !go->activeInHierarchy()) continue;
    for (Camera* c : go->GetComponents<Camera>())
      if (c->enabled()) out.push_back(c);
  }
  // Stable, so cameras of equal depth keep scene order: depths 0, -1, 0 draw as second, first,
  // third.
  std::stable_sort(out.begin(), out.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  return out;
}

Vec3 Camera::ScreenPointToRayDirection(Vec2 pixel, Vec2 screenSize) const {
  const Vec2 s = safeScreen(screenSize);
  const float tanHalf = std::tan(safeFov(fieldOfView) * kDeg2Rad * 0.5f);
  const float ndcX = 2.0f * pixel.x / s.x - 1.0f;
  const float ndcY = 1.0f - 2.0f * pixel.y / s.y;  // pixels grow downward, Y grows up
  // Camera space looks along +Z. At 60 degrees on 1920x1080, pixel (1920, 540) has ndc (1, 0) and
  // gives about (1.026, 0, 1) before rotation.
  Vec3 local{ndcX * tanHalf * (s.x / s.y), ndcY * tanHalf, 1.0f};
  return (camRotation(*this) * local).normalized();
}

Vec3 Camera::WorldToScreenPoint(Vec3 world, Vec2 screenSize) const {
  const Vec2 s = safeScreen(screenSize);
  const Vec3 local = camRotation(*this).inverse() * (world - camPosition(*this));
  const float tanHalf = std::tan(safeFov(fieldOfView) * kDeg2Rad * 0.5f);
  // Points on the camera plane would divide by zero: keep them far off screen.
  const float z = std::fabs(local.z) < 1e-6f ? std::copysign(1e-6f, local.z) : local.z;
  const float ndcX = local.x / (z * tanHalf * (s.x / s.y));
  const float ndcY = local.y / (z * tanHalf);
  // Returns the true depth, not the nudged z; behind the camera x and y come out mirrored, so
  // check the sign of z first.
  return {(ndcX + 1.0f) * 0.5f * s.x, (1.0f - ndcY) * 0.5f * s.y, local.z};
}

Mat4 Camera::projection(float aspect) const {
  const float a = std::isfinite(aspect) && aspect > 1e-3f ? aspect : 1.0f;
  const float n = std::isfinite(nearClip) && nearClip > 1e-4f ? nearClip : 0.05f;
  // Far must stay beyond near or the depth range collapses: near 0.05 with far 0.05 gives far 50.
  const float f = std::isfinite(farClip) && farClip > n * 1.001f ? farClip : n * 1000.0f;
  return Mat4::perspective(safeFov(fieldOfView), a, n, f);
}

void MeshRenderer::setMaterial(MaterialRef m) {
  if (materials.empty())
    materials.push_back(std::move(m));
  else
    materials.front() = std::move(m);
}

}  // namespace engine

namespace engine {

void TrailRenderer::sample(Vec3 position, float now) {
  if (emitting) {
    if (points_.empty() || distance(points_.front(), position) >= minVertexDistance) {
      points_.insert(points_.begin(), position);
      times_.insert(times_.begin(), now);
    } else {
      points_.front() = position;
      times_.front() = now;
    }
  }
  // The newest stays while emitting: the streak starts at the object.
  size_t keep = points_.size();
  while (keep > 0 && now - times_[keep - 1] > time && !(emitting && keep == 1)) --keep;
  // Times run newest first, so expired points sit at the end. With time 0.35 and now 2.0, a point
  // from 1.6 goes and one from 1.8 stays.
  points_.resize(keep);
  times_.resize(keep);
}

void TrailRenderer::Clear() {
  points_.clear();
  times_.clear();
}

}  // namespace engine
