// The player's components as the scene generator writes them: every type
// and field name loads from a scene file, references land on their targets,
// and the loaded player plays like the one built in code.

#include <cstdio>
#include <ostream>
#include <string>

#include "engine/data/scene_loader.h"
#include "tests/game/player/player_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

std::string fixturePath(const char* file) {
  return std::string(NH_SOURCE_DIR) + "/tests/fixtures/player/" + file;
}

// Builds the scene text around the fixture paths. They are spliced into JSON strings as they are,
// so the source directory must not hold quotes or backslashes. One walk clip also serves for
// running and carrying, since the test needs clips that load, not different ones.
std::string playerScene() {
  std::string controller = fixturePath("baby.controller.json");
  std::string walk = fixturePath("crawl_walk.json");
  std::string idle = fixturePath("crawl_idle1.json");
  // "@Player/Hand" follows the path to a child object, and "@Player:Animator" names a component on
  // the object. Layers 8 and 9 match kPlayerLayer and kPickableLayer, which the "Pickable" mask
  // depends on.
  return R"({"name": "PlayerOnly", "objects": [
  {"name": "Floor", "transform": {"position": [0, -0.5, 0]},
   "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
  {"name": "Vase", "tag": "Pickable", "layer": 9, "transform": {"position": [0, 0.4, 1.5]},
   "components": [{"type": "Rigidbody", "mass": 1}, {"type": "BoxCollider", "size": [0.8, 0.8, 0.8]},
                  {"type": "Outline", "enabled": false},
                  {"type": "ThrowableObject", "audioClip": "thud", "brokenVersion": null}]},
  {"name": "ThrowArc", "components": [{"type": "LineRenderer"},
     {"type": "TrajectoryRenderer", "resolution": 20, "timeStep": 0.05, "gravity": -9.81}]},
  {"name": "Canvas", "children": [{"name": "PickButton", "active": false}, {"name": "AimDot"}]},
  {"name": "Player", "tag": "Player", "layer": 8, "transform": {"position": [0, 0.52, 0]},
   "children": [{"name": "GroundCheck", "transform": {"position": [0, -0.5, 0]}},
                {"name": "Hand", "transform": {"position": [0, 0.3, 0.7]}},
                {"name": "HeadphonePos", "transform": {"position": [0, 0.9, 0]}}],
   "components": [
     {"type": "Rigidbody", "mass": 1},
     {"type": "CapsuleCollider", "radius": 0.3, "height": 1.0},
     {"type": "Animator", "controller": ")" +
         controller + R"("},
     {"type": "AudioSource"},
     {"type": "AnimalController", "walkSpeed": 2, "runSpeed": 4, "rotationSpeed": 5, "jumpForce": 5,
      "groundDistance": 0.15, "groundCheck": "@Player/GroundCheck", "canJump": true, "groundMask": ["Default"],
      "jumpCooldown": 0.2, "lastJumpTime": -1},
     {"type": "AnimationStyleSwitcher", "animator": "@Player:Animator", "overrideController": {"clips": {}},
      "crawlIdle1": ")" +
         idle + R"(", "crawlWalk": ")" + walk + R"(", "crawlRun": ")" + walk + R"(",
      "newIdle": ")" +
         idle + R"(", "newWalk": ")" + walk + R"(", "newRun": ")" + walk + R"(", "usingStyleA": true},
     {"type": "PickAndThrow", "pickButtonHighlighter": "@Canvas/PickButton", "aimDot": "@Canvas/AimDot",
      "rigBlendSpeed": 5, "curveHeightMultiplier": 5, "verticalCurve": [[0, 1], [1, 1]],
      "pickableLayer": ["Pickable"], "blockingLayers": ["Wall"], "moveDuration": 0.3, "throwForce": 10, "maxWaterTime": 3, "maxShockTime": 3,
      "hand": "@Player/Hand", "styleSwitcher": "@Player:AnimationStyleSwitcher",
      "thirdPersonScript": "@Player:AnimalController", "trajectoryRenderer": "@ThrowArc:TrajectoryRenderer",
      "headphonePos": "@Player/HeadphonePos", "audioSource": "@Player:AudioSource", "maxBullets": 5}]},
  {"name": "Main Camera", "tag": "MainCamera", "transform": {"position": [0, 1.5, -6]},
   "components": [{"type": "Camera"},
     {"type": "TouchOrbitCamera", "target": "@Player", "distance": 3, "sensitivity": [3, 1.5],
      "pitchLimits": [-30, 60], "yaw": 0, "pitch": 0}]}]})";
}

class SceneFile : public PlayerScene {
 protected:
  void SetUp() override {
    PlayerScene::SetUp();
    // The base SetUp is still needed for the registered types and layer names, but its objects go.
    // The inherited pointers such as player and picker are dead from here on, so tests in this
    // fixture look objects up by name.
    World::get().reset();  // only what the file makes
    data::installSceneLoader();
  }
};

// Checks the references first and then plays: a loader that filled the fields but left the parts
// unable to work together would fail at the aim or the pick.
TEST_F(SceneFile, ThePlayerLoadsWiredAndPicksUpWhatItAimsAt) {
  std::vector<data::LoadError> errors;
  // Loading has two stages. Preparing reads the text and collects errors, and only a prepared
  // scene may be built, hence the assert between them.
  auto prepared = data::prepareSceneText(playerScene(), "player.json", &errors);
  ASSERT_TRUE(prepared) << (errors.empty() ? "" : errors[0].text());
  prepared.build();

  GameObject* loaded = GameObject::Find("Player");
  ASSERT_NE(loaded, nullptr);
  auto* pick = loaded->GetComponent<PickAndThrow>();
  ASSERT_NE(pick, nullptr);
  // The file names an object, but the field holds a Transform, so the loader must convert the
  // reference to the kind the field wants.
  EXPECT_EQ(pick->hand.get(), GameObject::Find("Player/Hand")->transform());
  EXPECT_EQ(pick->thirdPersonScript.get(), loaded->GetComponent<AnimalController>());
  ASSERT_TRUE(pick->trajectoryRenderer);
  EXPECT_EQ(pick->trajectoryRenderer->resolution, 20);
  EXPECT_TRUE(pick->pickableLayer.contains(kPickableLayer));
  EXPECT_EQ(pick->blockingLayers, Layers::getMask({"Wall"}))
      << "the scene's blockers replace the default ones";
  // The base SetUp had made a picker of its own, so this shows that the loaded one has taken over
  // the shared instance.
  EXPECT_EQ(PickAndThrow::instance.get(), pick);
  auto* orbitCam = GameObject::Find("Main Camera")->GetComponent<TouchOrbitCamera>();
  ASSERT_NE(orbitCam, nullptr);
  EXPECT_EQ(orbitCam->target.get(), loaded->transform());

  // The camera orbits 3 m behind the player looking along +Z, at the vase 4.1 m away.
  tick(5);
  GameObject* vase = GameObject::Find("Vase");
  EXPECT_EQ(pick->currentHighlighted.get(), vase);
  press("Pick");
  // Half a second outlasts the file's moveDuration of 0.3 s, so the vase has reached the hand and
  // become its child.
  tickSeconds(0.5f);
  EXPECT_EQ(vase->transform()->parent(), pick->hand.get());
  // The arc is drawn while something is carried, with one point for each step of the file's
  // resolution, 20.
  EXPECT_EQ(pick->trajectoryRenderer->lr->positionCount(), 20);
}

// Both controllers aim from the camera; the validator holds their reach to
// where the camera sits behind the baby, naming the file and the field.
struct ReachFileCase {
  const char* label;
  float pickRange;
  float distance;
  const char* faultAt;  // the JSON pointer of the fault; "" when the file is sound
  // A part of the expected message, searched for within the whole, so the rest of the wording can
  // change without breaking the row.
  const char* says;
};
// Makes a failing case print its label instead of the raw bytes of the struct.
void PrintTo(const ReachFileCase& c, std::ostream* os) { *os << c.label; }
class ReachFile : public SceneFile, public ::testing::WithParamInterface<ReachFileCase> {};

// Writes a scene with just the two fields under test, so an error can only come from them or from
// how they relate.
TEST_P(ReachFile, TheValidatorTiesBothReachesToTheCameraDistance) {
  const ReachFileCase& c = GetParam();
  char text[512];
  // %g keeps the numbers short, so 4.5f is written as 4.5 and 3 as 3. The buffer must hold the
  // whole text: snprintf would cut a longer one off and leave broken JSON.
  std::snprintf(text, sizeof text, R"({"objects": [
    {"name": "Player", "components": [{"type": "Pick_Throw_Manager", "pickRange": %g}]},
    {"name": "Main Camera", "tag": "MainCamera",
     "components": [{"type": "Camera"}, {"type": "TouchOrbitCamera", "distance": %g}]}]})",
                static_cast<double>(c.pickRange), static_cast<double>(c.distance));
  std::vector<data::LoadError> errors;
  auto prepared = data::prepareSceneText(text, "scenes/reach.json", &errors);
  // An empty pointer marks a sound file, which must prepare without leaving any error behind.
  if (!*c.faultAt) {
    EXPECT_TRUE(prepared) << (errors.empty() ? "" : errors[0].text());
    EXPECT_TRUE(errors.empty());
    return;
  }
  EXPECT_FALSE(prepared);
  // One fault must give one error. A bad distance that was also reported against pickRange would
  // fail here.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].file, "scenes/reach.json");
  // Indexes in the pointer count from 0, so /objects/1/components/1/distance is the second
  // object's second component, the orbit camera.
  EXPECT_EQ(errors[0].pointer, c.faultAt);
  EXPECT_NE(errors[0].message.find(c.says), std::string::npos) << errors[0].message;
}

// The range must be exactly 5: both 3 and 6 are refused. With that range a distance of 4 still
// passes and 4.5 does not, so the limit itself is allowed. A negative distance is refused as well.
const ReachFileCase kReachFiles[] = {
    {"AsTheGameSetsThem", 5, 3, "", ""},
    {"CameraAsFarBackAsAllowed", 5, 4, "", ""},
    {"TheCodeDefaultRange", 3, 3, "/objects/0/components/0/pickRange", "set it to 5 m"},
    {"LongerThanPickAndThrow", 6, 3, "/objects/0/components/0/pickRange",
     "differs from PickAndThrow's reach"},
    {"CameraTooFarBack", 5, 4.5f, "/objects/1/components/1/distance", "keep the camera within 4 m"},
    {"CameraBehindItself", 5, -1, "/objects/1/components/1/distance", "distance -1 m"},
};
INSTANTIATE_TEST_SUITE_P(Reach, ReachFile, ::testing::ValuesIn(kReachFiles),
                         [](const ::testing::TestParamInfo<ReachFileCase>& i) {
                           return std::string(i.param.label);
                         });

}  // namespace
}  // namespace player_test
