// Models from glTF files: the generator's sample with its counts, tree,
// materials and skin; every committed model against the counts its
// generator declared; a skinned arm following its elbow; and damaged or
// hostile files refused with a message that says what is wrong.

#include "engine/geometry/model.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

using namespace engine;
namespace fs = std::filesystem;

const fs::path kModels = fs::path(NH_SOURCE_ASSETS) / "models";

// Reads the whole file as raw bytes. Binary mode keeps line endings as they are, and the stream
// buffer iterators do not skip whitespace as formatted reads would. A file that cannot be opened
// gives an empty vector.
std::vector<unsigned char> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Returns the index of the first node with this name, or -1. It is an index and not a pointer
// because children, roots and skin joints refer to nodes by index, so the result can be compared
// with them directly.
int nodeNamed(const Model& m, const std::string& name) {
  for (size_t i = 0; i < m.nodes.size(); ++i)
    if (m.nodes[i].name == name) return static_cast<int>(i);
  return -1;
}

// Follows the model's indices from the root node to its mesh, materials, texture and skin. The
// ASSERT checks guard the lookups that come after them, since a wrong index or size would
// otherwise read outside a vector.
TEST(Model, TheSampleHasItsTreeMaterialsTextureAndSkin) {
  Model m;
  std::string error;
  ASSERT_TRUE(readModel(kModels / "test" / "sample.glb", &m, &error)) << error;
  EXPECT_TRUE(m.warnings.empty());

  ASSERT_EQ(m.roots.size(), 1u);
  const ModelNode& root = m.nodes[static_cast<size_t>(m.roots[0])];
  EXPECT_EQ(root.name, "SampleRoot");
  // glTF is right-handed: X comes mirrored, and a turn about Y the other way.
  EXPECT_NEAR(root.position.x, -1.0f, 1e-5f);
  // A turn of 90 degrees about Y has a quaternion y of sin(45 degrees), about 0.7071. The size is
  // checked here and the direction on the next line, where mirroring X makes it negative.
  EXPECT_NEAR(std::fabs(root.rotation.y), std::sin(3.14159265f / 4), 1e-4f);
  EXPECT_LT(root.rotation.y, 0.0f);
  ASSERT_EQ(root.children.size(), 2u);
  const int body = nodeNamed(m, "Body"), shoulder = nodeNamed(m, "Shoulder"), elbow = nodeNamed(m, "Elbow");
  ASSERT_GE(body, 0);
  ASSERT_GE(shoulder, 0);
  ASSERT_GE(elbow, 0);
  EXPECT_EQ(m.nodes[static_cast<size_t>(shoulder)].children, std::vector<int>{elbow});

  const ModelNode& b = m.nodes[static_cast<size_t>(body)];
  ASSERT_GE(b.mesh, 0);
  const ModelMesh& mesh = m.meshes[static_cast<size_t>(b.mesh)];
  ASSERT_EQ(mesh.primitives.size(), 2u);
  ASSERT_EQ(m.materials.size(), 2u);
  const ModelMaterial& checker = m.materials[static_cast<size_t>(mesh.primitives[0].material)];
  const ModelMaterial& arm = m.materials[static_cast<size_t>(mesh.primitives[1].material)];
  EXPECT_EQ(checker.name, "checker");
  // An index into the model's textures. A material without a texture has -1, as the arm does
  // below.
  ASSERT_EQ(checker.baseColorTexture, 0);
  ASSERT_EQ(m.textures.size(), 1u);
  EXPECT_EQ(m.textures[0].width, 4);
  EXPECT_EQ(m.textures[0].height, 4);
  EXPECT_EQ(m.textures[0].rgba[0], 255);  // red first texel
  EXPECT_EQ(m.textures[0].rgba[1], 0);
  EXPECT_EQ(arm.name, "arm");
  EXPECT_FLOAT_EQ(arm.baseColor.b, 1.0f);
  EXPECT_FLOAT_EQ(arm.emissive.x, 0.1f);
  EXPECT_EQ(arm.baseColorTexture, -1);

  const MeshData& armMesh = mesh.primitives[1].mesh;
  // Colours and joints run parallel to the positions, one entry for each vertex. The checker
  // primitive has no joints although its node has a skin, so being skinned is a property of the
  // primitive's data.
  EXPECT_EQ(armMesh.colors.size(), armMesh.positions.size());
  EXPECT_EQ(armMesh.joints.size(), armMesh.positions.size());
  ASSERT_EQ(b.skin, 0);
  // Joints are node indices, and their order matters: the skin's inverse bind matrices are in the
  // same order, shoulder at 0 and elbow at 1.
  ASSERT_EQ(m.skins[0].joints, (std::vector<int>{shoulder, elbow}));
  EXPECT_TRUE(mesh.primitives[0].mesh.joints.empty());
  EXPECT_TRUE(validateMesh(armMesh).empty());
}

TEST(Model, EveryCommittedModelHasTheCountsItsGeneratorDeclared) {
  std::ifstream in(kModels / "models.json");
  ASSERT_TRUE(in) << "run python3 scripts/models/gen_models.py";
  nlohmann::json list = nlohmann::json::parse(in);
  // Without a minimum, an empty list would let the loop below pass without checking a single
  // model.
  ASSERT_GE(list["models"].size(), 5u);
  // The keys are paths relative to the models folder and the values are the declared counts.
  // Primitives, vertices and joints are summed over the whole model because the list holds one
  // total for each.
  for (const auto& [rel, want] : list["models"].items()) {
    SCOPED_TRACE(rel);
    Model m;
    std::string error;
    ASSERT_TRUE(readModel(kModels / rel, &m, &error)) << error;
    size_t primitives = 0, vertices = 0, joints = 0;
    for (const ModelMesh& mesh : m.meshes)
      for (const ModelPrimitive& p : mesh.primitives) {
        ++primitives;
        vertices += p.mesh.positions.size();
        EXPECT_TRUE(validateMesh(p.mesh).empty());
      }
    for (const ModelSkin& s : m.skins) joints += s.joints.size();
    EXPECT_EQ(m.nodes.size(), want["nodes"].get<size_t>());
    EXPECT_EQ(m.meshes.size(), want["meshes"].get<size_t>());
    EXPECT_EQ(primitives, want["primitives"].get<size_t>());
    EXPECT_EQ(vertices, want["vertices"].get<size_t>());
    EXPECT_EQ(m.triangleCount(), want["triangles"].get<size_t>());
    EXPECT_EQ(m.materials.size(), want["materials"].get<size_t>());
    EXPECT_EQ(m.textures.size(), want["textures"].get<size_t>());
    EXPECT_EQ(m.skins.size(), want["skins"].get<size_t>());
    EXPECT_EQ(joints, want["joints"].get<size_t>());
    EXPECT_TRUE(m.warnings.empty());
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // path begins with props/.
    if (rel.rfind("props/", 0) == 0) {
      // Props fill the unit box, as the built-in primitives do.
      Bounds box{{1e9f, 1e9f, 1e9f}, {-1e9f, -1e9f, -1e9f}};
      // The box starts inside out, with its minimum far above its maximum, so the first primitive
      // replaces both corners. The bounds are those of the mesh data; node transforms are not
      // applied.
      for (const ModelMesh& mesh : m.meshes)
        for (const ModelPrimitive& p : mesh.primitives) {
          Bounds pb = p.mesh.bounds();
          box.min = vmin(box.min, pb.min);
          box.max = vmax(box.max, pb.max);
        }
      // The unit box reaches from -0.5 to 0.5, and 0.1 is allowed beyond it on each side. The
      // height check that follows stops a model that is far too small from passing.
      for (float v : {box.min.x, box.min.y, box.min.z}) EXPECT_GE(v, -0.6f);
      for (float v : {box.max.x, box.max.y, box.max.z}) EXPECT_LE(v, 0.6f);
      EXPECT_GT(box.max.y - box.min.y, 0.8f);
    }
  }
}

// Bending the elbow 90 degrees about the mesh's Z swings the arm's tip; the
// vertices below the elbow stay where they were.
TEST(Model, ASkinnedArmFollowsItsElbow) {
  Model m;
  std::string error;
  ASSERT_TRUE(readModel(kModels / "test" / "sample.glb", &m, &error)) << error;
  const ModelSkin& skin = m.skins[0];
  const MeshData& arm = m.meshes[0].primitives[1].mesh;
  // Joint poses in the mesh's space: the shoulder at rest, the elbow turned.
  const Mat4 shoulder = Mat4::trs({0, 0, 0}, Quat::identity(), {1, 1, 1});
  const Mat4 elbow = shoulder * Mat4::trs({0, 0.5f, 0}, Quat::angleAxis(90, {0, 0, 1}), {1, 1, 1});
  // A skin matrix is the joint's pose times its inverse bind: a vertex is first taken into the
  // joint's own space and then placed by the pose. With the joints at rest the two cancel out, so
  // the vertices must come back unchanged.
  std::vector<Mat4> rest = {shoulder * skin.inverseBinds[0],
                            Mat4::trs({0, 0.5f, 0}, Quat::identity(), {1, 1, 1}) * skin.inverseBinds[1]};
  // A tip vertex at (0, 1, 0) is (0, 0.5, 0) seen from the elbow. Turned 90 degrees about Z it
  // lies 0.5 to the side at height 0, which puts it level with the elbow at y = 0.5.
  std::vector<Mat4> bent = {shoulder * skin.inverseBinds[0], elbow * skin.inverseBinds[1]};

  std::vector<Vec3> atRest = skinPositions(arm, rest);
  std::vector<Vec3> moved = skinPositions(arm, bent);
  ASSERT_EQ(moved.size(), arm.positions.size());
  size_t tip = 0;
  for (size_t i = 0; i < arm.positions.size(); ++i) {
    EXPECT_NEAR((atRest[i] - arm.positions[i]).magnitude(), 0.0f, 1e-4f) << "the bind pose is the mesh";
    // Keeps the index of the highest vertex in the unbent mesh, which is the arm's tip. It has to
    // be chosen from the original positions, since after bending the tip is no longer the highest
    // point by a clear margin.
    if (arm.positions[i].y > arm.positions[tip].y) tip = i;
    // The limit lies well below the elbow at 0.5, so vertices near the bend, which may follow both
    // joints, are left out of this check.
    if (arm.positions[i].y < 0.35f) {
      EXPECT_NEAR((moved[i] - arm.positions[i]).magnitude(), 0.0f, 1e-4f);
    }
  }
  // The tip, 0.5 m above the elbow, now lies 0.5 m to the side of it.
  Vec3 fromElbow = moved[tip] - Vec3{0, 0.5f, 0};
  EXPECT_NEAR(fromElbow.y, 0.0f, 0.02f);
  // The absolute value accepts either side, so the check does not depend on which way a positive
  // turn about Z goes.
  EXPECT_NEAR(std::fabs(fromElbow.x), 0.5f, 0.02f);
}

// Gives each test an empty temporary folder with a subfolder called inner, and removes it
// afterwards.
class DamagedModels : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Removing the folder first clears what an earlier process with the same id may have left
    // behind.
    dir_ = fs::temp_directory_path() / ("nh_models_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "inner");
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The name may include the subfolder, which must already exist. The stream is a temporary that
  // closes at the end of its statement, so the contents are on disk before the path is returned.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

// A minimal triangle whose buffer lives in `uri` (12 floats of positions).
std::string triangleGltf(const std::string& bufferUri, int viewBuffer = 0, const std::string& extra = "") {
  // The 36 bytes are three positions of three 4-byte floats. viewBuffer can point the view at a
  // buffer that does not exist, as there is just buffer 0. extra goes in before the last brace, so
  // it must begin with a comma.
  return R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
         R"("buffers":[{"uri":")" +
         bufferUri + R"(","byteLength":36}],"bufferViews":[{"buffer":)" + std::to_string(viewBuffer) +
         R"(,"byteLength":36}],"accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}])" +
         extra + "}";
}
const std::string kTriangleData =
    "data:application/octet-stream;base64,AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA";

TEST_F(DamagedModels, AreRefusedWithWhatIsWrong) {
  const std::vector<unsigned char> sample = bytesOf(kModels / "test" / "sample.glb");
  std::ofstream(dir_ / "cut.glb", std::ios::binary)
      .write(reinterpret_cast<const char*>(sample.data()), static_cast<std::streamsize>(sample.size() / 2));
  fs::create_directories(dir_ / "folder.glb");
  // The brackets are balanced, so this is well-formed JSON and the nesting alone is the reason to
  // refuse it.
  std::string deep =
      R"({"asset":{"version":"2.0"},"extras":)" + std::string(200, '[') + std::string(200, ']') + "}";

  struct Case {
    const char* name;
    std::string text;  // empty: the file is made above
    const char* expect;
  };
  // Each file is meant to have one thing wrong, and the expected text is the part of the message
  // that names it. In index.gltf the place to edit is found in a copy without extra; the offset
  // still holds because extra is added at the end, behind the edited part.
  const Case cases[] = {
      {"cut.glb", "", "truncated"},
      {"folder.glb", "", "no such model file"},
      {"empty.gltf", " ", "no JSON value"},
      {"words.glb", "this is not a model at all", "no .glb header"},
      {"version.gltf", R"({"asset":{"version":"1.0"}})", "expected 2"},
      {"deep.gltf", deep, "deeper"},
      {"huge.gltf", R"({"asset":{"version":"2.0"},"extras":1e999})", "1e999"},
      {"view.gltf", triangleGltf(kTriangleData, 5), "buffer 5 out of range"},
      {"inner/outside.gltf", triangleGltf("../outside.bin"), "outside the model's folder"},
      {"inner/absolute.gltf", triangleGltf((dir_ / "outside.bin").string()), "not found"},
      {"index.gltf",
       triangleGltf(kTriangleData, 0, R"(,"extensionsUsed":[])")
           .replace(triangleGltf(kTriangleData).find(R"("attributes":{"POSITION":0})"), 27,
                    R"("attributes":{"POSITION":7})"),
       "accessor 7 out of range"},
      {"model.obj", "o cube", "a model is a .gltf or .glb file"},
  };
  // The file exists and has the declared 36 bytes, so the two cases that refer to it are refused
  // for where it lies and not because the data is absent or too short.
  std::ofstream(dir_ / "outside.bin", std::ios::binary) << std::string(36, '\0');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::path p = c.text.empty() ? dir_ / c.name : write(c.name, c.text);
    Model m;
    std::string error;
    EXPECT_FALSE(readModel(p, &m, &error));
    // The message must name the file as well as the fault. Names with a folder, such as
    // inner/outside.gltf, must appear with that folder.
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    // A failed read leaves no nodes in the model, so a caller does not get half of one.
    EXPECT_TRUE(m.nodes.empty());
  }
}

TEST_F(DamagedModels, AMissingTextureIsAPlaceholderWithAWarning) {
  std::string text = triangleGltf(kTriangleData);
  // Takes off the closing brace so that more top-level members can be added; the appended text
  // ends with a brace of its own.
  text.pop_back();
  text += R"(,"images":[{"uri":"inner/missing.png"}],"textures":[{"source":0}],)"
          R"("materials":[{"name":"painted","pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}]})";
  text.replace(text.find(R"({"attributes":{"POSITION":0}})"), 29,
               R"({"attributes":{"POSITION":0},"material":0})");
  Model m;
  std::string error;
  ASSERT_TRUE(readModel(write("painted.gltf", text), &m, &error)) << error;
  // The missing image still takes its slot, so the material's index 0 stays valid and the triangle
  // loads as usual.
  ASSERT_EQ(m.textures.size(), 1u);
  EXPECT_TRUE(m.textures[0].missing());
  EXPECT_EQ(m.materials[0].baseColorTexture, 0);
  ASSERT_FALSE(m.warnings.empty());
  bool named = false;
  for (const std::string& w : m.warnings) named = named || w.find("painted.gltf") != std::string::npos;
  EXPECT_TRUE(named);
  EXPECT_EQ(m.triangleCount(), 1u);

  // An image that is there but does not decode says what the decoder found.
  write("inner/garbage.png", "these bytes are not a picture");
  // Both names are 17 characters long. The text still holds the first name because loading did not
  // change it.
  text.replace(text.find("inner/missing.png"), 17, "inner/garbage.png");
  Model garbled;
  ASSERT_TRUE(readModel(write("garbled.gltf", text), &garbled, &error)) << error;
  EXPECT_TRUE(garbled.textures[0].missing());
  bool reason = false;
  for (const std::string& w : garbled.warnings)
    reason = reason || w.find("image decoder says") != std::string::npos;
  EXPECT_TRUE(reason);
}

}  // namespace
