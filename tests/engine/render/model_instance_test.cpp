// A model's node tree as child objects: the tree and its transforms, the
// renderers of the mesh nodes, prefabs instantiated at run time, a name
// clash with a child already there, and the loader's checks of the fields.
// No window needed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/geometry/model.h"
#include "engine/render/components.h"
#include "engine/render/model_files.h"
#include "engine/render/model_instance.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// One triangle: what a node's mesh needs to be a mesh.
constexpr const char* kTriangle =
    R"("meshes":[{"primitives":[{"attributes":{"POSITION":0}}]}],)"
    R"("buffers":[{"uri":"data:application/octet-stream;base64,)"
    R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA","byteLength":36}],)"
    R"("bufferViews":[{"buffer":0,"byteLength":36}],)"
    R"("accessors":[{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}])";

// Checks how a model file's nodes turn into child objects, using a throwaway asset folder that
// holds a copy of the sample model. The same copy is read straight into sample_, which is the
// expected tree that expectSampleTree compares objects with. Tests make objects in two ways:
// load() sends scene JSON through the loader's checks and then builds it, while others create
// objects and add the component by hand. The world, the asset root and the log's quiet flag are
// global, so SetUp and TearDown set and restore them around each test.
class ModelInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    World::get().reset();
    Log::setQuiet(true);
    data::installSceneLoader();
    registerRenderComponents();
    // The process id keeps test processes running side by side out of each other's folder. The
    // remove_all that follows clears what an earlier process with the same id may have left.
    root_ = fs::temp_directory_path() / ("nh_model_instance_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "models");
    // Saved before setAssetRoot replaces it: the copy below reads the sample from the old root,
    // and TearDown puts the old root back.
    oldRoot_ = data::assetRoot();
    fs::copy_file(fs::path(oldRoot_) / "models/test/sample.glb", root_ / "models/sample.glb");
    data::setAssetRoot(root_.string());
    std::string error;
    // A fatal failure here keeps the test body from running, so tests can rely on sample_ being
    // filled.
    ASSERT_TRUE(readModel(root_ / "models/sample.glb", &sample_, &error)) << error;
  }
  void TearDown() override {
    World::get().reset();
    data::setAssetRoot(oldRoot_);
    fs::remove_all(root_);
    Log::setQuiet(false);
  }
  // A glTF of one-triangle nodes: `nodes` is the JSON array of the nodes.
  void writeTree(const std::string& rel, const std::string& nodes, const std::string& roots = "[0]") {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before anyone reads it. A node's "mesh":0 means the one mesh in kTriangle. With the default
    // roots only node 0 is a root; a tree with more of them passes its own list.
    std::ofstream(root_ / rel) << R"({"asset":{"version":"2.0"},"scenes":[{"nodes":)" << roots
                               << R"(}],"nodes":)" << nodes << "," << kTriangle << "}";
  }
  // Returns an empty string when the scene was built, else the text of the first error only, or
  // "refused" if there was no error to quote. Nothing is built from a scene that fails its checks.
  std::string load(const std::string& objects) {
    std::vector<data::LoadError> errors;
    auto prepared =
        data::prepareSceneText(R"({"name": "T", "objects": [)" + objects + "]}", "t.json", &errors);
    if (!prepared) return errors.empty() ? "refused" : errors.front().text();
    prepared.build();
    return "";
  }
  // Collects messages of level Error and above while f runs, copying each one because the sink is
  // only handed a view. An ASSERT that fails inside f leaves just that lambda, so the sink is
  // still removed afterwards, before out goes away.
  static std::vector<std::string> errorsDuring(const std::function<void()>& f) {
    std::vector<std::string> out;
    int sink = Log::addSink([&](LogLevel l, std::string_view msg) {
      if (l >= LogLevel::Error) out.emplace_back(msg);
    });
    f();
    Log::removeSink(sink);
    return out;
  }
  const ModelNode& node(const std::string& name) const {
    for (const ModelNode& n : sample_.nodes)
      if (n.name == name) return n;
    // The function returns a reference, so a miss needs an object that outlives the call. The test
    // is marked as failed and goes on with a default node.
    static const ModelNode none;
    ADD_FAILURE() << "no node " << name;
    return none;
  }
  static bool near(Vec3 a, Vec3 b) {
    return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
  }
  // A quaternion and its negation are the same rotation, so the sign of the dot product is
  // dropped: q against -q gives -1, then 1, and passes. For unit quaternions the dot is the cosine
  // of half the angle between them, so this limit lets through about half a degree.
  static bool near(Quat a, Quat b) {
    return std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) > 1 - 1e-5f;
  }
  // Checks the object tree under `top` against the sample's nodes.
  void expectSampleTree(const Transform* top) {
    // The ASSERTs in this helper return from the helper only; the calling test carries on after a
    // failure.
    ASSERT_EQ(top->childCount(), 1);
    const Transform* root = top->Find("SampleRoot");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childCount(), 2);
    for (const char* path :
         {"SampleRoot", "SampleRoot/Body", "SampleRoot/Shoulder", "SampleRoot/Shoulder/Elbow"}) {
      SCOPED_TRACE(path);
      const Transform* t = top->Find(path);
      ASSERT_NE(t, nullptr);
      // The last part of the path is the node's name: "SampleRoot/Shoulder/Elbow" gives "Elbow".
      // For "SampleRoot" rfind finds no slash and returns npos, and npos + 1 wraps to 0, so the
      // whole string is taken.
      const std::string leaf = std::string(path).substr(std::string(path).rfind('/') + 1);
      const ModelNode& n = node(leaf);
      EXPECT_TRUE(near(t->localPosition, n.position));
      EXPECT_TRUE(near(t->localRotation, n.rotation));
      EXPECT_TRUE(near(t->localScale, n.scale));
      const MeshRenderer* mr = t->gameObject()->GetComponent<MeshRenderer>();
      EXPECT_EQ(mr != nullptr, n.mesh >= 0) << "a renderer exactly on the nodes with a mesh";
      if (mr) {
        // A part's renderer names its mesh as the model's path, '#' and the node's name, for
        // example "models/sample.glb#Body", the same form a scene can write by hand.
        EXPECT_EQ(mr->mesh, "models/sample.glb#" + leaf);
      }
    }
  }

  fs::path root_;
  std::string oldRoot_;
  Model sample_;
};

TEST_F(ModelInstanceTest, TheNodeTreeBecomesChildObjectsWithTheNodeTransforms) {
  ASSERT_EQ(load(R"({"name": "Arm", "layer": 5, "components": [)"
                 R"({"type": "ModelInstance", "model": "models/sample.glb"}]})"),
            "");
  // load() hands back no objects, so the test looks for its own by name in the world.
  GameObject* arm = nullptr;
  for (const auto& go : World::get().objects())
    if (go->name == "Arm") arm = go.get();
  ASSERT_NE(arm, nullptr);
  expectSampleTree(arm->transform());
  EXPECT_EQ(arm->transform()->Find("SampleRoot/Shoulder/Elbow")->gameObject()->layer, 5)
      << "the parts take the object's layer";
  // Where the tree puts the elbow is where the file does.
  const std::vector<Mat4> world = nodeWorldMatrices(sample_);
  for (size_t i = 0; i < sample_.nodes.size(); ++i)
    if (sample_.nodes[i].name == "Elbow") {
      // Arm is given no transform in the scene, so the elbow's world position can be compared
      // directly with the file's. Transforming the zero point yields the node's own origin.
      const Vec3 p = arm->transform()->Find("SampleRoot/Shoulder/Elbow")->position();
      EXPECT_TRUE(near(p, world[i].transformPoint({})));
    }
}

// A chest hidden until its objective comes up: its parts are made as the
// scene loads, so showing it in play makes no objects (and no allocations).
TEST_F(ModelInstanceTest, AHiddenSceneObjectGetsItsTreeAsTheSceneLoads) {
  // Two ways of being hidden are covered: Hidden is inactive itself, while Under is active but
  // sits below the inactive Shelf. That is why Shelf, the parent, is the one switched on further
  // down.
  const auto errors = errorsDuring([&] {
    ASSERT_EQ(load(R"({"name": "Hidden", "active": false, "components": [)"
                   R"({"type": "ModelInstance", "model": "models/sample.glb"}]},)"
                   R"({"name": "Shelf", "active": false, "children": [{"name": "Under", "components": [)"
                   R"({"type": "ModelInstance", "model": "models/sample.glb"}]}]})"),
              "");
    GameObject* hidden = nullptr;
    GameObject* under = nullptr;
    for (const auto& go : World::get().objects()) {
      if (go->name == "Hidden") hidden = go.get();
      if (go->name == "Under") under = go.get();
    }
    ASSERT_NE(hidden, nullptr);
    ASSERT_NE(under, nullptr);
    EXPECT_TRUE(hidden->GetComponent<ModelInstance>()->built());
    expectSampleTree(hidden->transform());
    expectSampleTree(under->transform());
    // Counted after the load and before either object is shown, so any part made late would raise
    // the number.
    const size_t objects = World::get().objects().size();
    hidden->SetActive(true);
    under->transform()->parent()->gameObject()->SetActive(true);
    EXPECT_EQ(World::get().objects().size(), objects) << "showing them makes nothing more";
    expectSampleTree(hidden->transform());
  });
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ModelInstanceTest, PrefabCopiesEachGetOneTree) {
  GameObject* templ = World::get().createTemplate("Puppet");
  templ->AddComponent<ModelInstance>()->model = "models/sample.glb";
  EXPECT_EQ(templ->transform()->childCount(), 0) << "a template makes no children";
  const auto errors = errorsDuring([&] {
    GameObject* a = Instantiate(templ);
    GameObject* b = Instantiate(templ, Vec3{2, 0, 0}, Quat::identity());
    expectSampleTree(a->transform());
    expectSampleTree(b->transform());
    EXPECT_NE(a->transform()->Find("SampleRoot/Body"), b->transform()->Find("SampleRoot/Body"));
    // The source already has its tree here, unlike the template. If the copy built a second one
    // over the children it brought along, expectSampleTree would find the wrong child count or the
    // names would clash and log errors.
    GameObject* c = Instantiate(a);  // a live copy brings its children along
    EXPECT_TRUE(c->GetComponent<ModelInstance>()->built());
    expectSampleTree(c->transform());
  });
  EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(ModelInstanceTest, ANodeNamedAsAChildAlreadyThereIsReportedAndSkipped) {
  GameObject* go = GameObject::Create("Holder");
  // Kept inactive while the child and the model's name are put in place. The tree is then made by
  // SetActive(true), inside errorsDuring, where the clash can be recorded.
  go->SetActive(false);
  GameObject::Create("SampleRoot", go->transform());
  go->AddComponent<ModelInstance>()->model = "models/sample.glb";
  const auto errors = errorsDuring([&] { go->SetActive(true); });
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("'SampleRoot'"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("Holder"), std::string::npos) << errors[0];
  EXPECT_EQ(go->transform()->childCount(), 1);
  EXPECT_EQ(go->transform()->Find("SampleRoot")->childCount(), 0) << "the old child is left as it was";
}

// A character authored as parts takes a skinned mesh over them: the parts
// the model names are its joint objects, kept with what hangs on them.
TEST_F(ModelInstanceTest, AdoptChildrenMakesExistingChildrenTheNodesObjects) {
  // The authored parts differ from the file on purpose: SampleRoot and Shoulder have positions of
  // their own, Marker is no node of the model, Body already has a renderer, and Shoulder lacks its
  // Elbow.
  ASSERT_EQ(load(R"({"name": "Holder", "layer": 3, "components": [)"
                 R"({"type": "ModelInstance", "model": "models/sample.glb", "adoptChildren": true}],)"
                 R"("children": [{"name": "SampleRoot", "transform": {"position": [0, 2, 0]}, "children": [)"
                 R"({"name": "Marker"},)"
                 R"({"name": "Body", "components": [{"type": "MeshRenderer", "mesh": "cube"}]},)"
                 R"({"name": "Shoulder", "transform": {"position": [0, 0, 1]}}]}]})"),
            "");
  GameObject* holder = nullptr;
  const auto errors = errorsDuring([&] {
    for (const auto& go : World::get().objects())
      if (go->name == "Holder") holder = go.get();
  });
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_NE(holder, nullptr);
  const Transform* top = holder->transform();
  ASSERT_EQ(top->childCount(), 1) << "the existing child stands for the node; no second one";
  const Transform* root = top->Find("SampleRoot");
  EXPECT_TRUE(near(root->localPosition, Vec3{0, 2, 0})) << "an adopted object keeps its own transform";
  // Marker, Body and Shoulder: the two that match nodes are adopted, not doubled.
  EXPECT_EQ(root->childCount(), 3);
  EXPECT_NE(top->Find("SampleRoot/Marker"), nullptr) << "what hangs on a part stays";
  EXPECT_EQ(top->Find("SampleRoot/Body")->gameObject()->GetComponent<MeshRenderer>()->mesh, "cube")
      << "a renderer already there is kept";
  EXPECT_TRUE(near(top->Find("SampleRoot/Shoulder")->localPosition, Vec3{0, 0, 1}));
  // Below an adopted part, a node it lacks is made as usual.
  const Transform* elbow = top->Find("SampleRoot/Shoulder/Elbow");
  ASSERT_NE(elbow, nullptr);
  EXPECT_TRUE(near(elbow->localPosition, node("Elbow").position));
  EXPECT_EQ(elbow->gameObject()->layer, 3);
}

// An adopted mesh node without a renderer gets the node's.
TEST_F(ModelInstanceTest, AnAdoptedMeshNodeGetsTheNodesRenderer) {
  GameObject* go = GameObject::Create("Holder");
  go->SetActive(false);
  // This pointer is used again after the object is activated, which works because adoption keeps
  // the existing object instead of replacing it.
  Transform* root = GameObject::Create("SampleRoot", go->transform())->transform();
  GameObject::Create("Body", root);
  auto* mi = go->AddComponent<ModelInstance>();
  mi->model = "models/sample.glb";
  mi->adoptChildren = true;
  const auto errors = errorsDuring([&] { go->SetActive(true); });
  EXPECT_TRUE(errors.empty()) << errors.front();
  const MeshRenderer* mr = root->Find("Body")->gameObject()->GetComponent<MeshRenderer>();
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(mr->mesh, "models/sample.glb#Body");
  EXPECT_NE(root->Find("Shoulder/Elbow"), nullptr);
}

TEST_F(ModelInstanceTest, AModelThatCannotBecomeObjectsIsALoadErrorNamingTheFileAndField) {
  std::ofstream(root_ / "models/broken.glb") << "not a model";
  // The two Legs are siblings, so the path "Top/Leg" could mean either one.
  writeTree("models/twins.gltf", R"([{"name":"Top","children":[1,2]},{"name":"Leg"},{"name":"Leg"}])");
  writeTree("models/slash.gltf", R"([{"name":"A/B","mesh":0}])");
  // A skin of one joint more than can be drawn.
  std::string nodes = R"([{"name":"Skinned","mesh":0,"skin":0},{"name":"J0","children":[2]})";
  std::string joints = "[1";
  for (int j = 1; j <= kMaxSkinJoints; ++j) {
    // Node 0 is the skinned mesh, so joint Jj is node j + 1 and its child is node j + 2: J1 is
    // node 2 with child 3. The last joint gets no child. With J0 included, the list runs from 1 to
    // kMaxSkinJoints + 1, which is 49 joints for a limit of 48.
    nodes += R"(,{"name":"J)" + std::to_string(j) + "\"" +
             (j < kMaxSkinJoints ? R"(,"children":[)" + std::to_string(j + 2) + "]" : "") + "}";
    joints += "," + std::to_string(j + 1);
  }
  nodes += "]";
  writeTree("models/manyjoints.gltf", nodes, "[0,1]");
  {
    std::string text;
    std::ifstream in(root_ / "models/manyjoints.gltf");
    // Reading up to a NUL takes in the whole file, since the JSON text contains none.
    std::getline(in, text, '\0');
    // writeTree ends the file with the closing brace and no newline, so the last character is that
    // brace and the skins go in just before it.
    text.insert(text.size() - 1, R"(,"skins":[{"name":"Long","joints":)" + joints + "]}]");
    std::ofstream(root_ / "models/manyjoints.gltf") << text;
  }
  // The two P nodes have different parents, so the rule about siblings is not broken. They clash
  // because both have a mesh, and "#P" could not tell them apart.
  writeTree("models/meshtwins.gltf",
            R"([{"name":"P","mesh":0},{"name":"Q","children":[2]},{"name":"P","mesh":0}])", "[0,1]");
  struct Case {
    const char* model;
    const char* expect;  // empty: loads
  };
  // The joint counts are spelled out in the expected text while the file is generated from
  // kMaxSkinJoints, so a change of that limit means changing these strings and the one at the end
  // of the test.
  const Case cases[] = {
      {"models/sample.glb", ""},
      {"models/nope.glb", "nope.glb"},
      {"models/broken.glb", "broken.glb"},
      {"../sample.glb", "not a path inside the assets"},
      {"models/sample.glb#Body", "not a .glb or .gltf file"},
      {"cube", "not a .glb or .gltf file"},
      {"models/twins.gltf", "two nodes named 'Leg' under 'Top'"},
      {"models/slash.gltf", "'A/B'"},
      {"models/meshtwins.gltf", "two nodes with a mesh are named 'P'"},
      {"models/manyjoints.gltf", "the skin 'Long' has 49 joints; at most 48"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    const std::string fault = load(R"({"name": "M", "components": [{"type": "ModelInstance", "model": ")" +
                                   std::string(c.model) + R"("}]})");
    if (!*c.expect) {
      EXPECT_EQ(fault, "");
      continue;
    }
    EXPECT_NE(fault.find("t.json"), std::string::npos) << fault;
    EXPECT_NE(fault.find("model"), std::string::npos) << fault;
    EXPECT_NE(fault.find(c.expect), std::string::npos) << fault;
  }
  // Drawn whole, the same file is refused too.
  const std::string whole =
      load(R"({"name": "W", "components": [{"type": "MeshRenderer", "mesh": "models/manyjoints.gltf"}]})");
  EXPECT_NE(whole.find("manyjoints.gltf: the skin 'Long' has 49 joints"), std::string::npos) << whole;
}

TEST_F(ModelInstanceTest, AMeshRendererPicksANodeWithAMeshByName) {
  // Three different refusals are kept apart: a node that exists but has no mesh, a name that no
  // node has, and a file that is not there.
  const struct {
    const char* mesh;
    const char* expect;
  } cases[] = {
      {"models/sample.glb#Body", ""},
      {"models/sample.glb#Elbow", "the node 'Elbow' has no mesh"},
      {"models/sample.glb#Tail", "no node 'Tail'"},
      {"models/nope.glb#Body", "nope.glb"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mesh);
    const std::string fault = load(R"({"name": "P", "components": [{"type": "MeshRenderer", "mesh": ")" +
                                   std::string(c.mesh) + R"("}]})");
    if (!*c.expect) {
      EXPECT_EQ(fault, "");
      continue;
    }
    EXPECT_NE(fault.find("mesh"), std::string::npos) << fault;
    EXPECT_NE(fault.find(c.expect), std::string::npos) << fault;
  }
}

// What objects are made of stays in memory for good, but not the vertices
// and pixels the renderer has uploaded: the kept tree is the file's nodes,
// skins and materials with every mesh and image emptied.
TEST_F(ModelInstanceTest, TheKeptTreeHoldsTheNodesButNoVerticesOrPixels) {
  const std::string path = (root_ / "models/sample.glb").string();
  std::string why;
  const auto tree = sharedModelTree(path, &why);
  ASSERT_NE(tree, nullptr) << why;
  ASSERT_EQ(tree->nodes.size(), sample_.nodes.size());
  for (size_t i = 0; i < tree->nodes.size(); ++i) {
    EXPECT_EQ(tree->nodes[i].name, sample_.nodes[i].name);
    EXPECT_EQ(tree->nodes[i].mesh, sample_.nodes[i].mesh) << "a node still says which mesh it has";
  }
  EXPECT_EQ(tree->roots, sample_.roots);
  EXPECT_EQ(tree->skins.size(), sample_.skins.size());
  ASSERT_EQ(tree->meshes.size(), sample_.meshes.size());
  for (size_t m = 0; m < tree->meshes.size(); ++m) {
    // Sizes are asserted before the inner loop because it indexes both models with the same p.
    ASSERT_EQ(tree->meshes[m].primitives.size(), sample_.meshes[m].primitives.size());
    for (size_t p = 0; p < tree->meshes[m].primitives.size(); ++p) {
      // Shows that the file does have vertices here, so the empty lists expected of the kept tree
      // mean they were dropped.
      EXPECT_FALSE(sample_.meshes[m].primitives[p].mesh.positions.empty());
      EXPECT_TRUE(tree->meshes[m].primitives[p].mesh.positions.empty());
      EXPECT_TRUE(tree->meshes[m].primitives[p].mesh.indices.empty());
      EXPECT_EQ(tree->meshes[m].primitives[p].material, sample_.meshes[m].primitives[p].material);
    }
  }
  ASSERT_FALSE(sample_.textures.empty());
  for (const ModelTexture& t : tree->textures) EXPECT_TRUE(t.rgba.empty());

  // Kept: asked again, the same tree, with no holder in between.
  EXPECT_EQ(sharedModelTree(path, &why).get(), tree.get());
  // The full model is read for whoever wants it, vertices and all.
  const auto full = sharedModel(path, &why);
  ASSERT_NE(full, nullptr) << why;
  EXPECT_FALSE(full->meshes.front().primitives.front().mesh.positions.empty());

  // A file changed on disk gives a new tree of what it now holds.
  const fs::path cup = fs::path(oldRoot_) / "models/props/cup.glb";
  Model cupModel;
  ASSERT_TRUE(readModel(cup, &cupModel, &why)) << why;
  // The new content goes to the same path, so a tree remembered by path alone would be out of
  // date.
  fs::copy_file(cup, path, fs::copy_options::overwrite_existing);
  const auto changed = sharedModelTree(path, &why);
  ASSERT_NE(changed, nullptr) << why;
  // The old tree is still held by this test, so its address cannot have been reused and a
  // different pointer really means a different tree.
  EXPECT_NE(changed.get(), tree.get());
  ASSERT_EQ(changed->nodes.size(), cupModel.nodes.size());
  EXPECT_EQ(changed->nodes[0].name, cupModel.nodes[0].name);
  // And a file that no longer reads gives no tree, with the reader's words.
  std::ofstream(root_ / "models/sample.glb") << "not a model";
  // Emptied first, so that any text found afterwards comes from the failing call.
  why.clear();
  EXPECT_EQ(sharedModelTree(path, &why), nullptr);
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace engine
