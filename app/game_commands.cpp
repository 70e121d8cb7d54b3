/*
 * Console commands that move, aim at and measure objects in the running scene. Each handler checks
 * its words, finds the object, acts, and returns a reply or a failure. aim and screenrect share
 * rendererBox(), which gathers mesh bounds into a world-space Box; aimPoint() takes its centre and
 * screenRect() projects its corners. Numbers in replies are shortened by fmt(), while the trace
 * gets the unrounded values. registerGameCommands() has to run before the console knows the
 * commands.
 */
#include "app/game_commands.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/geometry/model.h"
#include "engine/geometry/primitives.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/render/components.h"
#include "engine/render/model_files.h"
#include "game/player/TouchOrbitCamera.h"

namespace app {

using engine::CommandResult;
using engine::GameObject;
using engine::Vec3;
using Args = engine::Console::Args;

namespace {

// Metres: a camera this close to the point cannot look at it.
constexpr float kAimTolerance = 1e-4f;

// Three significant digits: 12.345 prints as 12.3 and 1234 as 1.23e+03.
std::string fmt(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", static_cast<double>(v));
  return buf;
}
std::string fmt(Vec3 v) { return "(" + fmt(v.x) + ", " + fmt(v.y) + ", " + fmt(v.z) + ")"; }

// Grows to hold the points added. The corners and centre() mean something only once `any` is true.
struct Box {
  Vec3 min, max;
  bool any = false;
  void add(Vec3 p) {
    // The first point sets both corners, so the box does not also stretch to whatever they held
    // before.
    if (!any) {
      min = max = p;
      any = true;
      return;
    }
    min = {std::fmin(min.x, p.x), std::fmin(min.y, p.y), std::fmin(min.z, p.z)};
    max = {std::fmax(max.x, p.x), std::fmax(max.y, p.y), std::fmax(max.z, p.z)};
  }
  Vec3 centre() const { return (min + max) * 0.5f; }
};

// Object-space bounds of a built-in mesh; nothing for a mesh file.
std::optional<engine::Bounds> primitiveBounds(const std::string& mesh) {
  // Built on the first call and kept, so the meshes are not made again for each lookup.
  static const std::map<std::string, engine::Bounds> known = {
      {"cube", engine::primitives::cube().bounds()},
      {"sphere", engine::primitives::sphere(8, 4).bounds()},
      {"capsule", engine::primitives::capsule(8, 2).bounds()},
      {"cylinder", engine::primitives::cylinder(8).bounds()},
      {"cone", engine::primitives::cone(8).bounds()},
      {"plane", engine::primitives::plane(1).bounds()},
  };
  auto it = known.find(mesh);
  if (it == known.end()) return std::nullopt;
  return it->second;
}

// Bounds of what a model-file renderer draws, in its object's space: the
// node's own mesh for "file#Node" (a skin in its bind pose), else every mesh
// of the file where its nodes put it. Nothing when the file does not read
// (its renderer then counts as its object's origin).
std::optional<engine::Bounds> modelBounds(const std::string& mesh) {
  std::optional<engine::Bounds> out;
  std::string why;
  const std::string path = engine::modelFilePath(mesh, &why);
  const auto model = path.empty() ? nullptr : engine::sharedModel(path, &why);
  if (!model) return out;
  Box box;
  auto addMesh = [&](int index, const engine::Mat4& m) {
    // Skips a node without a usable mesh index, which then adds nothing to the box.
    if (index < 0 || static_cast<size_t>(index) >= model->meshes.size()) return;
    for (const engine::ModelPrimitive& p : model->meshes[index].primitives)
      for (Vec3 v : p.mesh.positions) box.add(m.transformPoint(v));
  };
  if (const std::string node = engine::modelNodeName(mesh); !node.empty()) {
    const int n = engine::findModelNode(*model, node);
    // The node's place in the file is left out on purpose: the result is in the object's own
    // space, and rendererBox() applies the object's transform afterwards.
    if (n >= 0) addMesh(model->nodes[n].mesh, engine::Mat4::identity());
  } else {
    const std::vector<engine::Mat4> world = engine::nodeWorldMatrices(*model);
    for (size_t n = 0; n < model->nodes.size() && n < world.size(); ++n)
      addMesh(model->nodes[n].mesh, world[n]);
  }
  if (box.any) out = engine::Bounds{box.min, box.max};
  return out;
}

CommandResult teleport(const Args& a) {
  Vec3 p;
  // The arguments do not include the command's name, so OBJECT X Y Z makes four words.
  if (a.size() != 4 || !engine::parseFloatArg(a[1], &p.x) || !engine::parseFloatArg(a[2], &p.y) ||
      !engine::parseFloatArg(a[3], &p.z))
    return CommandResult::fail("expected OBJECT X Y Z (metres)");
  GameObject* go = GameObject::Find(a[0]);
  if (!go) return CommandResult::fail("no active object '" + a[0] + "'");
  // An enabled agent is handled first and returns, so its transform and body are not set directly.
  // With a disabled agent the object moves like one without.
  if (auto* agent = go->GetComponent<engine::NavMeshAgent>(); agent && agent->enabled()) {
    agent->Warp(p);
    return "warped " + go->path() + " to " + fmt(p);
  }
  go->transform()->setPosition(p);
  // Without this a falling or spinning body would go on with its old motion from the new place.
  if (auto* body = go->GetComponent<engine::Rigidbody>(); body && !body->kinematic()) {
    body->setVelocity(Vec3::zero());
    body->setAngularVelocity(Vec3::zero());
  }
  return "teleported " + go->path() + " to " + fmt(p);
}

// How far the screen centre may pass from the aimed point, metres, before
// the command says it missed.
constexpr float kAimMiss = 0.01f;

CommandResult aimOrbit(game::TouchOrbitCamera& orbit, Vec3 point, const std::string& what) {
  // The orbit camera knows where its angles put it (shoulder, wall probes),
  // so it does the aiming; the command only reports.
  float miss = orbit.aimAt(point);
  std::string out =
      "aimed at " + what + " " + fmt(point) + ": yaw " + fmt(orbit.yaw) + ", pitch " + fmt(orbit.pitch);
  if (miss > kAimMiss)
    out += " (the centre of the screen misses it by " + fmt(miss) + " m: the pitch limit or too close)";
  return out;
}

CommandResult aim(const Args& a) {
  if (a.size() != 1) return CommandResult::fail("expected OBJECT");
  GameObject* go = GameObject::Find(a[0]);
  if (!go) return CommandResult::fail("no active object '" + a[0] + "'");
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return CommandResult::fail("no main camera (an enabled camera tagged MainCamera)");
  Vec3 point = aimPoint(*go);
  auto* orbit = camera->GetComponent<game::TouchOrbitCamera>();
  // An orbit camera that is disabled or has no target is turned with LookAt() below, like a plain
  // camera.
  if (orbit && orbit->enabled() && orbit->target) return aimOrbit(*orbit, point, go->path());
  engine::Transform* cam = camera->transform();
  // With the camera on the point there is no direction to turn to.
  if ((point - cam->position()).magnitude() < kAimTolerance)
    return CommandResult::fail("the camera is at '" + go->path() + "' itself");
  cam->LookAt(point);
  return "aimed at " + go->path() + " " + fmt(point);
}

}  // namespace

namespace {
// The world box of the object's shown renderers (nothing when none is shown).
Box rendererBox(const GameObject& go) {
  Box box;
  for (auto* r : go.GetComponentsInChildren<engine::MeshRenderer>()) {
    if (!r->enabled()) continue;
    engine::Transform* t = r->transform();
    std::optional<engine::Bounds> local =
        engine::isModelFileName(r->mesh) ? modelBounds(r->mesh) : primitiveBounds(r->mesh);
    // Neither a built-in mesh nor a readable model: the object's position stands in for its
    // bounds, so it still counts as shown.
    if (!local) {
      box.add(t->position());
      continue;
    }
    // The three low bits of c pick min or max on x, y and z: c = 5 (binary 101) is max.x, min.y,
    // max.z. All eight corners are needed, because after a rotation any of them can be the
    // outermost.
    for (int c = 0; c < 8; ++c)
      box.add(t->TransformPoint({c & 1 ? local->max.x : local->min.x, c & 2 ? local->max.y : local->min.y,
                                 c & 4 ? local->max.z : local->min.z}));
  }
  return box;
}

CommandResult screenRect(const Args& a) {
  if (a.size() != 1) return CommandResult::fail("expected OBJECT");
  GameObject* go = GameObject::Find(a[0]);
  if (!go) return CommandResult::fail("no active object '" + a[0] + "'");
  engine::Camera* camera = engine::Camera::main();
  if (!camera) return CommandResult::fail("no main camera (an enabled camera tagged MainCamera)");
  const Box world = rendererBox(*go);
  if (!world.any) return CommandResult::fail("'" + go->path() + "' shows no renderer");
  const engine::Vec2 screen = engine::InputSystem::instance().screenSize();
  // Starts inside out, so the first corner replaces all four limits.
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  for (int c = 0; c < 8; ++c) {
    const Vec3 p =
        camera->WorldToScreenPoint({c & 1 ? world.max.x : world.min.x, c & 2 ? world.max.y : world.min.y,
                                    c & 4 ? world.max.z : world.min.z},
                                   screen);
    // A corner level with or behind the camera has no usable screen position, so one such corner
    // fails the whole command.
    if (p.z <= 0) return CommandResult::fail("'" + go->path() + "' is not all in front of the camera");
    x0 = std::fmin(x0, p.x), y0 = std::fmin(y0, p.y), x1 = std::fmax(x1, p.x), y1 = std::fmax(y1, p.y);
  }
  // The size is the difference of the limits: corners from x 100 to 180 give x = 100 and w = 80.
  // It encloses the projected box, so it can be larger than the visible shape.
  engine::Trace::record("screen_rect", {{"path", go->path()},
                                        {"x", double{x0}},
                                        {"y", double{y0}},
                                        {"w", double{x1 - x0}},
                                        {"h", double{y1 - y0}}});
  return go->path() + " at (" + fmt(x0) + ", " + fmt(y0) + ") size " + fmt(x1 - x0) + " x " + fmt(y1 - y0);
}
}  // namespace

// Colliders are looked at only when no enabled renderer was found, so an invisible trigger around
// a visible object does not shift the aim. With neither, the object's position is used.
Vec3 aimPoint(const GameObject& go) {
  Box box = rendererBox(go);
  if (box.any) return box.centre();
  for (auto* c : go.GetComponentsInChildren<engine::Collider>()) {
    if (!c->enabled()) continue;
    engine::Collider::Bounds b = c->bounds();
    // Two opposite corners are enough, since Box keeps the smallest and largest value on each
    // axis.
    box.add(b.min);
    box.add(b.max);
  }
  return box.any ? box.centre() : go.transform()->position();
}

void registerGameCommands() {
  engine::Console& c = engine::console();
  c.registerCommand("teleport", "teleport OBJECT X Y Z", teleport);
  c.registerCommand("aim", "aim OBJECT", aim);
  c.registerCommand("screenrect", "screenrect OBJECT", screenRect);
}

}  // namespace app
