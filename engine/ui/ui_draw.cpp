// engine_ui_draw: the UI on the renderer's painter, and the main camera as
// the projector of the off-screen indicators. Headless builds leave it out.

#include <map>
#include <string>

#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/render/components.h"
#include "engine/render/renderer.h"
#include "engine/render/textures.h"
#include "engine/render/ui_painter.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {
// Without a main camera it returns false and leaves both outputs unwritten, so a caller may read
// them only after true. The call below needs its `engine::` because the `distance` parameter hides
// the function of that name.
bool mainCameraProjects(Vec3 world, Vec2 screen, Vec3* screenPoint, float* distance) {
  Camera* cam = Camera::main();
  if (!cam) return false;
  *screenPoint = cam->WorldToScreenPoint(world, screen);
  *distance = engine::distance(world, cam->transform()->position());
  return true;
}

// A picture file's texture, read and uploaded the first time it is drawn; a
// file that does not read is logged once and draws nothing.
TextureId pictureTexture(UiPainter& p, const std::string& file) {
  static std::map<std::pair<Renderer*, std::string>, TextureId> loaded;
  // The renderer is part of the key because a texture id means something only to the renderer that
  // created it; the same file drawn through two renderers is uploaded twice.
  const auto key = std::make_pair(&p.renderer(), file);
  if (auto it = loaded.find(key); it != loaded.end()) return it->second;
  PixelImage img;
  std::string why;
  TextureId id;
  if (makeNamedTexture(file, &img, &why))
    id = p.renderer().createTexture(img);
  else
    Log::warning("UI picture: " + why);
  // A failed file is stored too, with its default id. Later frames then find the entry and return
  // early, so they neither read the file nor log again.
  loaded.emplace(key, id);
  return id;
}

// `clips` counts the pushes made here that are still open. A PopClip with none open is skipped, so
// the list cannot remove a clip the painter already had, and the last loop closes what the list
// left open: push, push, pop ends with one extra pop.
void replay(UiPainter& p, const UiDrawList& list) {
  int clips = 0;
  for (const UiDrawCmd& c : list.commands()) {
    switch (c.kind) {
      case UiDrawCmd::Kind::Rect:
        p.rect(c.x, c.y, c.w, c.h, c.color, c.rounding);
        break;
      case UiDrawCmd::Kind::RectOutline:
        p.rectOutline(c.x, c.y, c.w, c.h, c.color, c.rounding, c.thickness);
        break;
      case UiDrawCmd::Kind::Circle:
        p.circle(c.x, c.y, c.w, c.color);
        break;
      case UiDrawCmd::Kind::CircleOutline:
        p.circleOutline(c.x, c.y, c.w, c.color, c.thickness);
        break;
      case UiDrawCmd::Kind::Line:
        p.line(c.x, c.y, c.w, c.h, c.color, c.thickness);
        break;
      case UiDrawCmd::Kind::Arc:
        p.arcFill(c.x, c.y, c.w, c.h, c.fill, c.color);
        break;
      case UiDrawCmd::Kind::Polygon:
        p.convexPolygon(c.points.data(), c.points.size(), c.color);
        break;
      case UiDrawCmd::Kind::Polyline:
        p.polyline(c.points.data(), c.points.size(), c.color, c.thickness, c.closed);
        break;
      case UiDrawCmd::Kind::Text:
        p.text(c.x, c.y, c.size, c.color, c.text, c.align, c.w);
        break;
      case UiDrawCmd::Kind::Picture:
        if (TextureId tex = pictureTexture(p, c.text); tex.value) p.image(tex, c.x, c.y, c.w, c.h, c.color);
        break;
      case UiDrawCmd::Kind::PushClip:
        p.pushClip(c.x, c.y, c.w, c.h);
        ++clips;
        break;
      case UiDrawCmd::Kind::PopClip:
        if (clips > 0) {
          p.popClip();
          --clips;
        }
        break;
    }
  }
  for (; clips > 0; --clips) p.popClip();
}
}  // namespace

// The projector is set before the list is built, so that off-screen indicators have a camera in
// the first frame too. The static list is shared by every UiSystem, so draw must not run on two
// threads at once or call itself.
void UiSystem::draw(UiPainter& painter, Vec2 screen) {
  useMainCameraProjector();
  static UiDrawList list;  // reused: its storage stays warm between frames
  buildDrawList(list, screen);
  replay(painter, list);
}

void UiSystem::useMainCameraProjector() {
  // A projector set earlier is kept, so one supplied by other code wins over the main camera.
  if (!hasProjector()) setProjector(mainCameraProjects);
}

}  // namespace engine
