// The baby's movement, jumping and landing, the orbit camera and the crawl
// styles, driven through the input layer's script controls.

#include <cmath>

#include "tests/game/player/player_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

Vec3 flat(Vec3 v) { return {v.x, 0, v.z}; }

// Counts how often a trigger gets set by consuming it each frame.
struct TriggerWatch {
  Animator* anim;
  const char* name;
  int count = 0;
  void poll() {
    if (anim->GetTrigger(name)) {
      ++count;
      anim->ResetTrigger(name);
    }
  }
};

class Movement : public PlayerScene {
 protected:
  void settle() { tick(30); }  // the body comes to rest on the floor, the camera behind it
};

struct StickCase {
  const char* label;
  float h, v;
  bool run;
  float expectedSpeed;
};

class StickDeflection : public Movement, public ::testing::WithParamInterface<StickCase> {};

TEST_P(StickDeflection, GivesFullSpeed) {
  const StickCase& c = GetParam();
  settle();
  setAxis("Horizontal", c.h);
  setAxis("Vertical", c.v);
  holdKeyShift(c.run);
  tick(30);  // up to speed
  Vec3 start = player->transform()->position();
  tick(60);
  Vec3 moved = flat(player->transform()->position() - start);
  EXPECT_NEAR(moved.magnitude(), c.expectedSpeed, 0.1f);
  EXPECT_NEAR(controller->currentSpeed, c.expectedSpeed, 1e-5f);
  EXPECT_NEAR(controller->moveDir.magnitude(), 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Stick, StickDeflection,
                         ::testing::Values(StickCase{"SlightForward", 0, 0.05f, false, 2},
                                           StickCase{"FullForward", 0, 1, false, 2},
                                           StickCase{"SlightDiagonal", 0.03f, 0.03f, false, 2},
                                           StickCase{"SlightForwardRunning", 0, 0.05f, true, 4}),
                         [](const ::testing::TestParamInfo<StickCase>& i) {
                           return std::string(i.param.label);
                         });

TEST_F(Movement, MovesRelativeToTheCameraAndSpeedParameterFollows) {
  settle();
  orbit->yaw = 90;  // camera looks along +X
  tick(2);
  setAxis("Vertical", 1);
  tick(60);
  Vec3 dir = controller->moveDir;
  EXPECT_NEAR(dir.x, 1, 1e-3f);
  EXPECT_NEAR(dir.z, 0, 1e-3f);
  EXPECT_GT(animator->GetFloat("Speed"), 0.9f);
  setAxis("Vertical", 0);
  tick(60);
  EXPECT_EQ(controller->moveDir, Vec3::zero());
  EXPECT_EQ(controller->currentSpeed, 0);
  EXPECT_LT(animator->GetFloat("Speed"), 0.1f);
}

TEST_F(Movement, IdleTurnsToCameraForwardUnlessVerticalIsNegative) {
  settle();
  // Facing +X while the camera looks along +Z.
  player->transform()->setRotation(Quat::euler(0, 90, 0));
  tick(1);
  Vec3 before = player->transform()->forward();
  tick(1);
  Vec3 after = player->transform()->forward();
  EXPECT_GT(after.z, before.z) << "the turn is smooth, a step per frame";
  EXPECT_LT(after.z, 0.99f);
  tick(120);
  EXPECT_GT(player->transform()->forward().z, 0.99f);

  // A tiny backwards deflection (below the normalising threshold) is no
  // move at all, yet still holds the facing.
  player->transform()->setRotation(Quat::euler(0, 90, 0));
  setAxis("Vertical", -5e-6f);
  tick(60);
  EXPECT_EQ(controller->moveDir, Vec3::zero());
  EXPECT_GT(player->transform()->forward().x, 0.999f);
}

TEST_F(Movement, TwoJumpPressesWithinTheCooldownJumpOnce) {
  settle();
  ASSERT_TRUE(controller->isGrounded);
  float peak = 0;
  press("Jump");
  tick(1);
  float firstJump = controller->lastJumpTime;
  EXPECT_TRUE(controller->isJumping);
  for (int i = 0; i < 6; ++i) {
    tick(1);
    peak = std::max(peak, playerBody->velocity().y);
  }
  press("Jump");  // 0.1 s later, in the air
  for (int i = 0; i < 10; ++i) {
    tick(1);
    peak = std::max(peak, playerBody->velocity().y);
  }
  EXPECT_EQ(controller->lastJumpTime, firstJump);
  EXPECT_LT(peak, controller->jumpForce / playerBody->mass + 0.01f) << "one impulse, not two";
}

TEST_F(Movement, CooldownRefusesASecondJumpEvenOnTheGround) {
  controller->jumpForce = 0;  // the jump never leaves the ground
  settle();
  press("Jump");
  tick(1);
  float first = controller->lastJumpTime;
  EXPECT_GE(first, 0);
  tick(5);
  press("Jump");  // 0.1 s later: refused
  tick(1);
  EXPECT_EQ(controller->lastJumpTime, first);
  tick(12);
  press("Jump");  // 0.3 s after the first: taken
  tick(1);
  EXPECT_GT(controller->lastJumpTime, first + 0.2f);

  controller->canJump = false;
  float last = controller->lastJumpTime;
  tick(20);
  press("Jump");
  tick(1);
  EXPECT_EQ(controller->lastJumpTime, last);
}

TEST_F(Movement, LandIsSetOnceAfterAJumpAndNeverWithoutOne) {
  settle();
  TriggerWatch land{animator, "Land"};
  press("Jump");
  for (int i = 0; i < 120; ++i) {
    tick(1);
    land.poll();
  }
  EXPECT_EQ(land.count, 1);
  EXPECT_FALSE(controller->isJumping);
  EXPECT_TRUE(controller->isGrounded);

  // Falling from a height without jumping lands silently.
  player->transform()->setPosition({0, 2, 0});
  land.count = 0;
  for (int i = 0; i < 120; ++i) {
    tick(1);
    land.poll();
  }
  EXPECT_TRUE(controller->isGrounded);
  EXPECT_EQ(land.count, 0);
}

TEST_F(Movement, PitchIsClampedAndYawIsNot) {
  settle();
  setAxis("Mouse Y", -100);  // look up hard
  setAxis("Mouse X", 100);
  tick(10);
  EXPECT_FLOAT_EQ(orbit->pitch, 60);
  EXPECT_FLOAT_EQ(orbit->yaw, 100 * 3 * 10);
  setAxis("Mouse Y", 100);
  tick(10);
  EXPECT_FLOAT_EQ(orbit->pitch, -30);
  // The camera's rotation is the orbit, no roll.
  Vec3 e = camera->transform()->forward();
  EXPECT_NEAR(std::asin(-e.y) * kRad2Deg, -30, 0.01f);
}

TEST_F(Movement, CameraKeepsItsDistanceAndStopsShortOfAWall) {
  settle();
  orbit->pitch = 0;
  tick(1);
  Vec3 target = player->transform()->position();
  EXPECT_NEAR(distance(camera->transform()->position(), target), 6, 1e-3f);
  EXPECT_NEAR(orbit->desiredPosition.z, target.z - 6, 1e-3f);

  // A wall whose face is 3 m behind the player: the probe sphere (0.2 m)
  // touches it after 2.8 m and the camera keeps 0.1 m more.
  makeBox("Wall", {0, 1, target.z - 3 - 0.5f}, {10, 10, 1}, false);
  tick(1);
  target = player->transform()->position();
  float d = distance(camera->transform()->position(), target);
  EXPECT_NEAR(d, 2.7f, 0.03f);
  Vec3 dir = (camera->transform()->position() - target).normalized();
  EXPECT_NEAR(dir.z, -1, 1e-3f);
}

TEST_F(Movement, StyleSwitcherSwapsTheThreeCrawlClips) {
  tick(1);
  auto table = styles->overrideController;
  ASSERT_TRUE(table);
  EXPECT_EQ(animator->overrideController(), table);
  EXPECT_EQ(AnimationStyleSwitcher::Instance.get(), styles);
  EXPECT_EQ(table->get("crawl_idle1"), styles->crawlIdle1);
  EXPECT_EQ(table->get("crawl_walk"), styles->crawlWalk);
  EXPECT_EQ(table->get("crawl_run"), styles->crawlRun);

  styles->ApplyStyleB();
  EXPECT_EQ(table->get("crawl_idle1"), styles->newIdle);
  EXPECT_EQ(table->get("crawl_walk"), styles->newWalk);
  EXPECT_EQ(table->get("crawl_run"), styles->newRun);
  EXPECT_TRUE(styles->usingStyleA) << "direct calls leave the toggle alone";

  // The toggle still believes in style A, so it applies B first.
  styles->ToggleAnimationStyle();
  EXPECT_EQ(table->get("crawl_idle1"), styles->newIdle);
  EXPECT_FALSE(styles->usingStyleA);
  styles->ToggleAnimationStyle();
  EXPECT_EQ(table->get("crawl_idle1"), styles->crawlIdle1);
  EXPECT_TRUE(styles->usingStyleA);
}

}  // namespace
}  // namespace player_test
