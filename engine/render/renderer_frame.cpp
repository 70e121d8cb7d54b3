// The passes of Renderer::endFrame.

#include <algorithm>
#include <cmath>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/core/log.h"
#include "engine/render/culling.h"
#include "engine/render/gl_program.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_impl.h"
#include "engine/render/shadow_fit.h"

namespace engine {
namespace {

void setMat4(GLint loc, const Mat4& m) { glUniformMatrix4fv(loc, 1, GL_FALSE, m.m); }

void setColor(GLint loc, Color c) { glUniform4f(loc, c.r, c.g, c.b, c.a); }

void worldCorners(const Bounds& b, const Mat4& model, std::vector<Vec3>* out) {
  for (int i = 0; i < 8; ++i) {
    Vec3 p{(i & 1) ? b.max.x : b.min.x, (i & 2) ? b.max.y : b.min.y, (i & 4) ? b.max.z : b.min.z};
    out->push_back(model.transformPoint(p));
  }
}

// Triangles a frame sends before it flushes. A software GL bins every
// triangle it is sent until a flush, a target change or the swap, and only
// then rasterises them: the house's passes held tens of MiB of bins at once.
// Flushing as they go bounds them, and the same memory serves the next part
// (measured: no slower, the raster of one part overlapping the binning of the next).
constexpr int64_t kFlushTriangles = 16000;

// How far the outline is pulled toward the eye, in band widths on screen.
constexpr float kOutlinePullBands = 4.0f;

bool isBlended(const DrawItem& d) { return d.material.color.a < 0.999f; }

// Opaque draws of one mesh that differ at most in colour are drawn in one
// instanced call (the colour goes with each instance).
bool sameLook(const DrawItem& a, const DrawItem& b) {
  const Material& x = a.material;
  const Material& y = b.material;
  return a.mesh == b.mesh && a.flags.receiveShadow == b.flags.receiveShadow &&
         x.mainTexture.value == y.mainTexture.value && x.textureScale == y.textureScale &&
         x.textureOffset == y.textureOffset && x.specular == y.specular && x.shininess == y.shininess &&
         x.unlit == y.unlit && x.emissive == y.emissive && x.doubleSided == y.doubleSided;
}

// Groups of draws for instancing: indexes into `draws`, in first-seen order.
template <class Same>
std::vector<std::vector<size_t>> groupDraws(const std::vector<DrawItem>& draws,
                                            const std::vector<bool>& eligible, Same same) {
  std::vector<std::vector<size_t>> groups;
  std::vector<bool> taken(draws.size(), false);
  for (size_t i = 0; i < draws.size(); ++i) {
    if (!eligible[i] || taken[i]) continue;
    groups.push_back({i});
    for (size_t j = i + 1; j < draws.size(); ++j)
      if (eligible[j] && !taken[j] && same(draws[i], draws[j])) {
        groups.back().push_back(j);
        taken[j] = true;
      }
  }
  return groups;
}

}  // namespace

void Renderer::Impl::shadowPass(Mat4* lightViewProj, float* texelWorld) {
  std::vector<Vec3> region;
  bool stable = true;
  if (shadowBoundsSet) {
    // A small level: the part of it the camera sees, no further than the
    // visible receivers reach, so the map's texels go where they are looked at.
    const auto fc = frustumCorners(view, proj, 0);
    Vec3 lo = shadowCenter - shadowHalfExtents, hi = shadowCenter + shadowHalfExtents;
    Vec3 flo = fc[0], fhi = fc[0], vlo{1e30f, 1e30f, 1e30f}, vhi{-1e30f, -1e30f, -1e30f};
    for (Vec3 p : fc) flo = vmin(flo, p), fhi = vmax(fhi, p);
    for (const DrawItem& d : draws)
      if (d.visible && d.flags.receiveShadow) vlo = vmin(vlo, d.worldMin), vhi = vmax(vhi, d.worldMax);
    const Vec3 clo = vmax(vmax(lo, flo), vlo), chi = vmin(vmin(hi, fhi), vhi);
    if (clo.x <= chi.x && clo.y <= chi.y && clo.z <= chi.z) lo = clo, hi = chi;
    worldCorners({lo, hi}, Mat4::identity(), &region);
    stable = false;
  } else {
    auto c = frustumCorners(view, proj, shadows.distance);
    region.assign(c.begin(), c.end());
  }
  // Only casters that reach the box across the light are drawn; those
  // between it and the sun push its near plane back.
  const ShadowFit box = fitShadow(lightDir, region, {}, shadowSize, stable);
  std::vector<bool> casts(draws.size());
  std::vector<Vec3> casters;
  for (size_t i = 0; i < draws.size(); ++i) {
    const DrawItem& d = draws[i];
    casts[i] = d.flags.castShadow && castsIntoShadow(box, d.worldMin, d.worldMax);
    if (casts[i]) worldCorners({d.worldMin, d.worldMax}, Mat4::identity(), &casters);
  }
  ShadowFit fit = fitShadow(lightDir, region, casters, shadowSize, stable);
  *lightViewProj = fit.viewProj();
  *texelWorld = fit.texelSize;

  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
  glViewport(0, 0, shadowSize, shadowSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Both faces cast, so planes and open meshes shadow too; the slope bias
  // keeps lit faces from shadowing themselves.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 3.0f);
  glUseProgram(depth.id);
  setMat4(depth.viewProj, *lightViewProj);
  // Skinned casters one by one, each with its joints, after the batches.
  std::vector<bool> batched(casts);
  for (size_t i = 0; i < draws.size(); ++i) batched[i] = casts[i] && draws[i].palette < 0;
  for (const auto& group :
       groupDraws(draws, batched, [](const DrawItem&a, const DrawItem&b) { return a.mesh == b.mesh; })) {
    std::vector<const DrawItem*> items;
    for (size_t i : group) items.push_back(&draws[i]);
    drawInstanced(items.front()->mesh, items);
  }
  bool skinnedBound = false;
  for (size_t i = 0; i < draws.size(); ++i) {
    if (!casts[i] || draws[i].palette < 0) continue;
    if (!skinnedBound) {
      glUseProgram(depthSkinned.id);
      setMat4(depthSkinned.viewProj, *lightViewProj);
      skinnedBound = true;
    }
    setPalette(depthSkinned.joints, draws[i]);
    drawInstanced(draws[i].mesh, {&draws[i]});
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer());
  gl::checkErrors("shadow pass");
}

void Renderer::Impl::drawInstanced(GpuMesh* mesh, const std::vector<const DrawItem*>& items) {
  // Per instance: the model matrix (16), its normal matrix (9), the colour (4).
  constexpr int kFloats = 29;
  std::vector<float> data;
  data.reserve(items.size() * kFloats);
  for (const DrawItem* d : items) {
    data.insert(data.end(), d->model.m, d->model.m + 16);
    const Mat4 inv = d->model.inverse();
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) data.push_back(inv.at(c, r));
    const Color k = d->material.color;
    data.insert(data.end(), {k.r, k.g, k.b, k.a});
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(float)), data.data(),
               GL_STREAM_DRAW);
  glBindVertexArray(mesh->vao);
  // Matrix attributes are one column a location (the matrices are column-major).
  struct Column {
    GLuint location;
    GLint size;
    int offset;  // floats
  };
  static constexpr Column kColumns[] = {{3, 4, 0},  {4, 4, 4},  {5, 4, 8},  {6, 4, 12},
                                        {7, 3, 16}, {8, 3, 19}, {9, 3, 22}, {10, 4, 25}};
  for (const Column& c : kColumns) {
    glEnableVertexAttribArray(c.location);
    glVertexAttribPointer(c.location, c.size, GL_FLOAT, GL_FALSE, kFloats * sizeof(float),
                          reinterpret_cast<void*>(static_cast<uintptr_t>(c.offset * sizeof(float))));
    glVertexAttribDivisor(c.location, 1);
  }
  glDrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                          static_cast<GLsizei>(items.size()));
  triangles += static_cast<int64_t>(mesh->indexCount / 3) * static_cast<int64_t>(items.size());
  if (triangles - flushedAt >= kFlushTriangles) {
    glFlush();
    flushedAt = triangles;
  }
  for (const Column& c : kColumns) {
    glVertexAttribDivisor(c.location, 0);
    glDisableVertexAttribArray(c.location);
  }
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  ++drawCalls;
}

void Renderer::Impl::drawMesh(const DrawItem& d, bool uniformsOnly) {
  const Material& m = d.material;
  // A skinned draw takes its own program for itself and gives back the lit one.
  const bool skinned = d.palette >= 0 && !uniformsOnly;
  const LitProgram& lit = skinned ? litSkinned : this->lit;
  if (skinned) {
    glUseProgram(lit.id);
    setPalette(lit.joints, d);
  }
  glUniform4f(lit.uvScaleOffset, m.textureScale.x, m.textureScale.y, m.textureOffset.x, m.textureOffset.y);
  glUniform1f(lit.specular, mathf::clamp01(m.specular));
  glUniform1f(lit.shininess, mathf::clamp(m.shininess, 1.0f, 256.0f));
  glUniform1i(lit.unlit, m.unlit ? 1 : 0);
  glUniform1i(lit.receiveShadow, d.flags.receiveShadow ? 1 : 0);
  glUniform3f(lit.emissive, m.emissive.x, m.emissive.y, m.emissive.z);
  if (m.doubleSided)
    glDisable(GL_CULL_FACE);
  else
    glEnable(GL_CULL_FACE);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, glTexture(m.mainTexture));
  if (d.flags.outline) {
    glStencilMask(0xFF);
  } else {
    glStencilMask(0x00);
  }
  if (uniformsOnly) return;
  // A single draw is an instanced draw of one: the same vertex layout as the
  // batches (its model matrix and colour go with the instance).
  const DrawItem* one = &d;
  drawInstanced(d.mesh, {one});
  if (skinned) glUseProgram(this->lit.id);
}

void Renderer::Impl::setFrameUniforms(const LitProgram& lit, const Mat4& lightViewProj, float texelWorld,
                                      bool shadowOn) {
  setMat4(lit.viewProj, proj * view);
  setMat4(lit.lightViewProj, lightViewProj);
  glUniform3f(lit.lightDir, lightDir.x, lightDir.y, lightDir.z);
  const float k = lightIntensity;
  // Linear, as the shader lights in linear space.
  auto linear = [](float c) { return std::pow(c, 2.2f); };
  glUniform3f(lit.lightColor, linear(lightColour.r * k), linear(lightColour.g * k),
              linear(lightColour.b * k));
  glUniform3f(lit.ambient, linear(ambient.r), linear(ambient.g), linear(ambient.b));
  glUniform3f(lit.cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
  glUniform1i(lit.shadowOn, shadowOn ? 1 : 0);
  glUniform1f(lit.shadowTexel, 1.0f / std::max(shadowSize, 1));
  glUniform1f(lit.shadowNormalOffset, texelWorld * 1.5f);
  glUniform1f(lit.shadowBias, shadows.depthBias);
  glUniform1f(lit.shadowStrength, shadows.strength);
  glUniform1i(lit.fogOn, fog.enabled ? 1 : 0);
  glUniform3f(lit.fogColor, fog.color.r, fog.color.g, fog.color.b);
  glUniform2f(lit.fogRange, fog.start, fog.end);
  glUniform1i(lit.mainTex, 0);
  glUniform1i(lit.shadowMap, 1);
}

void Renderer::Impl::meshPass(const Mat4& lightViewProj, float texelWorld, bool shadowOn, bool blended) {
  if (litSkinned.id && std::any_of(draws.begin(), draws.end(),
                                   [](const DrawItem& d) { return d.visible && d.palette >= 0; })) {
    glUseProgram(litSkinned.id);
    setFrameUniforms(litSkinned, lightViewProj, texelWorld, shadowOn);
  }
  glUseProgram(lit.id);
  setFrameUniforms(lit, lightViewProj, texelWorld, shadowOn);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);  // primitives wind clockwise seen from outside (left-handed)
  if (!blended) {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Outlined objects mark the stencil whether or not they pass the depth
    // test, so the band follows the whole silhouette.
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xFF);
    glStencilOp(GL_KEEP, GL_REPLACE, GL_REPLACE);
    std::vector<bool> plain(draws.size());
    for (size_t i = 0; i < draws.size(); ++i) {
      if (!draws[i].visible) continue;
      plain[i] = !isBlended(draws[i]) && !draws[i].flags.outline && draws[i].palette < 0;
      // Outlined objects mark the stencil one by one; skinned ones carry their joints.
      if (!isBlended(draws[i]) && (draws[i].flags.outline || draws[i].palette >= 0)) drawMesh(draws[i]);
    }
    // Nearest first, so that the depth test spares the pixels behind.
    std::vector<std::vector<size_t>> groups = groupDraws(draws, plain, sameLook);
    std::vector<std::pair<float, size_t>> order;
    order.reserve(groups.size());
    for (size_t g = 0; g < groups.size(); ++g) {
      float nearest = 1e30f;
      for (size_t i : groups[g]) nearest = std::min(nearest, draws[i].depth);
      order.emplace_back(nearest, g);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [nearest, g] : order) {
      const std::vector<size_t>& group = groups[g];
      if (group.size() == 1) {
        drawMesh(draws[group.front()]);
        continue;
      }
      // The group's material, then every instance in one call.
      const DrawItem& first = draws[group.front()];
      drawMesh(first, /*uniformsOnly=*/true);
      std::vector<const DrawItem*> items;
      for (size_t i : group) items.push_back(&draws[i]);
      drawInstanced(first.mesh, items);
    }
    glStencilMask(0xFF);
    glDisable(GL_STENCIL_TEST);
    return;
  }
  std::vector<const DrawItem*> order;
  for (const DrawItem& d : draws)
    if (d.visible && isBlended(d)) order.push_back(&d);
  if (order.empty()) return;
  std::stable_sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->depth > b->depth; });
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (const DrawItem* d : order) drawMesh(*d);
  glDepthMask(GL_TRUE);
}

void Renderer::Impl::outlinePass() {
  bool any =
      std::any_of(draws.begin(), draws.end(), [](const DrawItem& d) { return d.visible && d.flags.outline; });
  if (!any || !ensureOutlineProgram()) return;
  for (const SimpleProgram* p : {&outlineSkinned, &outline}) {
    if (!p->id) continue;
    glUseProgram(p->id);
    setMat4(p->viewProj, proj * view);
    glUniform3f(p->cameraPos, cameraPos.x, cameraPos.y, cameraPos.z);
  }
  // Metres on screen per pixel, per metre of distance.
  const float metresPerPixel = 2.0f / (std::max(std::fabs(proj.at(1, 1)), kEpsilon) * fbHeight);
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_NOTEQUAL, 1, 0xFF);
  glStencilMask(0x00);
  // Depth-tested: a wall or a chair in front of the object hides its band
  // as it hides the object.
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glEnable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  for (const DrawItem& d : draws) {
    if (!d.visible || !d.flags.outline) continue;
    const SimpleProgram& outline = d.palette >= 0 ? outlineSkinned : this->outline;
    glUseProgram(outline.id);
    if (d.palette >= 0) setPalette(outline.joints, d);
    setMat4(outline.model, d.model);
    setColor(outline.color, d.flags.outlineColor);
    glBindVertexArray(d.mesh->vao);
    // The silhouette stamped around a ring fills the band with a constant
    // pixel width on any mesh, hard edges included (a hull pushed along
    // split normals would crack at the corners).
    const float w = d.flags.outlineWidth;
    // The floor seen at a grazing angle falls away fast behind the band:
    // pull it by a few band widths (a fraction of the distance, at most half).
    glUniform1f(outline.pull, metresPerPixel * w * kOutlinePullBands);
    const int rings = w > 2.5f ? 2 : 1;
    for (int ring = 1; ring <= rings; ++ring) {
      const float radius = w * ring / rings;
      const int steps = ring == rings ? 12 : 8;
      for (int s = 0; s < steps; ++s) {
        float a = 2.0f * kPi * s / steps;
        glUniform2f(outline.offset, std::cos(a) * radius * 2.0f / fbWidth,
                    std::sin(a) * radius * 2.0f / fbHeight);
        glDrawElements(GL_TRIANGLES, d.mesh->indexCount, GL_UNSIGNED_INT, nullptr);
        ++drawCalls;
        triangles += d.mesh->indexCount / 3;
      }
    }
  }
  glStencilMask(0xFF);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  gl::checkErrors("outline pass");
}

void Renderer::Impl::renderView() {
  const bool anything = !draws.empty() || !polylines.empty() || !particles.empty();
  // An empty view that clears nothing leaves the frame as it is; the frame's
  // own clear waits for the first view that needs it.
  if (!anything && viewClear == CameraClearFlags::Nothing) return;

  // What this view's camera cannot see is not drawn in it (shadow casters
  // are chosen by the shadow pass).
  const Frustum frustum = frustumOf(proj * view);
  for (DrawItem& d : draws) d.visible = boxInFrustum(frustum, d.worldMin, d.worldMax);
  if (std::any_of(draws.begin(), draws.end(), [](const DrawItem& d) { return d.palette >= 0; }) &&
      !ensureSkinnedPrograms())
    for (DrawItem& d : draws) d.palette = -1;

  Mat4 lightViewProj;
  float texelWorld = 0;
  if (shadows.enabled && shadowSize != std::clamp(shadows.mapSize, kMinShadowMapSize, kMaxShadowMapSize))
    ensureShadowMap(shadows.mapSize);
  const bool shadowOn =
      shadows.enabled && shadowTex &&
      std::any_of(draws.begin(), draws.end(), [](const DrawItem& d) { return d.flags.castShadow; });
  if (shadowOn) shadowPass(&lightViewProj, &texelWorld);

  glBindFramebuffer(GL_FRAMEBUFFER, sceneFramebuffer());
  glViewport(0, 0, fbWidth, fbHeight);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glStencilMask(0xFF);
  glClearStencil(0);
  // The stencil marks outlined objects, so every view starts with it empty.
  GLbitfield mask = GL_STENCIL_BUFFER_BIT;
  Color colour = viewBackground;
  if (!frameCleared) {
    mask |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
    if (viewClear != CameraClearFlags::SolidColor) colour = clearColor;
    frameCleared = true;
  } else if (viewClear == CameraClearFlags::SolidColor) {
    mask |= GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
  } else if (viewClear == CameraClearFlags::Depth) {
    mask |= GL_DEPTH_BUFFER_BIT;
  }
  glClearColor(colour.r, colour.g, colour.b, 1.0f);
  glClear(mask);

  if (anything) {
    meshPass(lightViewProj, texelWorld, shadowOn, false);
    outlinePass();
    meshPass(lightViewProj, texelWorld, shadowOn, true);
    linePass();
    particlePass();
  }
  draws.clear();
  joints.clear();
  polylines.clear();
  particles.clear();
  gl::checkErrors("view");
}

void Renderer::endFrame() {
  Impl& r = *impl_;
  if (!r.inFrame) {
    if (!r.warnedOutsideFrame) {
      r.warnedOutsideFrame = true;
      Log::warning("renderer: endFrame without beginFrame; call beginFrame first (reported once)");
    }
    return;
  }
  r.inFrame = false;
  r.renderView();
  if (!r.frameCleared) {  // no view drew or cleared anything: the frame is its clear colour
    r.viewClear = CameraClearFlags::SolidColor;
    r.viewBackground = r.clearColor;
    r.renderView();
  }
  r.resolveMsaa();
  uiEndFrame(*r.painter, r);
  glBindVertexArray(0);
  gl::checkErrors("endFrame");
  if (!r.firstFrameDone) {
    r.firstFrameDone = true;
    // The first frame's draws compiled every shader they use, and a software
    // GL frees megabytes of compiler memory in the middle of the heap, where
    // it stays resident; handing it back before the frame is rasterised keeps
    // it out of the start's peak.
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  }
}

}  // namespace engine
