// Registration of the drawing components and the material codec. Data
// only: headless runs load and keep them.

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/data/codecs.h"
#include "engine/geometry/model.h"
#include "engine/render/components.h"
#include "engine/render/materials.h"
#include "engine/render/model_files.h"
#include "engine/render/model_instance.h"

namespace engine {
namespace {

using json = nlohmann::json;

// A value that is not a string leaves `out` as it was; a name that does not resolve leaves it
// null. Both report at `ptr` and return false.
bool readSlot(const json& j, MaterialRef& out, data::LoadContext& ctx, const std::string& ptr) {
  if (!j.is_string()) {
    ctx.error(ptr, "expected a material name or a colour \"#RRGGBB\", found " + data::describe(j));
    return false;
  }
  std::string why;
  out = resolveMaterial(j.get<std::string>(), &why);
  if (!out) ctx.error(ptr, why);
  return out != nullptr;
}

// "materials": ["wood", "#FF8800"]; a single string is one slot.
bool readSlots(const json& j, std::vector<MaterialRef>& out, data::LoadContext& ctx, const std::string& ptr) {
  // Slots are collected aside and moved into `out` only when all of them have resolved, so one bad
  // entry leaves the earlier list whole.
  std::vector<MaterialRef> slots;
  if (j.is_string()) {
    slots.emplace_back();
    if (!readSlot(j, slots.back(), ctx, ptr)) return false;
  } else if (j.is_array()) {
    // The index is added to the pointer so the error names the entry: a bad second name under
    // "/materials" is reported at "/materials/1". Reading stops at the first bad entry. An empty
    // array is accepted and gives no slots, which a built-in mesh draws with the default look.
    for (size_t i = 0; i < j.size(); ++i) {
      slots.emplace_back();
      if (!readSlot(j[i], slots.back(), ctx, ptr + "/" + std::to_string(i))) return false;
    }
  } else {
    ctx.error(ptr, "expected an array of material names or colours, found " + data::describe(j));
    return false;
  }
  out = std::move(slots);
  return true;
}

// "clearFlags": "SolidColor" | "Depth" | "Nothing".
bool readClearFlags(const json& j, CameraClearFlags& out, data::LoadContext& ctx, const std::string& ptr) {
  // Names are compared exactly, case included: "depth" is refused.
  static constexpr std::pair<const char*, CameraClearFlags> kNames[] = {
      {"SolidColor", CameraClearFlags::SolidColor},
      {"Depth", CameraClearFlags::Depth},
      {"Nothing", CameraClearFlags::Nothing}};
  if (j.is_string())
    for (const auto& [name, value] : kNames)
      if (j.get<std::string>() == name) {
        out = value;
        return true;
      }
  // Reached by a value that is not a string as well as by a string that matches no name.
  ctx.error(ptr, "expected a clear flag (SolidColor, Depth, Nothing), found " + data::describe(j));
  return false;
}

// A built-in mesh, or a model file that reads: anything else would draw nothing.
std::string checkMeshName(const std::string& mesh, std::string*) {
  // The file part is settled first, then the node part: "models/x.glb" needs only to read, while
  // "models/x.glb#Arm" also needs a node Arm that carries a mesh.
  if (isModelFileName(mesh)) {
    std::string why;
    const std::string path = modelFilePath(mesh, &why);
    if (path.empty()) return why;
    const std::string node = modelNodeName(mesh);
    // What reading said is remembered per file, so many renderers naming one unchanged file cost a
    // single read here.
    if (node.empty()) return modelReadFault(path);
    // A node's mesh is what ModelInstance objects draw: that tree stays read.
    const auto model = sharedModelTree(path, &why);
    if (!model) return why;
    // The search starts from the default scene's roots, so a node that the file holds but that
    // scene does not reach counts as absent.
    const int n = findModelNode(*model, node);
    if (n < 0) return path + ": no node '" + node + "' under the default scene";
    if (model->nodes[n].mesh < 0) return path + ": the node '" + node + "' has no mesh";
    return "";
  }
  // This list and the message below repeat the same names and must change together.
  for (const char* name : {"cube", "sphere", "capsule", "cylinder", "plane", "cone", "quad"})
    if (mesh == name) return "";
  return "no mesh '" + mesh +
         "': expected cube, sphere, capsule, cylinder, plane, cone, quad or a .glb/.gltf file under the "
         "assets";
}

}  // namespace

// Ties each component's serialized field names to its members. A checkedBy belongs to the field
// written just before it, so the order within a chain matters. The names are what scene data uses:
// renaming one here breaks the data that holds it.
void registerRenderComponents() {
  TypeRegistry& r = registry();
  r.add<Camera>("Camera")
      .field("fieldOfView", &Camera::fieldOfView)
      .field("nearClip", &Camera::nearClip)
      .field("farClip", &Camera::farClip)
      .field("background", &Camera::background)
      .field("depth", &Camera::depth)
      .field("clearFlags", &Camera::clearFlags);
  r.add<MeshRenderer>("MeshRenderer")
      .field("mesh", &MeshRenderer::mesh)
      .checkedBy<std::string>(checkMeshName)
      .field("materials", &MeshRenderer::materials)
      .field("castShadows", &MeshRenderer::castShadows)
      .field("receiveShadows", &MeshRenderer::receiveShadows);
  r.add<ModelInstance>("ModelInstance")
      .field("model", &ModelInstance::model)
      .checkedBy<std::string>(checkModelInstanceFile)
      .field("adoptChildren", &ModelInstance::adoptChildren)
      .preparedAfterSceneLoad([](ModelInstance& m) { m.build(); });
  r.add<Outline>("Outline")
      .field("outlineColor", &Outline::outlineColor)
      .field("outlineWidth", &Outline::outlineWidth);
  r.add<Light>("Light")
      .field("color", &Light::color)
      .field("intensity", &Light::intensity)
      .field("ambient", &Light::ambient)
      .field("shadows", &Light::shadows);
  r.add<LineRenderer>("LineRenderer")
      .field("positions", &LineRenderer::positions)
      .field("width", &LineRenderer::width)
      .field("color", &LineRenderer::color);
  r.add<TrailRenderer>("TrailRenderer")
      .field("time", &TrailRenderer::time)
      .checkedBy<float>([](const float& v, std::string*) -> std::string {
        // Written as v > 0 so that NaN is refused together with zero and negative times.
        return v > 0 ? "" : "must be more than 0 seconds";
      })
      .field("width", &TrailRenderer::width)
      .field("color", &TrailRenderer::color)
      .field("minVertexDistance", &TrailRenderer::minVertexDistance)
      .field("emitting", &TrailRenderer::emitting);
  // The list codec calls readSlot for each entry, so a lone material and one inside an array
  // follow the same rules.
  data::registerCodec<std::vector<MaterialRef>>(readSlots);
  data::registerCodec<MaterialRef>(readSlot);
  data::registerCodec<CameraClearFlags>(readClearFlags);
}

}  // namespace engine
