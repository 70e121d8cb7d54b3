/*
 * Records 2D drawing calls into an ImGui draw list and plays them back through OpenGL.
 * createUiPainter makes a private ImGui context, bakes the fonts and uploads their atlas. Each
 * frame then runs uiBeginFrame, any number of UiPainter calls, and uiEndFrame, which sends the
 * recorded triangles to the GPU. The list pointer in Impl is the switch between these stages: it
 * is set only inside a frame, and drawing methods do nothing without it. uiDestroy releases the
 * context.
 */
#include "engine/render/ui_painter.h"

#include <imgui.h>

#include <array>
#include <cfloat>
#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/render/gl_program.h"
#include "engine/render/renderer_impl.h"

namespace engine {

// State shared by the painter's methods and the free functions that drive it. The renderer is held
// by plain pointer, so it has to outlive the painter.
struct UiPainter::Impl {
  ImGuiContext* ctx = nullptr;
  ImDrawList* list = nullptr;  ///< non-null only inside a frame
  // Baked sizes, ascending; text picks the nearest size at or above the
  // request so glyphs are only ever scaled down a little.
  std::vector<ImFont*> fonts;
  TextureId atlas;
  Renderer* renderer = nullptr;
  int width = 1, height = 1;
  bool warnedOutsideFrame = false;

  // Guard called by every drawing method before it touches the list. The flag is never reset, so
  // the warning comes once per painter, not once per frame.
  bool active() {
    if (list) return true;
    if (!warnedOutsideFrame) {
      warnedOutsideFrame = true;
      Log::warning("ui: drawing outside beginFrame/endFrame is ignored (reported once)");
    }
    return false;
  }
  // A request for 18 gets the 20 pixel font. Above the largest baked size, the last font is used
  // and scaled up. Needs at least one font, which createUiPainter ensures by adding the built-in
  // one.
  ImFont* font(float size) const {
    for (ImFont* f : fonts)
      if (f->FontSize >= size) return f;
    return fonts.back();
  }
};

UiPainter::UiPainter(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
UiPainter::~UiPainter() = default;

namespace {

ImU32 col(Color c) { return c.toABGR(); }

// Keep these ascending: they are loaded in this order, and Impl::font returns the first that is
// large enough.
constexpr std::array<float, 6> kBakedSizes = {14, 20, 28, 40, 56, 72};

// Friendly rounded faces first; DejaVu ships with nearly every Linux.
const char* const kFontCandidates[] = {
    "/usr/share/fonts/truetype/quicksand/Quicksand-Bold.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-Medium.ttf",
    "/usr/share/fonts/truetype/quicksand/Quicksand-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};

std::string findFont() {
  // The environment variable wins over the list, but only if the file exists; otherwise the search
  // goes on as if it were unset.
  if (const char* env = std::getenv("NH_UI_FONT"); env && std::filesystem::exists(env)) return env;
  for (const char* p : kFontCandidates) {
    // The error_code overload reports an unreadable path as not found instead of throwing.
    std::error_code ec;
    if (std::filesystem::exists(p, ec)) return p;
  }
  return {};
}

// Point on the edge of the rect centred at (cx, cy) with half sizes hw, hh,
// in direction (dx, dy).
ImVec2 rayToRect(float cx, float cy, float hw, float hh, float dx, float dy) {
  // Finds how far to go along the direction to meet the vertical sides and the horizontal ones;
  // the nearer hit is on the edge. A component near zero never meets its sides, so it gets
  // FLT_MAX. With half sizes 50 and 20 and direction (0, -1), t is 20 and the point lies straight
  // above the centre. The direction must not be zero.
  float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : FLT_MAX;
  float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : FLT_MAX;
  float t = std::min(tx, ty);
  return {cx + dx * t, cy + dy * t};
}

}  // namespace

std::unique_ptr<UiPainter> createUiPainter(Renderer& renderer, Renderer::Impl& gpu, std::string* error) {
  auto impl = std::make_unique<UiPainter::Impl>();
  impl->renderer = &renderer;
  IMGUI_CHECKVERSION();
  // The caller's context is put back on both the success and the failure path, so creating a
  // painter does not disturb other ImGui use.
  ImGuiContext* prev = ImGui::GetCurrentContext();
  impl->ctx = ImGui::CreateContext();
  ImGui::SetCurrentContext(impl->ctx);
  ImGuiIO& io = ImGui::GetIO();
  // Null file names stop ImGui from writing its settings and log files to the working directory.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendRendererName = "nh_gles3";

  const std::string path = findFont();
  if (!path.empty()) {
    for (float size : kBakedSizes) {
      ImFontConfig cfg;
      // Horizontal oversampling only pays off on small text.
      cfg.OversampleH = size < 30 ? 2 : 1;
      cfg.OversampleV = 1;
      cfg.PixelSnapH = true;
      ImFont* f = io.Fonts->AddFontFromFileTTF(path.c_str(), size, &cfg);
      if (f) impl->fonts.push_back(f);
    }
  }
  if (impl->fonts.empty()) {
    Log::warning(
        "ui: no TTF font found (install fonts-quicksand or fonts-dejavu-core); using the built-in font");
    impl->fonts.push_back(io.Fonts->AddFontDefault());
  } else {
    Log::info("ui: font " + path);
  }
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  // Glyphs are coverage only: one byte a texel, drawn as white with it as alpha.
  io.Fonts->GetTexDataAsAlpha8(&pixels, &w, &h);
  impl->atlas = gpu.createCoverageTexture(w, h, pixels);
  if (!impl->atlas) {
    if (error) *error = "could not upload the UI font atlas";
    ImGui::DestroyContext(impl->ctx);
    ImGui::SetCurrentContext(prev);
    return nullptr;
  }
  // The atlas is sampled at its own scale or smaller; bilinear keeps the
  // scaled-down glyph edges smooth without mipmaps.
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(impl->atlas.value)));
  // Frees just the CPU copy of the pixels; glyph sizes and positions stay for layout and
  // measuring.
  io.Fonts->ClearTexData();
  ImGui::SetCurrentContext(prev);
  return std::make_unique<UiPainter>(std::move(impl));
}

void uiBeginFrame(UiPainter& p, int width, int height) {
  UiPainter::Impl& u = p.impl();
  ImGui::SetCurrentContext(u.ctx);
  ImGuiIO& io = ImGui::GetIO();
  // A minimised window can report zero; at least 1 keeps the projection in uiEndFrame from
  // dividing by zero.
  u.width = std::max(width, 1);
  u.height = std::max(height, 1);
  io.DisplaySize = ImVec2(static_cast<float>(u.width), static_cast<float>(u.height));
  io.DisplayFramebufferScale = ImVec2(1, 1);
  // ImGui requires a positive time step, so a fixed one is passed.
  io.DeltaTime = 1.0f / 60.0f;  // ImGui's own widgets are not used; time does not matter
  ImGui::NewFrame();
  // All drawing goes to this one list, which is what keeps it in call order. Setting it opens the
  // frame for active().
  u.list = ImGui::GetForegroundDrawList();
}

void uiEndFrame(UiPainter& p, Renderer::Impl& r) {
  UiPainter::Impl& u = p.impl();
  ImGui::SetCurrentContext(u.ctx);
  // Closes the frame first, so a later drawing call is refused rather than added to a finished
  // list.
  u.list = nullptr;
  ImGui::Render();
  ImDrawData* dd = ImGui::GetDrawData();
  // With nothing to draw, this returns before any GL state is changed.
  if (!dd || dd->CmdListsCount == 0) return;

  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that the target's alpha builds up as coverage instead of being
  // multiplied by itself.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glUseProgram(r.uiProg.id);
  glUniform1i(r.uiProg.tex, 0);
  const float L = dd->DisplayPos.x, R = L + dd->DisplaySize.x, T = dd->DisplayPos.y,
              B = T + dd->DisplaySize.y;
  // Column-major matrix that maps the top left pixel to (-1, 1) and the bottom right to (1, -1).
  // At 800 by 600, pixel (200, 150) lands on (-0.5, 0.5).
  const float ortho[16] = {
      2.0f / (R - L),    0, 0, 0, 0, 2.0f / (T - B), 0, 0, 0, 0, -1, 0, (R + L) / (L - R),
      (T + B) / (B - T), 0, 1};
  glUniformMatrix4fv(r.uiProg.proj, 1, GL_FALSE, ortho);
  // The vertex array comes first because it records the index buffer binding and the attribute
  // pointers; each pointer in turn takes the vertex buffer bound at the time of its call.
  glBindVertexArray(r.uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, r.uiVbo);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.uiIbo);
  const GLsizei stride = sizeof(ImDrawVert);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, uv)));
  glEnableVertexAttribArray(2);
  // Colours are four bytes; GL_TRUE scales them from 0..255 to 0..1 for the shader.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(IM_OFFSETOF(ImDrawVert, col)));
  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  glActiveTexture(GL_TEXTURE0);
  for (int n = 0; n < dd->CmdListsCount; ++n) {
    const ImDrawList* cl = dd->CmdLists[n];
    // Offsets in the commands count from the start of their own list, so each list replaces the
    // buffer contents before its commands are drawn.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(cl->VtxBuffer.Size * sizeof(ImDrawVert)),
                 cl->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(cl->IdxBuffer.Size * sizeof(ImDrawIdx)),
                 cl->IdxBuffer.Data, GL_STREAM_DRAW);
    for (const ImDrawCmd& cmd : cl->CmdBuffer) {
      if (cmd.UserCallback || cmd.ElemCount == 0) continue;
      // Base-vertex draws are ES 3.2; without RendererHasVtxOffset ImGui keeps VtxOffset at 0.
      const float x0 = std::max(cmd.ClipRect.x - L, 0.0f), y0 = std::max(cmd.ClipRect.y - T, 0.0f);
      const float x1 = std::min(cmd.ClipRect.z - L, dd->DisplaySize.x);
      const float y1 = std::min(cmd.ClipRect.w - T, dd->DisplaySize.y);
      // Skips commands clipped away entirely, which also keeps negative sizes from reaching
      // glScissor.
      if (x1 <= x0 || y1 <= y0) continue;
      // GL counts scissor rows from the bottom, so the lower edge y1 becomes the origin: with a
      // height of 600 and y1 = 100, the box starts at row 500.
      glScissor(static_cast<GLint>(x0), static_cast<GLint>(r.fbHeight - y1), static_cast<GLsizei>(x1 - x0),
                static_cast<GLsizei>(y1 - y0));
      auto tex = static_cast<uint32_t>(reinterpret_cast<intptr_t>(cmd.GetTexID()));
      glBindTexture(GL_TEXTURE_2D, r.glTexture(TextureId{tex}));
      glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                     reinterpret_cast<void*>(cmd.IdxOffset * sizeof(ImDrawIdx)));
      ++r.drawCalls;
      r.triangles += cmd.ElemCount / 3;
    }
  }
  // A scissor left on would also limit later clears and draws. Blending stays on, and culling and
  // depth testing stay off, so a pass that follows has to set its own.
  glDisable(GL_SCISSOR_TEST);
  gl::checkErrors("ui pass");
}

void uiDestroy(UiPainter& p, Renderer::Impl&) {
  UiPainter::Impl& u = p.impl();
  if (u.ctx) {
    // The current context must not be left pointing at freed memory. Clearing ctx afterwards makes
    // a second call harmless.
    if (ImGui::GetCurrentContext() == u.ctx) ImGui::SetCurrentContext(nullptr);
    ImGui::DestroyContext(u.ctx);
    u.ctx = nullptr;
  }
}

void UiPainter::rect(float x, float y, float w, float h, Color c, float rounding) {
  if (!impl_->active() || w <= 0 || h <= 0) return;
  impl_->list->AddRectFilled({x, y}, {x + w, y + h}, col(c), std::max(rounding, 0.0f));
}

void UiPainter::rectOutline(float x, float y, float w, float h, Color c, float rounding, float thickness) {
  if (!impl_->active() || w <= 0 || h <= 0) return;
  // ImGui strokes centred on the edge; keep the stroke inside the rect.
  const float t = std::max(thickness, 0.5f) * 0.5f;
  // For thickness 3 the path moves in by 1.5, so the stroke's outer edge falls on the requested
  // rect. The radius shrinks by the same amount to keep the outer corners as round as asked.
  impl_->list->AddRect({x + t, y + t}, {x + w - t, y + h - t}, col(c), std::max(rounding - t, 0.0f), 0,
                       std::max(thickness, 0.5f));
}

void UiPainter::rectGradient(float x, float y, float w, float h, Color top, Color bottom) {
  if (!impl_->active() || w <= 0 || h <= 0) return;
  // ImGui takes the corners clockwise from the top left, hence top twice and then bottom twice.
  impl_->list->AddRectFilledMultiColor({x, y}, {x + w, y + h}, col(top), col(top), col(bottom), col(bottom));
}

void UiPainter::circle(float cx, float cy, float radius, Color c) {
  if (!impl_->active() || radius <= 0) return;
  // Zero segments lets ImGui choose the count from the radius.
  impl_->list->AddCircleFilled({cx, cy}, radius, col(c), 0);
}

void UiPainter::circleOutline(float cx, float cy, float radius, Color c, float thickness) {
  if (!impl_->active() || radius <= 0) return;
  impl_->list->AddCircle({cx, cy}, radius, col(c), 0, std::max(thickness, 0.5f));
}

void UiPainter::line(float x0, float y0, float x1, float y1, Color c, float thickness) {
  if (!impl_->active()) return;
  impl_->list->AddLine({x0, y0}, {x1, y1}, col(c), std::max(thickness, 0.5f));
}

void UiPainter::arcFill(float cx, float cy, float radius, float startDeg, float fill, Color c) {
  fill = mathf::clamp01(fill);
  if (!impl_->active() || radius <= 0 || fill <= 0) return;
  if (fill >= 1.0f) return circle(cx, cy, radius, c);
  // Ours: 0 = up, clockwise. ImGui: 0 = +x, and +angle turns clockwise on a y-down screen.
  const float a0 = (startDeg - 90.0f) * kDeg2Rad, a1 = a0 + fill * 2.0f * kPi;
  const int segments = std::max(3, static_cast<int>(fill * 64));
  ImDrawList* l = impl_->list;
  l->PathLineTo({cx, cy});
  l->PathArcTo({cx, cy}, radius, a0, a1, segments);
  l->PathFillConvex(col(c));  // a fan from the centre, so any sweep fills correctly
}

namespace {
// ImGui takes its own vector type; Vec2 is two floats as well, but copy
// rather than alias.
const ImVec2* imPoints(const Vec2* points, size_t count, std::vector<ImVec2>& scratch) {
  // The returned pointer refers to scratch, so it is valid only while that vector lives and is not
  // resized.
  scratch.resize(count);
  for (size_t i = 0; i < count; ++i) scratch[i] = {points[i].x, points[i].y};
  return scratch.data();
}
}  // namespace

void UiPainter::convexPolygon(const Vec2* points, size_t count, Color c) {
  if (!impl_->active() || !points || count < 3) return;
  std::vector<ImVec2> pts;
  // ImGui turns the points into vertices during the call, so the local copy may go out of scope
  // right after.
  impl_->list->AddConvexPolyFilled(imPoints(points, count, pts), static_cast<int>(count), col(c));
}

void UiPainter::polyline(const Vec2* points, size_t count, Color c, float thickness, bool closed) {
  if (!impl_->active() || !points || count < 2) return;
  std::vector<ImVec2> pts;
  impl_->list->AddPolyline(imPoints(points, count, pts), static_cast<int>(count), col(c),
                           closed ? ImDrawFlags_Closed : ImDrawFlags_None, std::max(thickness, 0.5f));
}

void UiPainter::text(float x, float y, float size, Color c, std::string_view s, TextAnchor anchor,
                     float wrapWidth) {
  if (!impl_->active() || s.empty() || size <= 0) return;
  ImFont* font = impl_->font(size);
  const float scale = size / font->FontSize;
  // Split into lines (hard breaks, then word wrap) so each line aligns by itself.
  std::vector<std::pair<const char*, const char*>> lines;
  const char* p = s.data();
  const char* end = s.data() + s.size();
  // The test is <= so that text ending in a line break still gets its last, empty line; the break
  // below ends the loop.
  while (p <= end) {
    const char* nl = std::find(p, end, '\n');
    if (wrapWidth > 0) {
      const char* q = p;
      // The body runs at least once, so a blank line still adds an entry and keeps its height when
      // text wraps. Blanks at a wrap point are skipped, so the next line does not start indented.
      do {
        const char* w = font->CalcWordWrapPositionA(scale, q, nl, wrapWidth);
        if (w == q) w = std::min(q + 1, nl);  // a word wider than the box: break it
        lines.push_back({q, w});
        q = w;
        while (q < nl && (*q == ' ' || *q == '\t')) ++q;
      } while (q < nl);
    } else {
      lines.push_back({p, nl});
    }
    if (nl == end) break;
    p = nl + 1;
  }
  // The block of lines hangs from the anchor; each line then aligns by itself across.
  float top = anchoredTopLeft(anchor, {x, y}, {0, size * static_cast<float>(lines.size())}).y;
  for (auto [b, e] : lines) {
    float lw = font->CalcTextSizeA(size, FLT_MAX, 0, b, e).x;
    // Whole pixels keep glyph edges crisp.
    ImVec2 pos{std::round(anchoredTopLeft(anchor, {x, y}, {lw, 0}).x), std::round(top)};
    // Empty lines draw nothing but still move top down.
    if (e > b) impl_->list->AddText(font, size, pos, col(c), b, e);
    top += size;
  }
}

Vec2 UiPainter::textSize(float size, std::string_view s, float wrapWidth) const {
  if (s.empty() || size <= 0) return {};
  // Picks the font as text() does, so the widths agree. It does not ask active(), so layout code
  // can measure outside a frame.
  ImFont* font = impl_->font(size);
  ImVec2 v = font->CalcTextSizeA(size, FLT_MAX, wrapWidth > 0 ? wrapWidth : 0, s.data(), s.data() + s.size());
  return {v.x, v.y};
}

void UiPainter::image(TextureId tex, float x, float y, float w, float h, Color tint, Vec2 uv0, Vec2 uv1) {
  if (!impl_->active() || w <= 0 || h <= 0) return;
  impl_->list->AddImage(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.value)), {x, y},
                        {x + w, y + h}, {uv0.x, uv0.y}, {uv1.x, uv1.y}, col(tint));
}

void UiPainter::imageRadial(TextureId tex, float x, float y, float w, float h, float fill, Color tint,
                            float startDeg) {
  fill = mathf::clamp01(fill);
  if (!impl_->active() || w <= 0 || h <= 0 || fill <= 0) return;
  // A full turn is the plain image, which needs no fan.
  if (fill >= 1.0f) return image(tex, x, y, w, h, tint);
  const float cx = x + w * 0.5f, cy = y + h * 0.5f;
  // Edge points at the sweep's ends and at every rect corner inside it:
  // between corners the edge is straight, so the fan is exact.
  std::vector<float> angles;  // degrees, 0 = up, clockwise
  const float a0 = startDeg, a1 = startDeg + fill * 360.0f;
  angles.push_back(a0);
  const float cornerA = std::atan2(w, h) * kRad2Deg;  // angle of the top-right corner
  const float corners[4] = {cornerA, 180.0f - cornerA, 180.0f + cornerA, 360.0f - cornerA};
  // A start angle outside 0..360 is covered by repeating the corners over four turns, enough for
  // startDeg from -360 to 720. The strict comparisons keep a corner that equals an end of the
  // sweep from being added twice.
  for (int turn = -1; turn <= 2; ++turn)
    for (float c : corners) {
      float a = c + 360.0f * turn;
      if (a > a0 && a < a1) angles.push_back(a);
    }
  std::sort(angles.begin() + 1, angles.end());
  angles.push_back(a1);

  ImDrawList* l = impl_->list;
  l->PushTextureID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(tex.value)));
  const int n = static_cast<int>(angles.size());
  // One triangle per pair of neighbouring edge points, plus a centre vertex. A square with
  // startDeg 0 and fill 0.25 has angles 0, 45 and 90: two triangles, 6 indices and 4 vertices. The
  // writes below must match these counts exactly.
  l->PrimReserve((n - 1) * 3, n + 1);
  const ImU32 c = col(tint);
  auto uvOf = [&](ImVec2 p) { return ImVec2((p.x - x) / w, (p.y - y) / h); };
  // Read before the first PrimWriteVtx, which advances this counter. The centre is then base and
  // the edge points are base + 1 to base + n.
  const auto base = static_cast<ImDrawIdx>(l->_VtxCurrentIdx);
  l->PrimWriteVtx({cx, cy}, {0.5f, 0.5f}, c);
  for (float a : angles) {
    float r = a * kDeg2Rad;
    // Sine for x and negative cosine for y make 0 point up and angles grow clockwise on a y-down
    // screen.
    ImVec2 p = rayToRect(cx, cy, w * 0.5f, h * 0.5f, std::sin(r), -std::cos(r));
    l->PrimWriteVtx(p, uvOf(p), c);
  }
  for (int i = 1; i < n; ++i) {
    l->PrimWriteIdx(base);
    l->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
    l->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
  }
  // Restores the texture used before, so shapes and text drawn next do not sample this image.
  l->PopTextureID();
}

void UiPainter::pushClip(float x, float y, float w, float h) {
  if (!impl_->active()) return;
  // A negative size becomes an empty clip that hides everything. It is still pushed, so the
  // matching popClip stays balanced.
  impl_->list->PushClipRect({x, y}, {x + std::max(w, 0.0f), y + std::max(h, 0.0f)}, true);
}

void UiPainter::popClip() {
  if (!impl_->active()) return;
  // Popping more than was pushed would corrupt ImGui's stack.
  if (impl_->list->_ClipRectStack.Size <= 1) {
    Log::warning("ui: popClip without a matching pushClip ignored");
    return;
  }
  impl_->list->PopClipRect();
}

Vec2 UiPainter::screenSize() const {
  // The size given to the latest uiBeginFrame, or 1 by 1 before the first.
  return {static_cast<float>(impl_->width), static_cast<float>(impl_->height)};
}

Renderer& UiPainter::renderer() { return *impl_->renderer; }

}  // namespace engine
