// Skinned draws: the joint matrices each one loads into the program it is
// drawn with (the lit, depth and outline programs draw plain meshes too).

#include "engine/render/renderer_impl.h"

namespace engine {

static_assert(sizeof(Mat4) == 16 * sizeof(float), "joint matrices go to GL as one float array");

void Renderer::Impl::setSkin(GLint skinnedAt, GLint jointsAt, const DrawItem& d) const {
  const bool skinned = d.palette >= 0 && d.jointCount > 0;
  glUniform1i(skinnedAt, skinned ? 1 : 0);
  if (skinned) glUniformMatrix4fv(jointsAt, d.jointCount, GL_FALSE, joints[static_cast<size_t>(d.palette)].m);
}

}  // namespace engine
