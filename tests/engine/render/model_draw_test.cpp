// MeshRenderers drawing model files and several material slots, seen
// through the render system's draw list. Skips itself without a display.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/geometry/model.h"
#include "engine/geometry/primitives.h"
#include "engine/platform/window.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/render/model_instance.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// One size serves the window, the projection and the screen size given to WorldToScreenPoint, so a
// projected point can be used as a pixel index. High DPI is turned off in the window for the same
// match.
constexpr int kW = 320, kH = 240;

// Window and renderer are made once for the suite and shared by its tests. The world, the
// RenderSystem and the asset root are set up or restored around each test, so tests may add
// objects and switch folders freely.
class ModelDrawTest : public ::testing::Test {
 protected:
  // Without a display both pointers stay null and SetUp skips the tests. A display without a
  // renderer is reported as a failure here, with the reason left in error by whichever create call
  // failed.
  static void SetUpTestSuite() {
    if (!displayAvailable()) return;
    std::string error;
    WindowDesc d;
    d.width = kW;
    d.height = kH;
    d.vsync = false;
    d.resizable = false;
    d.highDpi = false;
    d.msaaSamples = 0;
    window_ = Window::create(d, &error).release();
    if (window_) renderer_ = Renderer::create(*window_, &error).release();
    if (!renderer_) ADD_FAILURE() << "display present but no renderer: " << error;
  }
  static void TearDownTestSuite() {
    // The renderer was created on the window, so it goes first. Deleting null is harmless when
    // nothing was created.
    delete renderer_;
    delete window_;
    renderer_ = nullptr;
    window_ = nullptr;
  }
  void SetUp() override {
    if (!displayAvailable()) GTEST_SKIP() << "no display (run under scripts/xvfb-run.sh)";
    if (!renderer_) GTEST_SKIP() << "renderer unavailable";
    // Clears what an earlier test left, so the camera and light made below are the only objects a
    // test starts with.
    World::get().reset();
    Log::setQuiet(true);
    // Kept because scratchAssets points the asset root elsewhere; TearDown puts this one back.
    root_ = data::assetRoot();
    system_ = std::make_unique<RenderSystem>(*window_, *renderer_);
    GameObject* cam = GameObject::Create("Cam");
    cam->transform()->setPosition({0, 0.5f, -4});
    cam->AddComponent<Camera>();
    GameObject::Create("Sun")->AddComponent<Light>();
  }
  void TearDown() override {
    // The draw list names renderers by plain pointer, so the system is dropped before the world is
    // emptied.
    system_.reset();
    World::get().reset();
    data::setAssetRoot(root_);
    // dir_ is set only by scratchAssets, so tests that use the normal assets delete nothing.
    if (!dir_.empty()) fs::remove_all(dir_);
    Log::setQuiet(false);
  }
  // Returns the renderer so that a test can set its materials before the first render and later
  // find its draws by pointer. The pointer is good until the world is reset.
  MeshRenderer* object(const char* name, const std::string& mesh, Vec3 at = {}) {
    GameObject* go = GameObject::Create(name);
    go->transform()->setPosition(at);
    MeshRenderer* mr = go->AddComponent<MeshRenderer>();
    mr->mesh = mesh;
    return mr;
  }
  // Copies the matching entries in draw order, so a result can still be compared after another
  // render has replaced the list.
  std::vector<RenderSystem::SlotDraw> drawsOf(const MeshRenderer* mr) const {
    std::vector<RenderSystem::SlotDraw> out;
    for (const auto& d : system_->lastDraws())
      if (d.renderer == mr) out.push_back(d);
    return out;
  }
  // Log lines of `level` or worse written while `f` runs.
  static std::vector<std::string> logDuring(LogLevel level, const std::function<void()>& f) {
    std::vector<std::string> out;
    // Sinks must receive lines even though SetUp made the log quiet, or the tests that count
    // errors would see none. The comparison needs LogLevel to rise with severity.
    int sink = Log::addSink([&](LogLevel l, std::string_view msg) {
      if (l >= level) out.emplace_back(msg);
    });
    f();
    // The sink writes to the local list by reference, so it must be gone before this function
    // returns.
    Log::removeSink(sink);
    return out;
  }
  // An asset folder of its own, for files made by the test.
  fs::path scratchAssets() {
    dir_ = fs::temp_directory_path() / ("nh_model_draw_" + std::to_string(::getpid()));
    // Removes leftovers of an earlier run that had the same process id.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    data::setAssetRoot(dir_.string());
    return dir_;
  }

  static Window* window_;
  static Renderer* renderer_;
  std::unique_ptr<RenderSystem> system_;
  std::string root_;
  fs::path dir_;
};

Window* ModelDrawTest::window_ = nullptr;
Renderer* ModelDrawTest::renderer_ = nullptr;

TEST_F(ModelDrawTest, EverySlotOfABuiltInMeshIsADrawWithItsMaterial) {
  MaterialRef red = makeSharedMaterial({0.8f, 0.1f, 0.1f, 1});
  MaterialRef glow = makeSharedMaterial({1, 1, 0.2f, 0.4f});
  MeshRenderer* mr = object("TwoSlots", "cube");
  // The cube has one primitive but two materials are given, so the extra slot becomes a second
  // draw of the same mesh.
  mr->materials = {red, glow};
  system_->render(0);
  const auto draws = drawsOf(mr);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].slot, 0);
  EXPECT_EQ(draws[1].slot, 1);
  EXPECT_EQ(draws[0].mesh, draws[1].mesh) << "the second slot goes over the same mesh";
  EXPECT_EQ(draws[0].material, red.get());
  EXPECT_EQ(draws[1].material, glow.get());
  // Meshes counts the object once, draws counts its slots.
  EXPECT_EQ(system_->lastFrame().meshes, 1);
  EXPECT_EQ(system_->lastFrame().draws, 2);
}

TEST_F(ModelDrawTest, SlotsOfOneLookStillBatch) {
  MaterialRef red = makeSharedMaterial({0.8f, 0.1f, 0.1f, 1});
  MaterialRef blue = makeSharedMaterial({0.1f, 0.2f, 0.8f, 1});
  auto callsWith = [&](int objects) {
    // Each count starts from an empty world, which also removes the camera and light from SetUp.
    // The new camera stands further back so that the rows of boxes fit in view.
    World::get().reset();
    GameObject* cam = GameObject::Create("Cam");
    cam->transform()->setPosition({0, 0.5f, -8});
    cam->AddComponent<Camera>();
    // Four boxes to a row: i = 5 lands at x = 1 - 1.5 = -0.5 and z = 1. Four objects fill one row,
    // twelve fill three.
    for (int i = 0; i < objects; ++i)
      object("Box", "cube", {static_cast<float>(i % 4) - 1.5f, 0, static_cast<float>(i / 4)})->materials = {
          red, blue};
    system_->render(0);
    return renderer_->drawCallsLastFrame();
  };
  const int four = callsWith(4);
  // Both scenes use the same mesh and the same two materials, so three times the objects must not
  // add a single draw call.
  EXPECT_EQ(callsWith(12), four) << "two colours over one mesh stay one instanced call a pass";
}

TEST_F(ModelDrawTest, AModelFileDrawsItsPrimitivesWithTheirMaterials) {
  MeshRenderer* book = object("Book", "models/props/book.glb");
  MeshRenderer* block = object("Block", "models/props/toyblock.glb", {1.5f, 0, 0});
  MaterialRef red = makeSharedMaterial({0.8f, 0.1f, 0.1f, 1});
  MeshRenderer* repainted = object("Repainted", "models/props/book.glb", {-1.5f, 0, 0});
  // Only slot 0 is given; the file has two primitives, so slot 1 has to fall back to the file's
  // own material.
  repainted->materials = {red};
  system_->render(0);

  const auto pages = drawsOf(book);
  ASSERT_EQ(pages.size(), 2u) << "cover and pages";
  EXPECT_NE(pages[0].mesh, pages[1].mesh);
  EXPECT_FALSE(pages[0].placeholder);
  EXPECT_NE(pages[0].material->color, pages[1].material->color) << "each primitive has its own material";
  const auto painted = drawsOf(repainted);
  ASSERT_EQ(painted.size(), 2u);
  EXPECT_EQ(painted[0].material, red.get()) << "a given slot overrides the file's material";
  EXPECT_EQ(painted[1].material, pages[1].material) << "an absent slot keeps the file's";
  const auto cube = drawsOf(block);
  ASSERT_FALSE(cube.empty());
  EXPECT_TRUE(cube[0].material->mainTexture) << "the block's base colour texture was uploaded";
  // Three renderers but two files, since both books count as one.
  EXPECT_EQ(system_->modelsLoaded(), 2u);
}

TEST_F(ModelDrawTest, RenderersOfOneFileShareOneUpload) {
  MeshRenderer* a = object("A", "models/props/duck.glb");
  MeshRenderer* b = object("B", "models/props/duck.glb", {1, 0, 0});
  // This path names the same file by a detour, so uploads have to be keyed on the resolved path
  // and not on the text.
  MeshRenderer* c = object("C", "models/props/../props/duck.glb", {-1, 0, 0});
  system_->render(0);
  const auto da = drawsOf(a), db = drawsOf(b), dc = drawsOf(c);
  ASSERT_EQ(da.size(), 3u);
  ASSERT_EQ(db.size(), da.size());
  ASSERT_EQ(dc.size(), da.size());
  for (size_t i = 0; i < da.size(); ++i) {
    EXPECT_EQ(da[i].mesh, db[i].mesh);
    EXPECT_EQ(da[i].mesh, dc[i].mesh) << "one file under two spellings is still one upload";
    EXPECT_EQ(da[i].material, db[i].material);
  }
  system_->render(0);
  // da is a copy from the first frame; an equal mesh id means nothing was uploaded again.
  EXPECT_EQ(drawsOf(a)[0].mesh, da[0].mesh) << "the next frame reuses the upload";
  EXPECT_EQ(system_->modelsLoaded(), 1u);
}

TEST_F(ModelDrawTest, AFileThatDoesNotReadIsAMagentaBoxWithOneError) {
  MeshRenderer* gone = object("Gone", "models/props/nope.glb");
  MeshRenderer* again = object("Again", "models/props/nope.glb", {1, 0, 0});
  // A path that climbs out of the asset folder is refused and handled like an unreadable file.
  MeshRenderer* out = object("Out", "../outside.glb", {-1, 0, 0});
  // Three renderers over two frames meet a bad file six times, yet only two different files may be
  // reported. The errors come in the order the objects were made.
  const auto errors = logDuring(LogLevel::Error, [&] {
    system_->render(0);
    system_->render(0);
  });
  ASSERT_EQ(errors.size(), 2u) << "once a file, however many renderers or frames";
  EXPECT_NE(errors[0].find("nope.glb"), std::string::npos) << errors[0];
  EXPECT_NE(errors[1].find("outside"), std::string::npos) << errors[1];
  for (const MeshRenderer* mr : {gone, again, out}) {
    const auto d = drawsOf(mr);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_TRUE(d[0].placeholder);
    EXPECT_EQ(d[0].material->color, (Color{1, 0, 1, 1}));
  }
  EXPECT_EQ(system_->lastFrame().placeholders, 3);
  const PixelImage img = renderer_->readPixels();
  // Counts pixels close to pure magenta. The limit of 500 is under 1% of the 320 x 240 frame,
  // enough to rule out stray pixels without depending on exact box sizes.
  int magenta = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const Color p = img.pixel(x, y);
      magenta += p.r > 0.9f && p.g < 0.1f && p.b > 0.9f;
    }
  EXPECT_GT(magenta, 500) << "the placeholders are seen";
}

TEST_F(ModelDrawTest, AMissingTextureIsDrawnAsAChecker) {
  const fs::path dir = scratchAssets();
  // One triangle whose material names a picture that is not there.
  std::ofstream(dir / "painted.gltf")
      << R"({"asset":{"version":"2.0"},"scenes":[{"nodes":[0]}],"nodes":[{"mesh":0}],)"
         R"("meshes":[{"primitives":[{"attributes":{"POSITION":0},"material":0}]}],)"
         R"("buffers":[{"uri":"data:application/octet-stream;base64,)"
         R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA","byteLength":36}],)"
         R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
         R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}],)"
         R"("images":[{"uri":"missing.png"}],"textures":[{"source":0}],)"
         R"("materials":[{"pbrMetallicRoughness":{"baseColorTexture":{"index":0}}}]})";
  // The temporary stream above is closed at the end of its statement, so the file is complete
  // before the render reads it.
  MeshRenderer* a = object("A", "painted.gltf");
  MeshRenderer* b = object("B", "painted.gltf", {1, 0, 0});
  const auto first = logDuring(LogLevel::Warning, [&] { system_->render(0); });
  bool named = false;
  // Other warnings may come along; one naming the picture is enough.
  for (const std::string& w : first) named = named || w.find("missing.png") != std::string::npos;
  EXPECT_TRUE(named) << "the reader's warning names the picture";
  EXPECT_TRUE(logDuring(LogLevel::Warning, [&] { system_->render(0); }).empty()) << "logged once";
  const auto da = drawsOf(a), db = drawsOf(b);
  ASSERT_EQ(da.size(), 1u);
  EXPECT_FALSE(da[0].placeholder) << "the model itself is fine";
  EXPECT_TRUE(da[0].material->mainTexture) << "the checker stands in for the picture";
  ASSERT_EQ(db.size(), 1u);
  // Both renderers must get the same checker texture, not one each.
  EXPECT_EQ(db[0].material->mainTexture, da[0].material->mainTexture);
}

TEST_F(ModelDrawTest, NodeObjectsDrawTheirOwnMeshFromTheFilesUpload) {
  MeshRenderer* whole = object("Whole", "models/test/sample.glb");
  GameObject* go = GameObject::Create("Parts");
  // The object stays inactive until its model is named, so that the component finds the name when
  // activation builds the node objects. They can be looked up right after, before any render.
  go->SetActive(false);
  go->transform()->setPosition({1.5f, 0, 0});
  go->AddComponent<ModelInstance>()->model = "models/test/sample.glb";
  go->SetActive(true);
  Transform* body = go->transform()->Find("SampleRoot/Body");
  ASSERT_NE(body, nullptr);
  const MeshRenderer* part = body->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(part, nullptr);
  // The part after # picks one node of the file. Elbow is a joint without a mesh, so there is
  // nothing to draw and the placeholder appears.
  MeshRenderer* wrong = object("Wrong", "models/test/sample.glb#Elbow", {-1.5f, 0, 0});
  const auto errors = logDuring(LogLevel::Error, [&] { system_->render(0); });
  const auto all = drawsOf(whole), mine = drawsOf(part);
  ASSERT_EQ(all.size(), 2u);
  ASSERT_EQ(mine.size(), 2u) << "the body's two primitives";
  // Equal mesh ids and material pointers show that the node object borrows from the file's upload
  // instead of making its own.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(mine[i].mesh, all[i].mesh) << "one upload for the file and its nodes";
    EXPECT_EQ(mine[i].material, all[i].material);
    EXPECT_FALSE(mine[i].placeholder);
  }
  EXPECT_EQ(system_->modelsLoaded(), 1u);
  ASSERT_EQ(errors.size(), 1u) << "a node without a mesh is named once";
  EXPECT_NE(errors[0].find("Elbow"), std::string::npos) << errors[0];
  ASSERT_EQ(drawsOf(wrong).size(), 1u);
  EXPECT_TRUE(drawsOf(wrong)[0].placeholder);
}

// The sample's arm as objects, its root put at the origin facing +Z: the arm
// stands along +Y in front of the camera, and turning the Elbow object bends
// the drawn mesh as the CPU skinning says.
TEST_F(ModelDrawTest, TurningAJointObjectBendsTheSkinnedMesh) {
  Camera* cam = nullptr;
  for (const auto& go : World::get().objects())
    if (Camera* c = go->GetComponent<Camera>()) cam = c;
  ASSERT_NE(cam, nullptr);
  // On black, any brightness found by the covered helper comes from the mesh.
  cam->background = {0, 0, 0, 1};
  GameObject* go = GameObject::Create("Puppet");
  go->SetActive(false);
  go->AddComponent<ModelInstance>()->model = "models/test/sample.glb";
  go->SetActive(true);
  Transform* root = go->transform()->Find("SampleRoot");
  Transform* elbow = go->transform()->Find("SampleRoot/Shoulder/Elbow");
  ASSERT_NE(root, nullptr);
  ASSERT_NE(elbow, nullptr);
  // The same reset is made on the Model read below. Both must hold the same pose, or the CPU
  // joints and the drawn ones would differ.
  root->localPosition = Vec3{};
  root->localRotation = Quat::identity();
  const MeshRenderer* body =
      go->transform()->Find("SampleRoot/Body")->gameObject()->GetComponent<MeshRenderer>();

  Model model;
  std::string error;
  ASSERT_TRUE(readModel(fs::path(data::assetRoot()) / "models/test/sample.glb", &model, &error)) << error;
  int bodyNode = -1, elbowNode = -1;
  for (size_t i = 0; i < model.nodes.size(); ++i) {
    if (model.nodes[i].name == "Body") bodyNode = static_cast<int>(i);
    if (model.nodes[i].name == "Elbow") elbowNode = static_cast<int>(i);
  }
  ASSERT_GE(bodyNode, 0);
  ASSERT_GE(elbowNode, 0);
  // This changes only the test's own copy of the model; the drawn objects are posed through their
  // transforms.
  ModelNode& top = model.nodes[static_cast<size_t>(model.roots[0])];
  top.position = Vec3{};
  top.rotation = Quat::identity();
  const MeshData& arm = model.meshes[0].primitives[1].mesh;
  const ModelSkin& skin = model.skins[0];
  // What the CPU makes of the same pose: joint matrices in the mesh node's space.
  auto cpuJoints = [&] {
    const std::vector<Mat4> world = nodeWorldMatrices(model);
    const Mat4 toMesh = world[static_cast<size_t>(bodyNode)].inverse();
    std::vector<Mat4> out;
    for (size_t i = 0; i < skin.joints.size(); ++i)
      out.push_back(toMesh * world[static_cast<size_t>(skin.joints[i])] * skin.inverseBinds[i]);
    return out;
  };
  // Returns how many of the 3 x 3 pixels around the projected point are lit, from 0 to 9. It reads
  // the last rendered frame, so a render must come before it.
  auto covered = [&](Vec3 world) {
    const PixelImage img = renderer_->readPixels();
    const Vec3 s = cam->WorldToScreenPoint(world, {static_cast<float>(kW), static_cast<float>(kH)});
    int lit = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const Color p = img.pixel(static_cast<int>(s.x) + dx, static_cast<int>(s.y) + dy);
        lit += p.r + p.g + p.b > 0.15f;
      }
    return lit;
  };

  // Multiplying on the right turns the elbow about its own Z axis, on top of its rest rotation.
  const Quat turn = elbow->localRotation.get() * Quat::angleAxis(90, {0, 0, 1});
  model.nodes[static_cast<size_t>(elbowNode)].rotation = turn;
  const std::vector<Mat4> bentJoints = cpuJoints();
  const std::vector<Vec3> bent = skinPositions(arm, bentJoints);
  // The middle of the tip's cap, bent: only the bent arm reaches it.
  Vec3 cap{};
  int capVertices = 0;
  // Vertices are chosen by their unbent height but their bent positions are summed; dividing by
  // the count gives the middle of the cap. Body's matrix then takes it from mesh space to the
  // world.
  for (size_t i = 0; i < arm.positions.size(); ++i)
    if (arm.positions[i].y > 0.85f) cap = cap + bent[i], ++capVertices;
  ASSERT_GT(capVertices, 0);
  const Vec3 probe = body->transform()->localToWorldMatrix().transformPoint(cap * (1.0f / capVertices));
  // The straight arm stands along Y near x = 0, so a probe this far out can tell the two poses
  // apart.
  ASSERT_GT(std::fabs(probe.x), 0.3f) << "the tip swings to the side, not towards the camera";

  // The unbent frame comes first: without its zero, the later nine could be something that was
  // always there.
  system_->render(0);
  EXPECT_EQ(covered(probe), 0) << "the straight arm does not reach the probe";
  elbow->localRotation = turn;
  system_->render(0);
  EXPECT_EQ(covered(probe), 9) << "the bent arm covers the probe";

  const auto draws = drawsOf(body);
  ASSERT_EQ(draws.size(), 2u);
  for (const auto& d : draws) {
    // The drawn joints are compared with the CPU's one matrix element at a time, so a wrong space
    // or joint order shows even if the probe happens to be covered.
    ASSERT_EQ(d.joints.size(), bentJoints.size()) << "both primitives of the skinned node carry the joints";
    for (size_t j = 0; j < bentJoints.size(); ++j)
      for (int k = 0; k < 16; ++k) EXPECT_NEAR(d.joints[j].m[k], bentJoints[j].m[k], 1e-4f) << j << "," << k;
  }
}

// Straight through the renderer: what the model materials rely on.
TEST_F(ModelDrawTest, VertexColoursMultiplyTheColourAndEmissionAdds) {
  MeshData painted = primitives::cube();
  // Linear 0.2159 is sRGB 0.5: the colour is multiplied before it turns linear.
  painted.colors.assign(painted.positions.size(), Color{0.2159f, 1, 0, 1});
  const MeshId coloured = renderer_->createMesh(painted);
  const MeshId plain = renderer_->createMesh(primitives::cube());
  ASSERT_TRUE(coloured);
  ASSERT_TRUE(plain);
  Material white;
  white.unlit = true;
  Material dark;  // lit black: only its emission shows
  dark.color = {0, 0, 0, 1};
  dark.specular = 0;
  dark.emissive = {0, 0, 1};
  // Draws one frame with the renderer alone and returns its centre pixel. The camera sits at the
  // origin looking along +Z and the cube is 3 m ahead, so that pixel is on its near face.
  auto shot = [&](MeshId mesh, const Material& m) {
    renderer_->beginFrame({0, 0, 0, 1});
    renderer_->setCamera(Mat4::view({}, Quat::identity()),
                         Mat4::perspective(60, static_cast<float>(kW) / kH, 0.1f, 100), {});
    // The light travels along +Z, straight onto the face the camera sees. The unlit material must
    // ignore it, and the black one without specular must show none of it.
    renderer_->setDirectionalLight({0, 0, 1}, Color::white(), 1, {0.2f, 0.2f, 0.2f});
    renderer_->draw(mesh, m, Mat4::trs({0, 0, 3}, Quat::identity(), Vec3::one()));
    renderer_->endFrame();
    return renderer_->readPixels().pixel(kW / 2, kH / 2);
  };
  const Color c = shot(coloured, white);
  // Red has to come back near 0.5 while green stays full and blue empty, so each channel is
  // multiplied on its own.
  EXPECT_NEAR(c.r, 0.5f, 0.03f);
  EXPECT_GT(c.g, 0.97f);
  EXPECT_LT(c.b, 0.03f);
  const Color w = shot(plain, white);
  // Full white sums to 3. This mesh has no colours, so the missing attribute must act as 1 and not
  // as 0.
  EXPECT_GT(w.r + w.g + w.b, 2.9f) << "no vertex colours: the white default";
  const Color e = shot(plain, dark);
  EXPECT_GT(e.b, 0.95f);
  EXPECT_LT(e.r + e.g, 0.05f);
  // The renderer is shared by the suite and outlives this test, so the meshes are released by
  // hand.
  renderer_->destroyMesh(coloured);
  renderer_->destroyMesh(plain);
}

}  // namespace
}  // namespace engine
