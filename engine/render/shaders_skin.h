#pragma once
// Vertex stages of skinned meshes: the lit, shadow-depth and outline stages
// with each vertex first moved by its four joints' matrices. Separate
// programs, so that plain meshes' vertices pay nothing for skinning (one
// lit program with a skinning switch was tried: a software GL ran the
// skinning of every plain vertex all the same, and the first frame took
// 200 ms longer).

namespace engine::shaders {

// uJoints has Renderer::kMaxJoints entries. The model reader refuses a
// vertex naming a joint its skin lacks; the clamp keeps a mesh drawn with
// fewer joint matrices than it names inside the array all the same.
#define NH_SKIN_HEAD                                           \
  "layout(location = 12) in vec4 aJoints;\n"                   \
  "layout(location = 13) in vec4 aWeights;\n"                  \
  "uniform mat4 uJoints[48];\n"                                \
  "mat4 skinMatrix() {\n"                                      \
  "  return aWeights.x * uJoints[min(int(aJoints.x), 47)] +\n" \
  "         aWeights.y * uJoints[min(int(aJoints.y), 47)] +\n" \
  "         aWeights.z * uJoints[min(int(aJoints.z), 47)] +\n" \
  "         aWeights.w * uJoints[min(int(aJoints.w), 47)];\n"  \
  "}\n"

inline constexpr const char* kLitSkinnedVs = "#version 300 es\n" NH_SKIN_HEAD R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in mat4 aInstanceModel;
layout(location = 7) in mat3 aInstanceNormal;
layout(location = 10) in vec4 aInstanceColor;
layout(location = 11) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec4 uUvScaleOffset;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
void main() {
  mat4 skin = skinMatrix();
  vec4 wp = aInstanceModel * (skin * vec4(aPos, 1.0));
  vWorldPos = wp.xyz;
  // Joints turn and move; the bind pose's scale is in the instance's normal matrix.
  vNormal = aInstanceNormal * (mat3(skin) * aNormal);
  vColor = aInstanceColor * aColor;
  vUv = aUv * uUvScaleOffset.xy + uUvScaleOffset.zw;
  gl_Position = uViewProj * wp;
}
)";

inline constexpr const char* kDepthSkinnedVs = "#version 300 es\n" NH_SKIN_HEAD R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in mat4 aInstanceModel;
uniform mat4 uViewProj;
void main() { gl_Position = uViewProj * aInstanceModel * (skinMatrix() * vec4(aPos, 1.0)); }
)";

inline constexpr const char* kOutlineSkinnedVs = "#version 300 es\n" NH_SKIN_HEAD R"(
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform vec2 uOffset;
uniform vec3 uCameraPos;
uniform float uPull;
void main() {
  vec4 world = uModel * (skinMatrix() * vec4(aPos, 1.0));
  vec4 p = uViewProj * world;
  vec3 toEye = uCameraPos - world.xyz;
  float dist = length(toEye);
  vec4 pulled = uViewProj * vec4(world.xyz + toEye * min(uPull, 0.5), 1.0);
  p.xy += uOffset * p.w;
  if (dist > 0.0 && pulled.w > 0.0) p.z = pulled.z / pulled.w * p.w;
  gl_Position = p;
}
)";

#undef NH_SKIN_HEAD

}  // namespace engine::shaders
