// The lines and particles passes of Renderer::endFrame: geometry made on the
// CPU each frame and streamed in one call a pass.

#include <algorithm>
#include <vector>

#include "engine/render/gl_program.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/ribbon.h"

namespace engine {
namespace {

void setMat4(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m); }

}  // namespace

void Renderer::Impl::linePass() {
  if (polylines.empty()) return;
  const Mat4 vp = proj * view;
  // The absolute value keeps widths positive under a flipped projection, and kEpsilon keeps the
  // division below finite.
  const float proj11 = std::max(std::fabs(proj.at(1, 1)), kEpsilon);
  std::vector<float> verts;
  for (const PolylineItem& pl : polylines) {
    std::vector<float> halves(pl.points.size(), pl.width * 0.5f);
    if (pl.unit == LineWidthUnit::Pixels) {
      // Metres per pixel at each point: 2 w / (proj[1][1] * height), with
      // w the clip-space w (view depth for perspective, 1 for orthographic).
      for (size_t i = 0; i < pl.points.size(); ++i) {
        const Vec3 p = pl.points[i];
        float w = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
        // With a width of 4 pixels, w = 10, proj11 = 2 and a height of 1000, a pixel spans 0.01 m
        // and the half width is 0.02 m. The floor on w keeps points at or behind the camera from
        // getting a zero or negative width.
        halves[i] = 0.5f * pl.width * 2.0f * std::max(w, 0.01f) / (proj11 * fbHeight);
      }
    }
    std::vector<Vec3> strip = buildRibbon(pl.points, halves, cameraPos);
    const Color c = pl.colour;
    auto push = [&](Vec3 p) { verts.insert(verts.end(), {p.x, p.y, p.z, c.r, c.g, c.b, c.a}); };
    // Each step of two vertices turns one segment into two triangles: 3 points give 6 strip
    // vertices and 12 pushed ones. Writing i + 3 on the left avoids unsigned wraparound when the
    // strip is empty.
    for (size_t i = 0; i + 3 < strip.size(); i += 2) {
      push(strip[i]);
      push(strip[i + 1]);
      push(strip[i + 2]);
      push(strip[i + 1]);
      push(strip[i + 3]);
      push(strip[i + 2]);
    }
  }
  // Checked after the geometry is made, so polylines that all collapse to nothing do not trigger a
  // shader build.
  if (verts.empty() || !ensureLineProgram()) return;
  glUseProgram(line.id);
  setMat4(line.viewProj, vp);
  glBindVertexArray(streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
               GL_STREAM_DRAW);
  const GLsizei stride = 7 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  // particlePass shares this vertex array and enables attribute 2 with its own stride; left on, it
  // would read this buffer by the wrong layout.
  glDisableVertexAttribArray(2);
  glEnable(GL_DEPTH_TEST);
  // Lines are hidden by the scene but write no depth, so they do not block what is blended after
  // them.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses GL_ONE for the source so that an opaque target stays opaque: 0.5 over 1 gives 0.5 +
  // 0.5 = 1, where GL_SRC_ALPHA would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 7));
  ++drawCalls;
  triangles += static_cast<int64_t>(verts.size() / 21);
  // Later passes need depth writes, and the mask would also stop glClear from clearing depth.
  glDepthMask(GL_TRUE);
  gl::checkErrors("line pass");
}

void Renderer::Impl::particlePass() {
  if (particles.empty() || !ensureParticleProgram()) return;
  for (Particle& p : particles) p.depth = view.transformPoint(p.position).z;
  // Without depth writes the draw order decides the blend, so larger view z goes first. The stable
  // sort keeps equal depths in queue order, so they do not swap between frames.
  std::stable_sort(particles.begin(), particles.end(),
                   [](const Particle& a, const Particle& b) { return a.depth > b.depth; });
  // The camera's right and up are the first two rows of the view matrix.
  const Vec3 right{view.at(0, 0), view.at(0, 1), view.at(0, 2)};
  const Vec3 up{view.at(1, 0), view.at(1, 1), view.at(1, 2)};
  std::vector<float> verts;
  verts.reserve(particles.size() * 6 * 9);
  for (const Particle& p : particles) {
    const float h = p.size * 0.5f;
    const Color c = p.colour;
    // cx and cy are -1 or 1 and serve twice: scaled by h they place the corner, and unscaled they
    // tell the fragment shader how far it is from the centre.
    auto push = [&](float cx, float cy) {
      Vec3 v = p.position + right * (cx * h) + up * (cy * h);
      verts.insert(verts.end(), {v.x, v.y, v.z, cx, cy, c.r, c.g, c.b, c.a});
    };
    push(-1, -1);
    push(1, -1);
    push(1, 1);
    push(-1, -1);
    push(1, 1);
    push(-1, 1);
  }
  glUseProgram(particle.id);
  setMat4(particle.viewProj, proj * view);
  glBindVertexArray(streamVao);
  glBindBuffer(GL_ARRAY_BUFFER, streamVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(float)), verts.data(),
               GL_STREAM_DRAW);
  // Nine floats a vertex: position at 0, corner at 3, colour at 5. The reserve, the vertex count
  // and the triangle count (27 floats each) all depend on this.
  const GLsizei stride = 9 * sizeof(float);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(5 * sizeof(float)));
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(verts.size() / 9));
  ++drawCalls;
  triangles += static_cast<int64_t>(verts.size() / 27);
  glDepthMask(GL_TRUE);
  gl::checkErrors("particle pass");
}

}  // namespace engine
