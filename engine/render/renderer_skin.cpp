// Skinned meshes: their programs, built with the renderer's first ones, and
// the joint matrices each draw loads.

#include <algorithm>

#include "engine/core/log.h"
#include "engine/render/gl_program.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/shaders.h"
#include "engine/render/shaders_skin.h"

namespace engine {

// The state of litSkinned stands for all three programs: its id means all were built, its failed
// flag stops further attempts.
bool Renderer::Impl::ensureSkinnedPrograms() {
  if (litSkinned.id) return true;
  if (litSkinned.failed) return false;
  std::string error;
  const GLuint litId = gl::buildProgram(shaders::kLitSkinnedVs, shaders::kLitFs, "skinned lit", &error);
  const GLuint depthId =
      litId ? gl::buildProgram(shaders::kDepthSkinnedVs, shaders::kDepthFs, "skinned depth", &error) : 0;
  const GLuint outlineId =
      depthId ? gl::buildProgram(shaders::kOutlineSkinnedVs, shaders::kFlatFs, "skinned outline", &error) : 0;
  // Each build runs only if the one before it succeeded, so a zero outlineId covers a failure at
  // any step, and whatever was built earlier is deleted here.
  if (!outlineId) {
    for (GLuint id : {litId, depthId})
      if (id) glDeleteProgram(id);
    litSkinned.failed = true;
    Log::error("renderer: " + error + "; skinned meshes are drawn in their bind pose");
    return false;
  }
  litSkinned = litProgram(litId);
  depthSkinned = simple(depthId);
  outlineSkinned = simple(outlineId);
  return true;
}

static_assert(sizeof(Mat4) == 16 * sizeof(float), "joint matrices go to GL as one float array");

// Uploads jointCount consecutive matrices: palette 20 with 15 joints sends joints[20] to
// joints[34]. The default palette of -1 is no valid index, so only skinned draws may come here.
void Renderer::Impl::setPalette(GLint location, const DrawItem& d) const {
  glUniformMatrix4fv(location, d.jointCount, GL_FALSE, joints[static_cast<size_t>(d.palette)].m);
}

}  // namespace engine
