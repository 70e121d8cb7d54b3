// The multisampled target of the scene's views.

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/render/gl_program.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_impl.h"

namespace engine {

// Only records the wish: no GL object changes until ensureMsaaTarget runs. A refused count leaves
// the earlier wish standing.
void Renderer::setMultisampling(int samples) {
  if (samples != 0 && samples != 2 && samples != 4) {
    Log::warning("renderer: multisampling takes 0, 2 or 4 samples, not " + std::to_string(samples) +
                 "; keeping " + std::to_string(impl_->msaaWanted));
    return;
  }
  impl_->msaaWanted = samples;
}

// Reports the samples of the target that exists, not msaaWanted, so a new setting shows up here
// only after ensureMsaaTarget has rebuilt the target.
int Renderer::multisampling() const { return impl_->msaa.samples; }

void Renderer::Impl::releaseMsaaTarget() {
  if (msaa.fbo) glDeleteFramebuffers(1, &msaa.fbo);
  GLuint rbs[] = {msaa.colour, msaa.depthStencil};
  if (msaa.colour || msaa.depthStencil) glDeleteRenderbuffers(2, rbs);
  // Zeroed names and size make a second call do nothing, and make sceneFramebuffer() return 0, the
  // window.
  msaa = {};
}

void Renderer::Impl::ensureMsaaTarget() {
  int samples = msaaWanted;
  if (samples > 0) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    if (samples > most) {
      Log::warning("renderer: " + std::to_string(samples) + " samples asked for, the GL offers " +
                   std::to_string(most) + "; using that");
      // Rounds down to a count setMultisampling accepts: a limit of 3 gives 2, a limit of 1 gives
      // 0. Storing it in msaaWanted keeps the warning from repeating on every call.
      samples = most < 2 ? 0 : most < 4 ? 2 : 4;
      msaaWanted = samples;
    }
  }
  // Size is compared only when there is a target; a released one has size 0 and would never match.
  if (samples == msaa.samples && (samples == 0 || (msaa.width == fbWidth && msaa.height == fbHeight))) return;
  releaseMsaaTarget();
  if (samples == 0) return;
  // The resolve copies between buffers of one format: the window's.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  GLint alphaBits = 0;
  // GL_BACK names an attachment of the default framebuffer only, so framebuffer 0 has to be bound
  // for this query.
  glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE,
                                        &alphaBits);
  const GLenum colourFormat = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
  glGenFramebuffers(1, &msaa.fbo);
  GLuint rbs[2];
  glGenRenderbuffers(2, rbs);
  msaa.colour = rbs[0];
  msaa.depthStencil = rbs[1];
  glBindRenderbuffer(GL_RENDERBUFFER, msaa.colour);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colourFormat, fbWidth, fbHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, msaa.depthStencil);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, fbWidth, fbHeight);
  glBindRenderbuffer(GL_RENDERBUFFER, 0);
  glBindFramebuffer(GL_FRAMEBUFFER, msaa.fbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa.colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, msaa.depthStencil);
  const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::checkErrors("multisampled target");
  if (!ok) {
    Log::warning("renderer: the multisampled target is incomplete; drawing without anti-aliasing");
    releaseMsaaTarget();
    msaaWanted = 0;
    return;
  }
  // Recorded only once the target is complete, as these fields decide whether the next call may
  // keep it.
  msaa.samples = samples;
  msaa.width = fbWidth;
  msaa.height = fbHeight;
}

void Renderer::Impl::resolveMsaa() {
  if (!msaa.fbo) return;
  // Scissoring clips blits too, so a rectangle left over from a view would cut the copy short.
  glDisable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // A multisampled source needs identical source and destination rectangles. Depth and stencil are
  // not copied.
  glBlitFramebuffer(0, 0, fbWidth, fbHeight, 0, 0, fbWidth, fbHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::checkErrors("multisample resolve");
}

}  // namespace engine
