/*
 * GLSL sources as string constants, paired into programs by vertex and fragment stage. A pair must
 * agree on the names and types of its in and out variables, and the attribute locations must match
 * the vertex layouts set up on the CPU. The lit, depth and flat fragment stages are also linked
 * with the skinned vertex stages, so a change to their inputs has to be made in both sets. The
 * #version line has to stay first in each string.
 */
#pragma once
// GLSL ES 3.00 sources for the renderer. Kept to 3.0 features on purpose:
// Mesa hands out a 3.2 context, and what compiles there must still run on
// phones that only have 3.0.

namespace engine::shaders {

// Meshes: Lambert + ambient + a little Blinn specular, PCF shadows, fog.
// Colours are treated as sRGB and lit in linear space.
inline constexpr const char* kLitVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance, a single draw too: the model matrix, its normal matrix and
// the colour. One vertex layout for every draw means one compiled vertex
// stage where a software GL compiles one per layout it meets.
layout(location = 3) in mat4 aInstanceModel;
layout(location = 7) in mat3 aInstanceNormal;
layout(location = 10) in vec4 aInstanceColor;
// Per vertex, sRGB; meshes without colours leave it at the white default.
layout(location = 11) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec4 uUvScaleOffset;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  vec4 wp = aInstanceModel * vec4(aPos, 1.0);
  vWorldPos = wp.xyz;
  vNormal = aInstanceNormal * aNormal;
  vColor = aInstanceColor * aColor;
  vUv = aUv * uUvScaleOffset.xy + uUvScaleOffset.zw;
  gl_Position = uViewProj * wp;
}
)";

inline constexpr const char* kLitFs = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uMainTex;
uniform sampler2DShadow uShadowMap;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform float uSpecular;
uniform float uShininess;
uniform int uUnlit;
uniform int uReceiveShadow;
uniform int uShadowOn;
uniform mat4 uLightViewProj;
uniform float uShadowTexel;     // 1 / map size
uniform float uShadowNormalOffset;  // metres
uniform float uShadowBias;
uniform float uShadowStrength;
uniform int uFogOn;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
uniform vec3 uEmissive;  // linear
out vec4 fragColor;

vec3 toLinear(vec3 c) { return pow(c, vec3(2.2)); }
vec3 toSrgb(vec3 c) { return pow(c, vec3(1.0 / 2.2)); }

float shadowAt(vec3 n) {
  vec4 lp = uLightViewProj * vec4(vWorldPos + n * uShadowNormalOffset, 1.0);
  vec3 c = lp.xyz / lp.w * 0.5 + 0.5;
  if (c.z > 1.0 || c.x < 0.0 || c.y < 0.0 || c.x > 1.0 || c.y > 1.0) return 1.0;
  // Four filtered taps half a texel apart: each compares a 2x2 block, so
  // together they weigh a 3x3 block like nine taps would, at under half the cost.
  float sum = 0.0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x)
      sum += texture(uShadowMap, vec3(c.xy + (vec2(float(x), float(y)) - 0.5) * uShadowTexel, c.z - uShadowBias));
  return sum * 0.25;
}

void main() {
  vec4 tex = texture(uMainTex, vUv);
  vec4 base = vColor * tex;
  if (uUnlit != 0) { fragColor = base; return; }
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec3 l = -normalize(uLightDir);
  vec3 v = normalize(uCameraPos - vWorldPos);
  float ndl = max(dot(n, l), 0.0);
  float lit = 1.0;
  if (uShadowOn != 0 && uReceiveShadow != 0 && ndl > 0.0) lit = shadowAt(n);
  lit = mix(1.0, lit, uShadowStrength);
  // Faces turned away from the sun count as shadowed, so the two agree.
  float direct = ndl * lit;
  vec3 albedo = toLinear(base.rgb);
  // A little more ambient from above than below reads as sky light.
  // Both uniforms come linear already: no per-pixel pow for a constant.
  vec3 ambient = uAmbient * (0.8 + 0.2 * n.y);
  vec3 light = uLightColor;
  vec3 h = normalize(l + v);
  float spec = ndl > 0.0 ? pow(max(dot(n, h), 0.0), uShininess) * uSpecular : 0.0;
  vec3 col = albedo * (ambient + light * direct) + light * spec * lit + uEmissive;
  col = toSrgb(col);
  if (uFogOn != 0) {
    float d = length(uCameraPos - vWorldPos);
    float f = clamp((d - uFogRange.x) / max(uFogRange.y - uFogRange.x, 0.001), 0.0, 1.0);
    col = mix(col, uFogColor, f);
  }
  fragColor = vec4(col, base.a);
}
)";

// Reads position and model matrix from the same locations as kLitVs, so drawInstanced can feed
// both programs with one layout. Normals, UVs and colours are left out because the fragment stage
// uses none.
inline constexpr const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aInstanceModel;  // per instance, as in the lit shader
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * aInstanceModel * vec4(aPos, 1.0); }
)";

// GL ES needs a fragment stage to link a program, even one that outputs no colour. The depth value
// is written by the fixed pipeline; with no texture lookup or discard here, transparent texels
// count as solid.
inline constexpr const char* kDepthFs = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Outline: the mesh shifted on screen by uOffset (NDC), drawn where the
// stencil says the object itself is not, depth-tested against the scene.
// Its depth is pulled toward the eye by uPull metres per metre of distance,
// so the band stays on the floor the object stands on (the floor just below
// a silhouette is nearer than the surface the band is stamped from), while
// whatever stands in front of the object still hides it.
inline constexpr const char* kOutlineVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec2 uOffset;
uniform vec3 uCameraPos;
uniform float uPull;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vec4 p = uViewProj * world;
  vec3 toEye = uCameraPos - world.xyz;
  float dist = length(toEye);
  vec4 pulled = uViewProj * vec4(world.xyz + toEye * min(uPull, 0.5), 1.0);
  p.xy += uOffset * p.w;
  if (dist > 0.0 && pulled.w > 0.0) p.z = pulled.z / pulled.w * p.w;
  gl_Position = p;
}
)";

// Takes no varyings, which lets both the plain and the skinned outline vertex stages link with it.
inline constexpr const char* kFlatFs = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// Needs no model matrix: linePass sends ribbon vertices already in world space, three floats of
// position at location 0 and four of colour at location 1.
inline constexpr const char* kLineVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// The colour goes out without being multiplied by its alpha, because the blend function of
// linePass does that.
inline constexpr const char* kLineFs = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// particlePass has already spread each particle into a camera-facing quad, so only the projection
// is left. aCorner passes through unchanged and is interpolated from -1 to 1 across the quad.
inline constexpr const char* kParticleVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aCorner;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vCorner = aCorner;
  vColor = aColor;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// d is 0 at the centre, 1 at the middle of an edge and about 1.41 at a corner, so discarding from
// 1 outwards cuts the quad to a disc. Alpha is full up to 0.45 and then fades: at d = 0.725,
// halfway through the fade, it is 0.5. The colour is 1.25 times as bright at the centre and falls
// to its plain value at the rim.
inline constexpr const char* kParticleFs = R"(#version 300 es
precision mediump float;
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
void main() {
  float d = length(vCorner);
  float a = 1.0 - smoothstep(0.45, 1.0, d);
  if (a <= 0.0) discard;
  // A brighter core makes droplets read as round.
  vec3 c = vColor.rgb * (1.0 + 0.25 * (1.0 - d));
  fragColor = vec4(c, vColor.a * a);
}
)";

// Positions are two-dimensional and get z = 0, so the vertices carry no depth order of their own
// and uProj alone maps them to clip space.
inline constexpr const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProj;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
}
)";

// The texture is multiplied by the vertex colour, so a white texel shows that colour as it is. A
// coverage texture reads as white with its channel as alpha, which lets glyphs and images share
// this one program.
inline constexpr const char* kUiFs = R"(#version 300 es
precision mediump float;
uniform sampler2D uTex;
in vec2 vUv;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTex, vUv); }
)";

}  // namespace engine::shaders
