#pragma once
// Surface looks. Share one Material between objects through MaterialRef so
// that changing it (a flash of red on a hit) changes every user at once;
// the renderer reads it when the object is drawn.

#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/render/handles.h"

namespace engine {

struct Material {
  Color color = Color::white();  ///< multiplies the texture; alpha < 1 draws blended, after opaque
  TextureId mainTexture;         ///< none: plain colour
  // The texture by name (procedural or a file under assets/): the render
  // system makes it and fills mainTexture when mainTexture is none.
  std::string texture;
  Vec2 textureScale{1, 1};   ///< uv tiling
  Vec2 textureOffset{0, 0};  ///< uv offset, 0..1 wraps
  float specular = 0.2f;     ///< 0..1 highlight strength
  float shininess = 32.0f;   ///< highlight tightness, 1..256
  bool unlit = false;        ///< ignores light, shadow and fog (glows, sky, signs)
  Vec3 emissive{};           ///< linear light the surface gives off, added after lighting
  bool doubleSided = false;  ///< both faces drawn (open shells: a cup's inside, a book's pages)
};

using MaterialRef = std::shared_ptr<Material>;

// (The component layer's makeMaterial takes texture names; this one takes ids.)
inline MaterialRef makeSharedMaterial(Color c, TextureId tex = {}) {
  auto m = std::make_shared<Material>();
  m->color = c;
  m->mainTexture = tex;
  return m;
}

}  // namespace engine
