/*
 * Checks the path from keyframes to a transform: keys are sampled at a time, a clip adds the
 * sampled values to a Pose with a weight, and the pose is laid over a rest transform. Position,
 * rotation and scale each carry a weight of their own, and a weight of 0 marks a channel that
 * nothing animates. Several sources may add to the same part before it is read, which is how a
 * crossfade mixes two states. A pose is reused between frames, so it has to be cleared before it
 * is filled again.
 */
#include <gtest/gtest.h>

#include "engine/anim/animation_clip.h"
#include "engine/anim/pose.h"

namespace engine {
namespace {

void expectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4f);
  EXPECT_NEAR(a.y, b.y, 1e-4f);
  EXPECT_NEAR(a.z, b.z, 1e-4f);
}

void expectSameRotation(Quat a, Quat b) { EXPECT_LT(angle(a, b), 0.05f); }

TEST(ClipSampling, InterpolatesBetweenKeysAndHoldsTheEnds) {
  // Time 1.0 lies halfway between the keys at 0.5 and 1.5, so {0, 0, 0} and {2, 4, 0} give {1, 2,
  // 0}.
  std::vector<Vec3Key> keys = {{0.5f, {0, 0, 0}}, {1.5f, {2, 4, 0}}};
  expectNear(sampleKeys(keys, 0.0f), {0, 0, 0});  // before the first key
  expectNear(sampleKeys(keys, 1.0f), {1, 2, 0});
  expectNear(sampleKeys(keys, 9.0f), {2, 4, 0});  // after the last key
  expectNear(sampleKeys(std::vector<Vec3Key>{}, 1.0f), {0, 0, 0});

  std::vector<QuatKey> rot = {{0, Quat::euler(0, 0, 0)}, {1, Quat::euler(0, 90, 0)}};
  expectSameRotation(sampleKeys(rot, 0.5f), Quat::euler(0, 45, 0));
}

TEST(ClipSampling, AddsOnlyTheChannelsATrackKeys) {
  AnimationClip clip;
  clip.length = 1;
  AnimationTrack arm;
  arm.path = "Body/ArmL";
  arm.rotation = {{0, Quat::euler(0, 0, 30)}, {1, Quat::euler(0, 0, -30)}};
  clip.tracks.push_back(arm);

  Pose pose;
  // Halfway from 30 to -30 degrees the arm passes through 0, hence the identity rotation below.
  clip.sample(0.5f, 1.0f, &pose);
  const PartPose* p = pose.find("Body/ArmL");
  ASSERT_NE(p, nullptr);
  EXPECT_FLOAT_EQ(p->rotationWeight, 1.0f);
  EXPECT_EQ(p->positionWeight, 0.0f);
  EXPECT_EQ(p->scaleWeight, 0.0f);
  expectSameRotation(p->rotation, Quat::identity());
  // The path is one whole key: a track for Body/ArmL makes no entry for its parent.
  EXPECT_EQ(pose.find("Body"), nullptr);
}

TEST(PoseBlend, SourcesAverageByWeightAndAChannelFromOneSourceKeepsItsWeight) {
  Pose pose;
  // The average for A is 0 * 0.75 + 4 * 0.25 = 1 on x, with a total weight of 1.
  pose.addPosition("A", {0, 0, 0}, 0.75f);
  pose.addPosition("A", {4, 0, 0}, 0.25f);
  pose.addPosition("B", {0, 2, 0}, 0.25f);  // only the state fading in moves B
  const PartPose* a = pose.find("A");
  const PartPose* b = pose.find("B");
  ASSERT_TRUE(a && b);
  expectNear(a->position, {1, 0, 0});
  EXPECT_FLOAT_EQ(a->positionWeight, 1.0f);
  EXPECT_FLOAT_EQ(b->positionWeight, 0.25f);

  // Laid over its rest transform, B moves a quarter of the way.
  Trs rest{{0, 0, 0}, Quat::identity(), Vec3::one()};
  expectNear(b->applyTo(rest).position, {0, 0.5f, 0});
  EXPECT_EQ(b->applyTo(rest).rotation, rest.rotation);  // rotation not animated
}

// The animator clears and refills one pose every frame; what the last frame
// held must neither leak into the new values nor read as still animated.
TEST(PoseBlend, AClearedPoseStartsOverAndForgetsPartsNoLongerAnimated) {
  Pose pose;
  pose.addPosition("A", {4, 0, 0}, 1.0f);
  pose.addRotation("B", Quat::euler(0, 90, 0), 0.5f);
  pose.clear();
  EXPECT_TRUE(pose.empty());
  EXPECT_EQ(pose.find("A"), nullptr);
  EXPECT_EQ(pose.find("B"), nullptr);

  // Without the clear, the old {4, 0, 0} at weight 1 would mix in and give x = 4 / 1.5, about
  // 2.67, instead of 0.
  pose.addPosition("A", {0, 2, 0}, 0.5f);
  const PartPose* a = pose.find("A");
  ASSERT_NE(a, nullptr);
  expectNear(a->position, {0, 2, 0});
  EXPECT_FLOAT_EQ(a->positionWeight, 0.5f);
  EXPECT_EQ(a->rotationWeight, 0.0f);
  EXPECT_FALSE(pose.empty());
  EXPECT_EQ(pose.find("B"), nullptr);
}

TEST(PoseBlend, BlendTowardsClampsTheWeight) {
  Trs from{{0, 0, 0}, Quat::identity(), {1, 1, 1}};
  Trs to{{2, 0, 0}, Quat::euler(0, 90, 0), {3, 3, 3}};
  Trs half = blendTowards(from, to, 0.5f);
  expectNear(half.position, {1, 0, 0});
  expectNear(half.scale, {2, 2, 2});
  expectSameRotation(half.rotation, Quat::euler(0, 45, 0));
  // Weights outside 0 to 1 must return an end exactly, so these compare with == and no tolerance.
  EXPECT_EQ(blendTowards(from, to, -1.0f), from);
  EXPECT_EQ(blendTowards(from, to, 7.0f), to);
  // NaN fails every comparison, so a clamp has to handle it on purpose; here it counts as weight
  // 0.
  EXPECT_EQ(blendTowards(from, to, std::nanf("")), from);
}

}  // namespace
}  // namespace engine
