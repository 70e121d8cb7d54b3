// Transforms: world placement through parents, re-parenting, Euler angles.

#include <gmock/gmock.h>

#include <functional>

#include "tests/engine/core/core_fixture.h"

namespace engine::testing {
namespace {

// Checks how local position, rotation and scale combine up a chain of parents, and how they are
// solved backwards when a world value is written. Expected vectors are worked out by hand and
// compared within a small tolerance. Other tests cover the bookkeeping: a stamp that rises when a
// transform or one above it changes, and a shared list of the transforms written directly, which a
// test clears before it looks. The Euler table pins down the order of the three turns.
void expectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps) << "x";
  EXPECT_NEAR(a.y, b.y, eps) << "y";
  EXPECT_NEAR(a.z, b.z, eps) << "z";
}
// A quaternion and its negative stand for the same rotation, so the angle between the two is
// measured instead of comparing components.
void expectSameRotation(Quat a, Quat b) { EXPECT_LT(angle(a, b), 0.05f); }

using TransformTest = CoreTest;

TEST_F(TransformTest, WorldPlacementGoesThroughARotatedScaledParent) {
  Transform* parent = GameObject::Create("Parent")->transform();
  parent->localPosition = {1, 2, 3};
  parent->localRotation = Quat::euler(0, 90, 0);
  parent->localScale = {2, 2, 2};
  Transform* child = GameObject::Create("Child", parent)->transform();
  child->localPosition = {1, 0, 0};
  child->localRotation = Quat::euler(0, 90, 0);

  // The offset {1, 0, 0} is doubled to {2, 0, 0}, turned to {0, 0, -2} and added to {1, 2, 3}.
  expectNear(child->position(), {1, 2, 1});  // local +X turned to world -Z, doubled
  expectSameRotation(child->rotation(), Quat::euler(0, 180, 0));
  expectNear(child->forward(), {0, 0, -1});
  expectNear(child->right(), {-1, 0, 0});
  expectNear(child->lossyScale(), {2, 2, 2});

  child->setPosition({5, 2, 3});
  // The world offset from the parent is {4, 0, 0}. Undoing the yaw makes it {0, 0, 4}, and undoing
  // the scale {0, 0, 2}.
  expectNear(child->localPosition, {0, 0, 2});
  expectNear(child->position(), {5, 2, 3});
  child->setRotation(Quat::identity());
  expectSameRotation(child->localRotation, Quat::euler(0, -90, 0));

  expectNear(parent->InverseTransformPoint(parent->TransformPoint({0.3f, -1, 4})), {0.3f, -1, 4});
  // A direction is turned but not scaled: the result has length 1 under a parent of scale 2.
  expectNear(parent->TransformDirection(Vec3::forward()), {1, 0, 0});
}

TEST_F(TransformTest, NonUniformScaleAppliesInTheParentsFrame) {
  // A parent stretched along its own X, turned 90 degrees, with a turned child:
  // the grandchild's offset lies along the child's X, which is the parent's -Z,
  // so the stretch must not apply to it.
  Transform* parent = GameObject::Create("Parent")->transform();
  parent->localRotation = Quat::euler(0, 90, 0);
  parent->localScale = {2, 1, 1};
  Transform* child = GameObject::Create("Child", parent)->transform();
  child->localRotation = Quat::euler(0, 90, 0);
  Transform* grandchild = GameObject::Create("Grandchild", child)->transform();
  grandchild->localPosition = {1, 0, 0};

  // The child's yaw turns the offset to {0, 0, -1}, the stretch along X leaves that alone, and the
  // parent's yaw makes it {-1, 0, 0}. Stretching along the child's own X would have given -2.
  expectNear(grandchild->position(), {-1, 0, 0});
  expectNear(child->TransformPoint({1, 0, 0}), {-1, 0, 0});
  expectNear(child->InverseTransformPoint({-1, 0, 0}), {1, 0, 0});
  // The matrix moves the origin to the transform's place, so it has to agree with position(),
  // which is read separately.
  Mat4 m = grandchild->localToWorldMatrix();
  expectNear(m.transformPoint({}), grandchild->position());

  // Writing has to undo the uneven scale and both turns in the reverse order for this to read back
  // the same.
  grandchild->setPosition({3, 4, 5});
  expectNear(grandchild->position(), {3, 4, 5});
}

TEST_F(TransformTest, SetParentKeepsTheWorldPlacementOrTheLocalOne) {
  Transform* parent = GameObject::Create("Parent")->transform();
  parent->localPosition = {10, 0, 0};
  parent->localRotation = Quat::euler(0, 90, 0);
  parent->localScale = {2, 2, 2};
  Transform* a = GameObject::Create("A")->transform();
  a->localPosition = {1, 2, 3};
  a->localRotation = Quat::euler(0, 45, 0);
  Transform* b = GameObject::Create("B")->transform();
  b->localPosition = {1, 2, 3};

  // New local values are solved for. The offset {-9, 2, 3} turned back is {-3, 2, -9}, halved to
  // {-1.5, 1, -4.5}, and the local scale becomes 0.5.
  a->SetParent(parent);  // world placement stays
  expectNear(a->position(), {1, 2, 3});
  expectSameRotation(a->rotation(), Quat::euler(0, 45, 0));
  expectNear(a->lossyScale(), {1, 1, 1});
  EXPECT_EQ(a->parent(), parent);
  EXPECT_EQ(parent->childCount(), 1);

  b->SetParent(parent, false);  // local placement stays
  expectNear(b->localPosition, {1, 2, 3});
  // The local values now mean another place: {2, 4, 6} after scaling, {6, 4, -2} after the turn,
  // {16, 4, -2} in the world.
  expectNear(b->position(), parent->TransformPoint({1, 2, 3}));

  a->SetParent(nullptr);
  expectNear(a->position(), {1, 2, 3});
  EXPECT_EQ(parent->childCount(), 1);
  EXPECT_EQ(a->parent(), nullptr);
}

// Every write and every change of parent stamps, so a system that saw a
// stamp knows nothing moved while it holds; reading does not stamp.
TEST_F(TransformTest, WritesAndParentChangesStampTheWorldPose) {
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B")->transform();
  Transform* child = GameObject::Create("Child", a)->transform();
  // Rows run in order on the same three transforms. The rows that move A come while Child still
  // hangs below it, since a parent's change should stamp the child too.
  struct Case {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"local position",
       [&] {
         child->localPosition = {1, 0, 0};
       }},
      {"local rotation", [&] { child->localRotation = Quat::euler(0, 30, 0); }},
      {"local scale",
       [&] {
         child->localScale = {2, 2, 2};
       }},
      {"a parent's position",
       [&] {
         a->setPosition({0, 5, 0});
       }},
      {"a parent's turn",
       [&] {
         a->Rotate({0, 10, 0});
       }},
      {"a new parent, placement kept", [&] { child->SetParent(b, true); }},
      {"a new parent, local values kept", [&] { child->SetParent(a, false); }},
      {"no parent", [&] { child->SetParent(nullptr, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Read again for every row, so each change must raise the stamp above what the row before left
    // behind.
    const uint64_t seen = child->worldStamp();
    (void)child->position();
    (void)child->rotation();
    (void)child->lossyScale();
    EXPECT_EQ(child->worldStamp(), seen) << "reading does not stamp";
    c.change();
    EXPECT_GT(child->worldStamp(), seen);
  }
  EXPECT_EQ(child->parent(), nullptr);
}

// The written list is what lets a reader visit only the transforms written
// since it last looked: each one once however often it is written, a
// destroyed one gone from it (the reader never meets a dangling pointer).
TEST_F(TransformTest, WrittenListHoldsEachWrittenTransformOnceWhileItLives) {
  Transform* a = GameObject::Create("A")->transform();
  Transform* b = GameObject::Create("B")->transform();
  Transform* child = GameObject::Create("Child", a)->transform();
  Transform* leaf = GameObject::Create("Leaf", child)->transform();
  // Leaves out null entries, so only transforms that are still there are compared.
  auto listed = [] {
    std::vector<Transform*> live;
    for (Transform* t : Transform::writtenList())
      if (t) live.push_back(t);
    return live;
  };
  // Creating and parenting may have listed these transforms already, so the list is emptied before
  // the part under test.
  Transform::clearWrittenList();
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(child->inWrittenList());

  (void)child->position();
  (void)leaf->worldStamp();
  EXPECT_TRUE(listed().empty()) << "reading lists nothing";
  child->localPosition = {1, 0, 0};
  child->localRotation = Quat::euler(0, 30, 0);
  child->setPosition({2, 0, 0});
  b->localScale = {2, 2, 2};
  // Child was written three times, and the matcher would fail on a second entry for it.
  EXPECT_THAT(listed(), ::testing::UnorderedElementsAre(child, b));
  EXPECT_TRUE(child->inWrittenList());
  // A reader that needs to know about moved children cannot rely on the list alone. It has to go
  // down from the listed transform or compare worldStamp, which does rise for them.
  EXPECT_FALSE(leaf->inWrittenList()) << "a child is not listed for its parent's write";

  Transform::clearWrittenList();
  EXPECT_TRUE(listed().empty());
  EXPECT_FALSE(child->inWrittenList());
  leaf->SetParent(b, false);
  EXPECT_THAT(listed(), ::testing::ElementsAre(leaf)) << "a change of parent lists the child only";

  // Written, then destroyed before anyone read the list.
  Transform::clearWrittenList();
  b->localPosition = {0, 1, 0};
  a->localPosition = {0, 2, 0};
  child->localScale = {3, 3, 3};
  Destroy(a->gameObject());  // takes Child along
  // The destroy is carried out in the course of a frame, so the list is looked at only after one
  // has run.
  frames(1);
  EXPECT_THAT(listed(), ::testing::UnorderedElementsAre(b));
  // Entries for A and Child have gone, so b may sit in another place than when it was listed.
  // Writing it again must still find it listed and not add it twice.
  b->localPosition = {0, 3, 0};  // the list closed up around it: still once
  EXPECT_THAT(listed(), ::testing::ElementsAre(b));
  Transform::clearWrittenList();
  EXPECT_FALSE(b->inWrittenList());
}

TEST_F(TransformTest, SetParentRefusesACycle) {
  LogCapture log;
  Transform* root = GameObject::Create("Root")->transform();
  Transform* mid = GameObject::Create("Mid", root)->transform();
  Transform* leaf = GameObject::Create("Leaf", mid)->transform();
  // Both calls must leave the tree as it was. With a loop in it, the walk up to the topmost parent
  // below would never end.
  root->SetParent(leaf);
  root->SetParent(root);
  EXPECT_EQ(root->parent(), nullptr);
  EXPECT_EQ(leaf->root(), root);
  EXPECT_TRUE(log.contains("inside its own hierarchy"));
  // The path gives names from the children of the transform downwards, split at the slash.
  EXPECT_EQ(root->Find("Mid/Leaf"), leaf);
  // Root has a single child, so index 3 is out of range and gives null.
  EXPECT_EQ(root->GetChild(3), nullptr);
}

TEST_F(TransformTest, ReparentingUnderAHiddenObjectHidesIt) {
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->SetActive(false);
  GameObject* go = GameObject::Create("Go");
  addRecorder(go, "G", false);
  // Drops the lines logged while the recorder was added, so only the effect of the new parent is
  // left to compare.
  take();
  go->transform()->SetParent(hidden->transform());
  EXPECT_FALSE(go->activeInHierarchy());
  EXPECT_EQ(take(), std::vector<std::string>{"G.OnDisable"});
}

// One row turns the vector in by the angles in euler, given in degrees as x, y and z, and expects
// out.
struct EulerCase {
  const char* name;
  Vec3 euler;
  Vec3 in;
  Vec3 out;
};
void PrintTo(const EulerCase& c, std::ostream* os) { *os << c.name; }
class EulerTest : public ::testing::TestWithParam<EulerCase> {};

// The way back compares rotations, not angles. At a pitch of 90, as in three of the rows,
// different pairs of yaw and roll give the same rotation, so the angles need not match.
TEST_P(EulerTest, EulerAnglesTurnZThenXThenY) {
  const EulerCase& c = GetParam();
  expectNear(Quat::euler(c.euler) * c.in, c.out);
  // And back: eulerAngles rebuilds the same rotation.
  expectSameRotation(Quat::euler(Quat::euler(c.euler).eulerAngles()), Quat::euler(c.euler));
}

// The order rows would come out differently otherwise. With yaw first, PitchBeforeYaw would turn
// forward to {1, 0, 0} and the pitch would leave it there. With pitch first, RollBeforePitch would
// end at {0, 1, 0}. In Mixed the roll drops out of the expected value, because forward lies on the
// axis it turns about.
INSTANTIATE_TEST_SUITE_P(
    Convention, EulerTest,
    ::testing::Values(EulerCase{"YawRightTurnsForwardToRight", {0, 90, 0}, {0, 0, 1}, {1, 0, 0}},
                      EulerCase{"PitchTurnsForwardDown", {90, 0, 0}, {0, 0, 1}, {0, -1, 0}},
                      EulerCase{"RollTurnsRightUp", {0, 0, 90}, {1, 0, 0}, {0, 1, 0}},
                      // X before Y: forward pitched down stays down under the yaw.
                      EulerCase{"PitchBeforeYaw", {90, 90, 0}, {0, 0, 1}, {0, -1, 0}},
                      // Z before X: right rolled up, then pitched to forward.
                      EulerCase{"RollBeforePitch", {90, 0, 90}, {1, 0, 0}, {0, 0, 1}},
                      EulerCase{"Mixed",
                                {30, -120, 45},
                                {0, 0, 1},
                                Quat::angleAxis(-120, Vec3::up()) *
                                    (Quat::angleAxis(30, Vec3::right()) * Vec3{0, 0, 1})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransformTest, LookAtAndRotate) {
  Transform* t = GameObject::Create("Eye")->transform();
  t->localPosition = {1, 0, 1};
  t->LookAt({4, 0, 1});
  expectNear(t->forward(), {1, 0, 0});
  // The target is the transform's own position, so there is no direction to face and the old one
  // is kept.
  t->LookAt({1, 0, 1});  // at itself: unchanged
  expectNear(t->forward(), {1, 0, 0});
  t->Rotate({0, 90, 0});
  // A further quarter turn about Y takes +X to -Z, so Rotate adds to the present rotation and does
  // not replace it.
  expectNear(t->forward(), {0, 0, -1});
  // Only yaw has been applied, so up is the same in local and world axes and the step ends at {1,
  // 1, 1} either way.
  t->Translate({0, 1, 0});
  expectNear(t->position(), {1, 1, 1});
}

}  // namespace
}  // namespace engine::testing
