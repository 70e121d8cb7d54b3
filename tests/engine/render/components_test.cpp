// The drawing components as data: camera maths, Camera::main, shared
// materials and their scene-file forms, procedural textures, particle looks
// and screen bounds. No window needed.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/render/components.h"
#include "engine/render/material.h"
#include "engine/render/materials.h"
#include "engine/render/render_system.h"
#include "engine/render/textures.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
// A 16:9 screen whose centre is pixel (640, 360), the figures the checks below compare with.
const Vec2 kScreen{1280, 720};

// Compares axis by axis rather than by distance. A NaN in either vector makes the result false,
// because comparisons with NaN fail.
bool nearVec(Vec3 a, Vec3 b, float tol = 1e-3f) {
  return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// Puts the process-wide state these tests share, the world, the asset root and the material
// tables, into a known condition before and after the test. Assets are read from a temporary
// folder, so a test sees only files it wrote or copied there.
class RenderComponents : public ::testing::Test {
 protected:
  void SetUp() override {
    World::get().reset();
    Log::setQuiet(true);
    // The loader and the component types must be registered before load() can build a scene from
    // text.
    data::installSceneLoader();
    registerRenderComponents();
    // The process number keeps test runs going on at the same time out of each other's folder; the
    // removal that follows clears what an earlier process with the same number may have left.
    root_ = fs::temp_directory_path() / ("nh_render_components_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Saved before the root is changed, for TearDown() and for the mesh test, which copies a real
    // model from the old root.
    oldRoot_ = data::assetRoot();
    data::setAssetRoot(root_.string());
    // Comes after the change of root, so that no material read under the old root carries over.
    resetMaterials();
  }
  void TearDown() override {
    World::get().reset();
    data::setAssetRoot(oldRoot_);
    resetMaterials();
    fs::remove_all(root_);
  }
  // A table should be written before the first material lookup. A test that changes it later calls
  // resetMaterials() in between.
  void writeAsset(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text;
  }
  // Builds a scene from text; empty string on success, else the first fault.
  std::string load(const std::string& objects) {
    std::vector<data::LoadError> errors;
    auto prepared =
        data::prepareSceneText(R"({"name": "T", "objects": [)" + objects + "]}", "t.json", &errors);
    // Returns before build(), so a refused scene adds nothing to the world and objects from an
    // earlier load can still be found.
    if (!prepared) return errors.empty() ? "refused" : errors.front().text();
    prepared.build();
    return "";
  }
  // The default tag makes the camera a candidate for Camera::main(); tests that want a plain
  // camera pass another one.
  Camera* cameraAt(Vec3 pos, Vec3 euler, const char* tag = "MainCamera") {
    GameObject* go = GameObject::Create("Cam");
    go->tag = tag;
    go->transform()->setPosition(pos);
    go->transform()->setEulerAngles(euler);
    return go->AddComponent<Camera>();
  }

  fs::path root_;
  std::string oldRoot_;
};

// Places a point five units ahead and one unit off to each side. +X must land right of the centre
// and +Y above it, which means a smaller y because pixels count down from the top.
TEST_F(RenderComponents, WorldToScreenIsLeftHandedYUpWithPixelsFromTheTopLeft) {
  Camera* cam = cameraAt({0, 0, 0}, {0, 0, 0});
  struct Case {
    Vec3 world;
    const char* where;
    bool right, left, above, below;
  };
  const Case cases[] = {{{0, 0, 5}, "straight ahead", false, false, false, false},
                        {{1, 0, 5}, "+X", true, false, false, false},
                        {{-1, 0, 5}, "-X", false, true, false, false},
                        {{0, 1, 5}, "+Y", false, false, true, false},
                        {{0, -1, 5}, "-Y", false, false, false, true}};
  for (const Case& c : cases) {
    Vec3 s = cam->WorldToScreenPoint(c.world, kScreen);
    // The z result is the depth along the view direction, not the distance to the point: it stays
    // 5 for points one unit to the side, whose distance is about 5.1.
    EXPECT_FLOAT_EQ(s.z, 5) << c.where;
    // The half pixel on either side of 640 and 360 is a dead band, so rounding cannot push the
    // centred point into "left" or "right".
    EXPECT_EQ(s.x > 640.5f, c.right) << c.where << " x=" << s.x;
    EXPECT_EQ(s.x < 639.5f, c.left) << c.where << " x=" << s.x;
    EXPECT_EQ(s.y < 359.5f, c.above) << c.where << " y=" << s.y;
    EXPECT_EQ(s.y > 360.5f, c.below) << c.where << " y=" << s.y;
  }
  // The top edge of the view is half the vertical field of view up.
  const float up = 5 * std::tan(cam->fieldOfView * 0.5f * kDeg2Rad);
  // At a field of view of 60 degrees, for example, up would be 5 * tan(30) = 2.887, and that point
  // falls on pixel row 0.
  EXPECT_NEAR(cam->WorldToScreenPoint({0, up, 5}, kScreen).y, 0, 1e-2f);
  EXPECT_LT(cam->WorldToScreenPoint({0, 0, -5}, kScreen).z, 0) << "behind the camera reads as negative depth";
}

TEST_F(RenderComponents, ScreenRaysGoBackThroughTheProjectedPoint) {
  // Off the origin and turned about two axes, so a mistake in the order of rotation or in the eye
  // position would show, which a camera at rest would hide.
  Camera* cam = cameraAt({2, 3, -4}, {20, -35, 0});
  cam->fieldOfView = 70;
  for (Vec3 p : {Vec3{0, 0, 0}, Vec3{1.5f, 0.2f, 2}, Vec3{-3, 4, 1}, Vec3{4, -1, 6}}) {
    Vec3 s = cam->WorldToScreenPoint(p, kScreen);
    // The round trip holds only for points in front: the ray through the pixel of a point behind
    // the eye would lead away from it.
    ASSERT_GT(s.z, 0);
    Vec3 dir = cam->ScreenPointToRayDirection({s.x, s.y}, kScreen);
    // The pixel carries no depth, so what comes back is the unit direction from the eye to the
    // point, not the point.
    EXPECT_TRUE(nearVec(dir, (p - Vec3{2, 3, -4}).normalized())) << p.x << "," << p.y << "," << p.z;
  }
  EXPECT_TRUE(nearVec(cam->ScreenPointToRayDirection({640, 360}, kScreen), cam->transform()->forward()));
}

// Gives settings that would divide by zero if used directly: no field of view, a near plane at 0,
// a far plane behind it, a screen without size, and a point on the eye itself. The results need
// not be meaningful, just finite.
TEST_F(RenderComponents, CameraMathsStaysFiniteOnBadInput) {
  Camera* cam = cameraAt({0, 1, 0}, {0, 0, 0});
  cam->fieldOfView = 0;
  cam->nearClip = 0;
  cam->farClip = -1;
  Vec3 d = cam->ScreenPointToRayDirection({10, 10}, {0, 0});
  Vec3 s = cam->WorldToScreenPoint({0, 1, 0}, {0, 0});  // on the eye itself
  Mat4 p = cam->projection(0);
  for (float v : {d.x, d.y, d.z, s.x, s.y, s.z}) EXPECT_TRUE(std::isfinite(v));
  for (float v : p.m) EXPECT_TRUE(std::isfinite(v));
  cam->fieldOfView = 60;
  cam->nearClip = 0.1f;
  cam->farClip = 100;
  // Whatever guards the bad values must leave ordinary ones alone: with valid settings the matrix
  // equals the plain perspective one.
  Mat4 want = Mat4::perspective(60, 16.0f / 9, 0.1f, 100), got = cam->projection(16.0f / 9);
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(got.m[i], want.m[i]);
}

TEST_F(RenderComponents, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
  EXPECT_EQ(Camera::main(), nullptr);
  cameraAt({}, {}, "Untagged");
  Camera* off = cameraAt({}, {});
  off->setEnabled(false);
  // Enabled itself, but on an inactive object, which rules it out as surely as disabling the
  // component does.
  Camera* hidden = cameraAt({}, {});
  hidden->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = cameraAt({}, {});
  Camera* b = cameraAt({}, {});
  EXPECT_EQ(Camera::main(), a);
  a->setEnabled(false);
  EXPECT_EQ(Camera::main(), b);
  hidden->gameObject()->SetActive(true);
  // The order of creation decides, not the order of showing: hidden was created before b, so it
  // takes over as soon as its object is active again.
  EXPECT_EQ(Camera::main(), hidden) << "created earlier, shown again";
}

// The cameras are created in an order that differs from their depths. Depth -1 comes first
// although it was created second, and the two at depth 3 keep their order of creation.
TEST_F(RenderComponents, EveryEnabledCameraDrawsLowestDepthFirstTiesInSceneOrder) {
  Camera* late = cameraAt({}, {}, "Untagged");
  late->depth = 3;
  Camera* first = cameraAt({}, {}, "Untagged");
  first->depth = -1;
  Camera* tie = cameraAt({}, {});
  tie->depth = 3;
  Camera* off = cameraAt({}, {});
  off->setEnabled(false);
  Camera* hidden = cameraAt({}, {}, "Untagged");
  hidden->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::allDrawing(), (std::vector<Camera*>{first, late, tie}));
  // off carries the tag too and is older, but it is disabled, so tie is the first that qualifies.
  EXPECT_EQ(Camera::main(), tie) << "main stays the tagged one, whatever draws";
  tie->setEnabled(false);
  EXPECT_EQ(Camera::allDrawing(), (std::vector<Camera*>{first, late})) << "untagged cameras alone still draw";
}

// The values in the scene text are chosen to show that the field was read and not left alone: the
// flags are turned off and the numbers are specific. Fields read in the wrong unit or order would
// fail the checks below.
TEST_F(RenderComponents, ComponentsLoadWithEveryField) {
  ASSERT_EQ(load(R"(
    {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 70, "nearClip": 0.2,
       "farClip": 50, "background": "#102030", "depth": 2, "clearFlags": "Depth"}]},
    {"name": "Sun", "components": [{"type": "Light", "color": "#FFEEDD", "intensity": 0.5, "ambient": "#202020",
       "shadows": false}]},
    {"name": "Box", "components": [{"type": "MeshRenderer", "mesh": "sphere", "materials": ["#FF0000"],
       "castShadows": false, "receiveShadows": false}, {"type": "Outline", "outlineColor": "#00FF00",
       "outlineWidth": 7, "enabled": false}]},
    {"name": "Arc", "components": [{"type": "LineRenderer", "positions": [[0, 0, 0], [1, 2, 3]], "width": 0.2,
       "color": "#FFFFFF80"}]})"),
            "");
  Camera* cam = Camera::main();
  ASSERT_NE(cam, nullptr);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 70);
  EXPECT_FLOAT_EQ(cam->nearClip, 0.2f);
  EXPECT_FLOAT_EQ(cam->farClip, 50);
  // The green byte of #102030 is 0x20, that is 32 / 255 or about 0.125.
  EXPECT_NEAR(cam->background.g, 0x20 / 255.0f, 1e-4f);
  EXPECT_EQ(cam->depth, 2);
  EXPECT_EQ(cam->clearFlags, CameraClearFlags::Depth);
  // An unknown flag refuses the scene and the message lists the valid names. Nothing is built from
  // it, so the lookups below still find the objects of the first load.
  EXPECT_NE(load(R"({"name": "X", "components": [{"type": "Camera", "clearFlags": "Skybox"}]})")
                .find("expected a clear flag (SolidColor, Depth, Nothing)"),
            std::string::npos);
  auto* light = GameObject::Find("Sun")->GetComponent<Light>();
  EXPECT_FLOAT_EQ(light->intensity, 0.5f);
  EXPECT_FALSE(light->shadows);
  GameObject* box = GameObject::Find("Box");
  auto* mr = box->GetComponent<MeshRenderer>();
  EXPECT_EQ(mr->mesh, "sphere");
  ASSERT_EQ(mr->materials.size(), 1u);
  EXPECT_EQ(materialColor(mr->material()), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(mr->castShadows);
  EXPECT_FALSE(mr->receiveShadows);
  auto* outline = box->GetComponent<Outline>();
  // enabled is accepted beside the component's own fields, and the component is still created,
  // merely switched off.
  EXPECT_FALSE(outline->enabled());
  EXPECT_FLOAT_EQ(outline->outlineWidth, 7);
  auto* lr = GameObject::Find("Arc")->GetComponent<LineRenderer>();
  ASSERT_EQ(lr->positionCount(), 2);
  EXPECT_TRUE(nearVec(lr->positions[1], {1, 2, 3}));
  // The last two of eight digits are the alpha: 0x80 is 128.
  EXPECT_NEAR(lr->color.a, 128 / 255.0f, 1e-4f);
}

// Materials are compared by pointer here: two users of one colour or one table name must hold the
// very same object, so that a change made through one reaches the other.
TEST_F(RenderComponents, TheSameColourOrNameIsOneSharedMaterial) {
  writeAsset("materials.json", R"({"wood": {"texture": "wood", "specular": 0.1, "textureScale": [3, 2]},
                                   "glow": {"color": "#FFFF00", "unlit": true}})");
  ASSERT_EQ(load(R"(
    {"name": "A", "components": [{"type": "MeshRenderer", "materials": ["#ff8800", "wood"]}]},
    {"name": "B", "components": [{"type": "MeshRenderer", "materials": ["#FF8800FF", "wood"]}]},
    {"name": "C", "components": [{"type": "MeshRenderer", "materials": "glow"}]})"),
            "");
  auto* a = GameObject::Find("A")->GetComponent<MeshRenderer>();
  auto* b = GameObject::Find("B")->GetComponent<MeshRenderer>();
  auto* c = GameObject::Find("C")->GetComponent<MeshRenderer>();
  ASSERT_EQ(a->materials.size(), 2u);
  // #ff8800 and #FF8800FF meet because case does not matter and a missing alpha means FF.
  EXPECT_EQ(a->materials[0], b->materials[0]) << "the same colour, written two ways";
  EXPECT_EQ(a->materials[1], b->materials[1]);
  EXPECT_EQ(a->materials[1], materialNamed("wood"));
  EXPECT_EQ(a->materials[1]->texture, "wood");
  EXPECT_FLOAT_EQ(a->materials[1]->specular, 0.1f);
  EXPECT_FLOAT_EQ(a->materials[1]->textureScale.x, 3);
  // C gives a bare string instead of an array, which stands for a list of one.
  ASSERT_EQ(c->materials.size(), 1u);
  EXPECT_TRUE(c->material()->unlit);

  // Changing a shared material changes every user; a new one stays apart.
  setMaterialColor(b->materials[0], Color{0, 0, 1, 1});
  // The change was made through B's slot 0, and A shows it because both slots refer to one object.
  EXPECT_EQ(materialColor(a->material()), (Color{0, 0, 1, 1}));
  MaterialRef own = makeMaterial(Color::white(), "tiles");
  a->setMaterial(own);
  EXPECT_EQ(a->materials.size(), 2u) << "setMaterial replaces slot 0 only";
  // A now has a material of its own in slot 0, so B must still show the blue set through the
  // shared one.
  EXPECT_EQ(materialColor(b->material()), (Color{0, 0, 1, 1}));
  setMaterialTexture(own, "grass");
  EXPECT_EQ(own->texture, "grass");
  // Setting the texture by name changes the name; no texture object is attached at this point.
  EXPECT_FALSE(own->mainTexture);
  setMaterialColor(nullptr, Color::black());  // null-safe
  EXPECT_EQ(materialColor(nullptr), Color::white());
}

TEST_F(RenderComponents, BadMaterialSlotsAreLoadFaultsThatNameTheFix) {
  writeAsset("materials.json", R"({"wood": {"texture": "wood"}})");
  struct Case {
    const char* materials;
    const char* fault;
  };
  // The rows cover an unknown name, a wrong number of digits, a letter outside the hex range, an
  // element that is no string, and a value that is neither a string nor an array.
  const Case cases[] = {{R"(["oak"])", "unknown material 'oak': add it to materials.json"},
                        {R"(["#12345"])", "bad colour '#12345'"},
                        {R"(["#GG0000"])", "bad colour '#GG0000'"},
                        {R"([3])", "expected a material name or a colour"},
                        {R"({"a": 1})", "expected an array of material names or colours"}};
  for (const Case& c : cases) {
    std::string fault =
        load(std::string(R"({"name": "X", "components": [{"type": "MeshRenderer", "materials": )") +
             c.materials + "}]}");
    EXPECT_NE(fault.find(c.fault), std::string::npos) << c.materials << " -> " << fault;
    // The path gives the place by index: first object, first component, its materials field.
    EXPECT_NE(fault.find("/objects/0/components/0/materials"), std::string::npos) << fault;
  }
  EXPECT_NE(load(R"({"name": "X", "components": [{"type": "MeshRenderer", "materials": ["oak"]}]})")
                .find("(known: wood)"),
            std::string::npos);
  // From code an unknown name still draws, grey, and stays one material.
  MaterialRef oak = materialNamed("oak");
  ASSERT_NE(oak, nullptr);
  EXPECT_EQ(materialNamed("oak"), oak);
}

TEST_F(RenderComponents, ABrokenTableLeavesColoursWorking) {
  writeAsset("materials.json", "{not json");
  // A table that cannot be parsed counts as empty. Colours written in the scene do not need the
  // table, so they go on loading.
  EXPECT_TRUE(materialTableNames().empty());
  EXPECT_EQ(load(R"({"name": "X", "components": [{"type": "MeshRenderer", "materials": ["#00FF00"]}]})"), "");
  // Forgets the broken table, so that the names asked for next come from the file written below.
  resetMaterials();
  // One entry with four faults: a colour that is a number, a specular that is text, an unknown
  // key, and a shininess above the range. None of them may cost the entry itself.
  writeAsset("materials.json",
             R"({"odd": {"color": 5, "specular": "shiny", "sparkle": 1, "shininess": 1000}})");
  ASSERT_EQ(materialTableNames(), std::vector<std::string>{"odd"});
  MaterialRef odd = materialNamed("odd");
  EXPECT_EQ(odd->color, Color::white()) << "bad keys keep their defaults";
  EXPECT_FLOAT_EQ(odd->shininess, 256) << "clamped to 1..256";
}

TEST(HexColour, ParsesBothLengthsAndEitherCase) {
  Color c;
  ASSERT_TRUE(parseHexColor("#ff8000", &c));
  // Six digits give full alpha, and 0x80 becomes 128 / 255, not exactly one half.
  EXPECT_EQ(c, (Color{1, 128 / 255.0f, 0, 1}));
  ASSERT_TRUE(parseHexColor("#FF800040", &c));
  EXPECT_NEAR(c.a, 64 / 255.0f, 1e-6f);
  // Most rows have the wrong length or no leading mark. The last two have a valid length and fail
  // on their characters; the space in "#ff 000" is one that a lenient number reader might skip.
  for (const char* bad : {"", "#", "ff8000", "#ff800", "#ff80000", "#ff8000zz", "#ff 000"})
    EXPECT_FALSE(parseHexColor(bad, &c)) << bad;
}

// Measures how much the grey level, the mean of red, green and blue on a 0 to 255 scale, varies
// over the image; alpha is ignored. It is the mean of the squares less the square of the mean: an
// image half 0 and half 255 gives 32512.5 - 16256.25 = 16256.25, one flat colour gives 0. An empty
// image gives NaN, which fails the caller's comparison.
float variance(const PixelImage& img) {
  double sum = 0, sum2 = 0;
  const size_t n = img.rgba.size() / 4;
  for (size_t i = 0; i < n; ++i) {
    double v = (img.rgba[i * 4] + img.rgba[i * 4 + 1] + img.rgba[i * 4 + 2]) / 3.0;
    sum += v;
    sum2 += v * v;
  }
  return static_cast<float>(sum2 / n - (sum / n) * (sum / n));
}

TEST_F(RenderComponents, ProceduralTexturesHavePatternAndFilesLoad) {
  for (const std::string& name : proceduralTextureNames()) {
    PixelImage img;
    std::string why;
    ASSERT_TRUE(makeNamedTexture(name, &img, &why)) << name << ": " << why;
    EXPECT_TRUE(img.valid()) << name;
    // white is flat by design, so the pattern check leaves it out.
    if (name != "white") {
      // A variance of 4 is a standard deviation of 2 grey steps out of 255, enough to tell a
      // pattern from rounding noise.
      EXPECT_GT(variance(img), 4.0f) << name << " is flat";
    }
    EXPECT_TRUE(isProceduralTexture(name));
  }
  PixelImage a, b;
  // The reason is optional: null may be passed when the caller does not want it.
  makeNamedTexture("wood", &a, nullptr);
  makeNamedTexture("wood", &b, nullptr);
  EXPECT_EQ(a.rgba, b.rgba) << "the same on every run";

  PixelImage img;
  std::string why;
  // A bare word is looked up among the procedural names, while the name with a folder and
  // extension below is treated as a file; the two messages tell them apart.
  EXPECT_FALSE(makeNamedTexture("marble", &img, &why));
  EXPECT_NE(why.find("unknown texture 'marble'"), std::string::npos) << why;
  EXPECT_FALSE(makeNamedTexture("textures/none.png", &img, &why));
  EXPECT_NE(why.find("cannot read texture"), std::string::npos) << why;

  fs::create_directories(root_ / "textures");
  // Width and height differ, so an image read back with the two swapped would be noticed.
  ASSERT_TRUE(savePng(makeCheckerImage(8, 4, 2, Color::black(), Color::white()),
                      (root_ / "textures/c.png").string()));
  ASSERT_TRUE(makeNamedTexture("textures/c.png", &img, &why)) << why;
  EXPECT_EQ(img.width, 8);
  EXPECT_EQ(img.height, 4);
  EXPECT_EQ(img.pixel(0, 0), Color::black());
}

TEST(ParticleLooks, EachLookHasItsColours) {
  const Color own{0.2f, 0.4f, 0.6f, 1};
  Color water = particleLookColor("water", 0, 0, own);
  EXPECT_GT(water.b, water.r);
  // The second argument is the particle's index; here it picks between the two colours of the
  // look.
  Color shockA = particleLookColor("shock", 0, 0, own), shockB = particleLookColor("shock", 1, 0, own);
  EXPECT_GT(shockA.r, shockA.b) << "yellow";
  EXPECT_GT(shockB.b, shockB.r) << "cyan";
  int distinct = 0;
  // Counts how many of particles 1 to 11 differ from particle 0, so at least five must. It does
  // not check that those differ among themselves.
  for (size_t i = 1; i < 12; ++i)
    distinct += !(particleLookColor("confetti", i, 0, own) == particleLookColor("confetti", 0, 0, own));
  EXPECT_GT(distinct, 4);
  EXPECT_GT(particleLookColor("bang", 0, 0, own).g, particleLookColor("bang", 0, 0.6f, own).g)
      << "yellow to orange";
  // The third argument runs from 0 at birth to 1 at death. At 0.2 this look still shows the
  // caller's colour unchanged.
  EXPECT_EQ(particleLookColor("spray", 0, 0.2f, own), own);
  EXPECT_FLOAT_EQ(particleLookColor("spray", 0, 1, own).a, 0) << "faded out at death";
  // A life that is not a number is drawn as if over, with alpha 0, instead of passing NaN on into
  // the colour.
  EXPECT_FLOAT_EQ(particleLookColor("spray", 0, NAN, own).a, 0);
}

// A trail keeps where its object was over the last `time` seconds, newest
// first, a point at least minVertexDistance from the one before.
TEST(TrailRendererTest, KeepsTheRecentPathAndLetsItRunOutWhenNotEmitting) {
  TrailRenderer trail;
  // Not a multiple of the 0.05 s between samples, so the cutoff at 0.18 s falls clearly between
  // sample 3 at 0.15 and sample 4 at 0.20. Samples 4 to 10 remain, which makes seven.
  trail.time = 0.32f;
  trail.minVertexDistance = 0.1f;
  for (int i = 0; i <= 10; ++i)
    trail.sample({0.2f * static_cast<float>(i), 0, 0}, 0.05f * static_cast<float>(i));
  // At 0.5 s the points of 0.18 s and later are kept: x 0.8 .. 2.0.
  ASSERT_EQ(trail.points().size(), 7u);
  EXPECT_FLOAT_EQ(trail.points().front().x, 2.0f);
  EXPECT_FLOAT_EQ(trail.points().back().x, 0.8f);
  // A step shorter than minVertexDistance moves the head instead of adding one.
  trail.sample({2.05f, 0, 0}, 0.52f);
  EXPECT_EQ(trail.points().size(), 7u);
  EXPECT_FLOAT_EQ(trail.points().front().x, 2.05f);
  // At rest, emitting, the head stays on the object.
  trail.sample({2.05f, 0, 0}, 5.0f);
  // At 5.0 s the cutoff is 4.68 s, long after the older points, so the head alone is left, with
  // its time renewed by this sample.
  ASSERT_EQ(trail.points().size(), 1u);
  // Not emitting: nothing new, and what there is runs out.
  trail.emitting = false;
  trail.sample({3, 0, 0}, 5.1f);
  // The head was last renewed at 5.0 s and is 0.1 s old, inside the 0.32 s, so it stays although
  // the object has moved to x 3.
  EXPECT_EQ(trail.points().size(), 1u);
  trail.sample({3, 0, 0}, 6.0f);
  // By 6.0 s that last point is a full second old and goes as well.
  EXPECT_TRUE(trail.points().empty());
}

TEST(ProjectBounds, BoxesAheadCoverTheirPixelsAndBehindNone) {
  // A camera at the origin with no rotation, looking along +Z, with the same shape of view as
  // kScreen.
  const Mat4 vp = Mat4::perspective(60, 16.0f / 9, 0.1f, 100) * Mat4::view({0, 0, 0}, Quat::identity());
  Vec2 tl, size;
  ASSERT_TRUE(projectBounds(vp, {-0.5f, -0.5f, 4.5f}, {0.5f, 0.5f, 5.5f}, kScreen, &tl, &size));
  EXPECT_NEAR(tl.x + size.x * 0.5f, 640, 0.5f);
  EXPECT_NEAR(tl.y + size.y * 0.5f, 360, 0.5f);
  // At 60 degrees one unit at distance 1 spans 360 / tan(30) = 623.5 pixels. The near face, one
  // unit wide at z 4.5, is therefore about 139 pixels across, well above the bound.
  EXPECT_GT(size.x, 50);
  EXPECT_FALSE(projectBounds(vp, {-1, -1, -6}, {1, 1, -5}, kScreen, &tl, &size));
  // At most 2 units away and 200 wide, the box runs far past both sides, so the clamped rectangle
  // must span exactly the full width.
  ASSERT_TRUE(projectBounds(vp, {-100, -1, 1}, {100, 1, 2}, kScreen, &tl, &size));
  EXPECT_EQ(tl.x, 0) << "clamped to the screen";
  EXPECT_EQ(tl.x + size.x, 1280);
}

TEST_F(RenderComponents, AMeshThatWouldDrawNothingIsALoadErrorNamingTheField) {
  fs::create_directories(root_ / "models");
  // A real model from the normal asset folder, so the row that must load goes through the actual
  // model reader.
  fs::copy_file(fs::path(oldRoot_) / "models/props/vase.glb", root_ / "models/vase.glb");
  writeAsset("models/broken.glb", "not a model");
  struct Case {
    const char* mesh;
    const char* expect;  // empty: loads
  };
  // A wrong path must fail at load time and not as an invisible object later. VASE.glb differs
  // from the copied file in case alone and is refused even so; broken.glb exists but holds no
  // model; the path with two dots would leave the asset folder; teapot has no extension and is not
  // a built-in shape as sphere is.
  const Case cases[] = {
      {"models/vase.glb", ""},
      {"models/VASE.glb", "VASE.glb"},
      {"sphere", ""},
      {"models/nope.glb", "nope.glb"},
      {"models/broken.glb", "broken.glb"},
      {"../escape.gltf", "not a path inside the assets"},
      {"teapot", "no mesh 'teapot'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mesh);
    const std::string fault = load(R"({"name": "Prop", "components": [{"type": "MeshRenderer", "mesh": ")" +
                                   std::string(c.mesh) + R"("}]})");
    // An empty expectation marks a row that has to load, so there is no message to look into and
    // the checks below are skipped.
    if (!*c.expect) {
      EXPECT_EQ(fault, "");
      continue;
    }
    // The message must name the scene file, the field and the mesh at fault, so that whoever edits
    // the scene can find the entry from the text alone.
    EXPECT_NE(fault.find("t.json"), std::string::npos) << fault;
    EXPECT_NE(fault.find("mesh"), std::string::npos) << fault;
    EXPECT_NE(fault.find(c.expect), std::string::npos) << fault;
  }
}

}  // namespace
}  // namespace engine
