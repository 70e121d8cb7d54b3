// teleport and aim on the real game scene (build index 2), loaded in-process
// and stepped headless at 1/60 s.

#include "app/game_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

#include "app/build_table.h"
#include "app/command_line.h"
#include "app/registration.h"
#include "app/session.h"
#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/data/scene_loader.h"
#include "engine/geometry/model.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "engine/prefs/player_prefs.h"
#include "engine/render/components.h"
#include "game/player/TouchOrbitCamera.h"

using namespace game;  // the game's components, by their design names

namespace app {
namespace {

using engine::GameObject;
using engine::Vec3;

// The step given to World::tick in these tests, so tick(30) stands for half a second of game time.
constexpr float kFrame = 1.0f / 60.0f;
constexpr int kGameScene = 2;

// The world, scene manager, console and preferences are process-wide, so the fixture resets them
// on both sides of a test. Each test then starts from a freshly loaded scene, whatever an earlier
// one moved or aimed at.
class GameCommands : public ::testing::Test {
 protected:
  // Order matters here: the old world goes first, then the component types are registered and the
  // build table is set, and only then can loadNow find the scene by its index and build its
  // components. A fatal ASSERT in SetUp makes gtest skip the test body, but TearDown still runs.
  void SetUp() override {
    engine::Log::setQuiet(true);
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::console().clear();
    engine::PlayerPrefs::resetForTests();
    registerAllComponents();
    // Default options pick the asset folder that a run without any command line settings would
    // use.
    std::string assets = chooseAssetRoot(Options{});
    std::vector<engine::BuildEntry> table;
    std::vector<engine::data::LoadError> faults;
    ASSERT_TRUE(readBuildTable(assets, &table, &faults)) << assets;
    engine::SceneManager::setBuildTable(table);
    std::string error;
    ASSERT_TRUE(engine::SceneManager::loadNow(kGameScene, &error)) << error;
    tick(10);  // bodies settle, the camera takes its place
  }
  void TearDown() override {
    engine::console().clear();
    engine::World::get().reset();
    engine::SceneManager::reset();
    engine::PlayerPrefs::resetForTests();
    engine::Log::setQuiet(false);
  }
  static void tick(int frames) {
    for (int i = 0; i < frames; ++i) engine::World::get().tick(kFrame);
  }
  static engine::CommandResult run(const std::string& line) { return engine::console().execute(line); }

  // What the screen centre shows, as the pick ray sees it: the player itself is left out.
  static GameObject* underScreenCentre() {
    // No main camera gives null, the same answer as a ray that hits nothing, so callers assert
    // non-null before they read the name.
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return nullptr;
    engine::LayerMask mask = engine::LayerMask::defaultRaycastLayers();
    // Clears the one bit of the Player layer and leaves the others as they were. If that layer had
    // index 8, the bit removed would be 0x100. The orbit camera looks past the player, whose own
    // collider could otherwise be the first hit.
    mask.value &= ~(1u << engine::Layers::nameToLayer("Player"));
    engine::RaycastHit hit;
    // The ray starts at the camera and follows its forward axis, which is the line through the
    // middle of the screen, for at most 50 units.
    if (!engine::Physics::Raycast(cam->transform()->position(), cam->transform()->forward(), &hit, 50, mask))
      return nullptr;
    return hit.collider ? hit.collider->gameObject() : nullptr;
  }
};

TEST_F(GameCommands, BadLinesFailAndNameTheFault) {
  const std::pair<const char*, const char*> cases[] = {
      {"teleport Nobody 0 0 0", "no active object 'Nobody'"},
      {"teleport Player 1 2", "expected OBJECT X Y Z"},
      {"teleport Player 1 two 3", "expected OBJECT X Y Z"},
      {"teleport Player 1 nan 3", "expected OBJECT X Y Z"},
      {"aim", "expected OBJECT"},
      {"aim Vase_01 Vase_02", "expected OBJECT"},
      {"aim Nobody", "no active object 'Nobody'"},
      {"screenrect", "expected OBJECT"},
      {"screenrect Nobody", "no active object 'Nobody'"},
      {"screenrect Waypoints", "shows no renderer"},
  };
  // Taken before the bad lines run. Several of them name the real Player with faulty coordinates,
  // so a command that moved it before checking all its words would show up in the comparison at
  // the end.
  Vec3 before = GameObject::Find("Player")->transform()->position();
  for (auto& [line, fault] : cases) {
    engine::CommandResult r = run(line);
    EXPECT_FALSE(r.ok) << line;
    // Looks for the fault anywhere in the reply, so the command may put its own words around it.
    EXPECT_NE(r.text.find(fault), std::string::npos) << line << "\ngot: " << r.text;
  }
  // Exact equality is fair because no frame is stepped between the two readings.
  EXPECT_EQ(GameObject::Find("Player")->transform()->position(), before);
}

TEST_F(GameCommands, TeleportMovesThePlayersBodyAndItStaysThere) {
  engine::CommandResult r = run("teleport Player 0 0.1 0");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_NE(r.text.find("Player"), std::string::npos);
  engine::Transform* player = GameObject::Find("Player")->transform();
  // Read before any tick, so this sees what the command itself wrote to the transform. The
  // position must be exact, with the text 0.1 parsed to the same float as 0.1f.
  EXPECT_EQ(player->position(), Vec3(0, 0.1f, 0));
  tick(30);  // physics writes the body back each step: it must have been moved too
  Vec3 p = player->position();
  EXPECT_NEAR(p.x, 0, 0.05f);
  EXPECT_NEAR(p.z, 0, 0.05f);
  EXPECT_NEAR(p.y, 0, 0.12f) << "it lands on the hall floor";
}

TEST_F(GameCommands, TeleportWarpsANavigationAgent) {
  GameObject* grandpa = GameObject::Find("GrandPa");
  ASSERT_NE(grandpa, nullptr);
  engine::CommandResult r = run("teleport GrandPa -6 0 0");
  ASSERT_TRUE(r.ok) << r.text;
  // The reply has to say that the agent was warped, which tells this route apart from a plain move
  // of the transform.
  EXPECT_NE(r.text.find("warped"), std::string::npos) << r.text;
  tick(1);
  Vec3 p = grandpa->transform()->position();
  // Height is flattened to 0 on both sides, so only the distance across the floor counts. The half
  // unit leaves room for whatever the agent does in the one frame stepped.
  EXPECT_LT(distance(Vec3(p.x, 0, p.z), Vec3(-6, 0, 0)), 0.5f);
}

TEST_F(GameCommands, AimPutsTheObjectUnderTheScreenCentre) {
  // On the dining table the line of sight to the vase on the counter is clear.
  ASSERT_TRUE(run("teleport Player -9.4 0.9 5.5").ok);
  tick(30);
  engine::CommandResult r = run("aim Vase_01");
  ASSERT_TRUE(r.ok) << r.text;
  // A clamped pitch would leave the camera short of the vase, so the ray checks below mean
  // something only if the limit was not reached.
  EXPECT_EQ(r.text.find("pitch limit"), std::string::npos) << r.text;
  GameObject* hit = underScreenCentre();
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "Vase_01") << "at once, before the next frame";
  tick(2);  // the orbit places the camera from its own yaw and pitch from now on
  // Cast again after two frames: if aim had turned the camera but not the orbit's own angles, the
  // orbit would have swung the view away by now.
  hit = underScreenCentre();
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->name, "Vase_01");
}

TEST_F(GameCommands, ScreenRectOfTheAimedObjectHoldsTheScreenCentre) {
  ASSERT_TRUE(run("teleport Player -9.4 0.9 5.5").ok);
  tick(30);
  ASSERT_TRUE(run("aim Vase_01").ok);
  engine::Trace::setCapture(true);
  // Drops events captured earlier, so the rectangle found below comes from this command.
  engine::Trace::clearCaptured();
  engine::CommandResult r = run("screenrect Vase_01");
  ASSERT_TRUE(r.ok) << r.text;
  const engine::TraceEvent* rect = nullptr;
  // Keeps the last matching event. The pointer leads into the captured store, so the events must
  // not be cleared until the checks below have read them.
  for (const engine::TraceEvent& e : engine::Trace::captured())
    if (e.type == "screen_rect") rect = &e;
  ASSERT_NE(rect, nullptr);
  // std::get throws if the field is not held as a double, so a number traced as another type fails
  // the test too.
  auto num = [rect](const char* k) { return std::get<double>(*rect->get(k)); };
  const engine::Vec2 screen = engine::InputSystem::instance().screenSize();
  EXPECT_EQ(rect->str("path"), "Props/Vase_01");
  // The four comparisons put the centre strictly inside the rectangle. On a 1920 wide screen, x
  // must be below 960 and x + w above it.
  EXPECT_LT(num("x"), screen.x / 2);
  EXPECT_GT(num("x") + num("w"), screen.x / 2);
  EXPECT_LT(num("y"), screen.y / 2);
  EXPECT_GT(num("y") + num("h"), screen.y / 2);
  EXPECT_LT(num("w"), screen.x / 4) << "a vase a few metres off is no larger than that";
  engine::Trace::setCapture(false);
}

TEST_F(GameCommands, AimKeepsThePitchWithinTheOrbitLimits) {
  auto* orbit = engine::Camera::main()->GetComponent<TouchOrbitCamera>();
  ASSERT_NE(orbit, nullptr);
  // A book on the first floor, almost straight above the start.
  engine::CommandResult r = run("aim Book_03");
  ASSERT_TRUE(r.ok) << r.text;
  EXPECT_NE(r.text.find("pitch limit"), std::string::npos) << r.text;
  // The book is overhead, so the camera has to look up, and x is the end of the pitch range
  // reached that way.
  EXPECT_FLOAT_EQ(orbit->pitch, orbit->pitchLimits.x);
}

// Walks down the fallbacks on one object by switching off the source in use each time: a built-in
// mesh, a model file, an unreadable file, a collider, then the bare position.
TEST(AimPoint, RenderersBoundsCentreElseCollidersElsePosition) {
  engine::Log::setQuiet(true);
  engine::World::get().reset();
  GameObject* vase = GameObject::Create("Vase");
  vase->transform()->setPosition({1, 2, 3});
  GameObject* body = GameObject::Create("Body", vase->transform());
  // The parent stands at (1, 2, 3), so the body is at (1, 2.5, 3). A height of 2 scaled by 0.4
  // spans y 2.1 to 2.9, whose middle is 2.5.
  body->transform()->localPosition = {0, 0.5f, 0};
  body->transform()->localScale = {0.2f, 0.4f, 0.2f};
  auto* mesh = body->AddComponent<engine::MeshRenderer>();
  mesh->mesh = "cylinder";  // height 2 before scale
  EXPECT_LT(distance(aimPoint(*vase), Vec3(1, 2.5f, 3)), 1e-4f);

  // A model file's renderer counts with the box of what it draws: a skin's
  // bind pose (a character aimed at is aimed at its body, not its feet).
  mesh->mesh = "models/test/sample.glb#Body";
  engine::Model sample;
  std::string error;
  ASSERT_TRUE(engine::readModel(engine::data::assetRoot() + "/models/test/sample.glb", &sample, &error))
      << error;
  // Starts inside out, so the first vertex sets both corners.
  Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
  for (const engine::ModelNode& n : sample.nodes)
    if (n.name == "Body")
      for (const engine::ModelPrimitive& p : sample.meshes[n.mesh].primitives)
        for (Vec3 v : p.mesh.positions) {
          // Each vertex is taken to world space before the box grows, so the parent's position and
          // the body's scale are both in the expected centre.
          const Vec3 w = body->transform()->TransformPoint(v);
          lo = {std::fmin(lo.x, w.x), std::fmin(lo.y, w.y), std::fmin(lo.z, w.z)};
          hi = {std::fmax(hi.x, w.x), std::fmax(hi.y, w.y), std::fmax(hi.z, w.z)};
        }
  // Fails if no vertex was visited, for instance when the sample has no node named Body: lo.x
  // would still be 1e9 and hi.x -1e9.
  ASSERT_LT(lo.x, hi.x);
  EXPECT_LT(distance(aimPoint(*vase), (lo + hi) * 0.5f), 1e-4f);
  mesh->mesh = "models/test/missing.glb";
  EXPECT_LT(distance(aimPoint(*vase), body->transform()->position()), 1e-4f) << "a file that does not read";

  // With its renderer off the body no longer counts, and the collider on the parent decides.
  mesh->setEnabled(false);
  auto* box = vase->AddComponent<engine::BoxCollider>();
  box->center = {0, -1, 0};
  for (int i = 0; i < 3; ++i)
    engine::World::get().tick(kFrame);  // it joins the physics world at a fixed step
  // The box centre is the vase's (1, 2, 3) plus the local offset (0, -1, 0).
  EXPECT_LT(distance(aimPoint(*vase), Vec3(1, 1, 3)), 1e-4f);

  box->setEnabled(false);
  // Neither renderer nor collider is enabled now, so the transform's position comes back unchanged
  // and can be compared exactly.
  EXPECT_EQ(aimPoint(*vase), Vec3(1, 2, 3));
  engine::World::get().reset();
  engine::Log::setQuiet(false);
}

}  // namespace
}  // namespace app
