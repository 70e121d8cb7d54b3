// With the centre of the screen on GrandPa, a throw from 2 to 8 m hits him:
// in his armchair, walking across the view, walking up to the baby and
// charging at it, with light and heavy props. The cases stand in the TV lawn of the real house,
// between its furniture, and the player tracks him as a player would: the
// centre dot on his body every frame until the prop leaves the hand.

#include <cmath>
#include <string>

#include "engine/nav/nav_agent.h"
#include "engine/physics/components.h"
#include "tests/game/player/house_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

// Toward: calm, walking up to the baby; Charging: angry, running at it.
enum class Motion { Seated, Across, Toward, Charging };

struct ThrowCase {
  const char* label;
  Motion motion;
  Vec3 grandpa;    // where he is when the prop leaves the hand (on the floor)
  float bearing;   // degrees about Y of the line from him to the baby
  float distance;  // metres, flat, from him to the baby
  const char* prop;
};

// The seat: the first TV-lawn waypoint, facing the TV.
constexpr Vec3 kSeat{-1.6f, 0, 6};
constexpr float kSeatYaw = 90;

const ThrowCase kCases[] = {
    {"Seated2m", Motion::Seated, kSeat, 90, 2, "Vase_01"},
    {"Seated3m5Left", Motion::Seated, kSeat, 75, 3.5f, "Apple_01"},
    {"Seated4m5Right", Motion::Seated, kSeat, 120, 4.5f, "Pillow_01"},
    {"Seated5m5", Motion::Seated, kSeat, 85, 5.5f, "Teddy_01"},
    {"Seated6m5Left", Motion::Seated, kSeat, 80, 6.5f, "Book_01"},
    {"Seated6m5Right", Motion::Seated, kSeat, 105, 6.5f, "Shoe_01"},
    {"Seated8m", Motion::Seated, kSeat, 90, 8, "Bottle_01"},
    {"Seated8mLeft", Motion::Seated, kSeat, 75, 8, "Can_01"},
    {"Across2m", Motion::Across, {5, 0, 4.3f}, 270, 2, "Apple_01"},
    {"Across3m5", Motion::Across, {5, 0, 4.3f}, 270, 3.5f, "Vase_01"},
    {"Across5m", Motion::Across, {5, 0, 4.3f}, 270, 5, "Pillow_01"},
    {"Across6m5", Motion::Across, {5, 0, 4.3f}, 270, 6.5f, "Teddy_01"},
    {"Across8m", Motion::Across, {5, 0, 4.3f}, 270, 8, "Bottle_01"},
    {"AcrossOblique5m5", Motion::Across, {5, 0, 6.5f}, 250, 5.5f, "Book_01"},
    {"AcrossOblique7m", Motion::Across, {5, 0, 6.5f}, 250, 7, "Shoe_01"},
    {"AcrossOblique6m", Motion::Across, {4.5f, 0, 3.5f}, 290, 6, "Can_01"},
    {"AcrossNear2m5", Motion::Across, {5.5f, 0, 7.5f}, 260, 2.5f, "Plunger_01"},
    {"Toward2m", Motion::Toward, {5, 0, 6.5f}, 270, 2, "Teddy_01"},
    {"Toward3m5", Motion::Toward, {5, 0, 6.5f}, 270, 3.5f, "Apple_01"},
    {"Toward5m5", Motion::Toward, {6, 0, 4}, 275, 5.5f, "Vase_01"},
    {"Toward6m5", Motion::Toward, {6, 0, 4}, 290, 6.5f, "Pillow_01"},
    {"Toward8m", Motion::Toward, {6.3f, 0, 3.8f}, 295, 8, "Book_01"},
    {"Toward8mRight", Motion::Toward, {6.3f, 0, 7}, 255, 8, "Bottle_01"},
    {"Charging4m", Motion::Charging, {5, 0, 6.5f}, 270, 4, "Pillow_01"},
    {"Charging6m5", Motion::Charging, {6, 0, 4}, 290, 6.5f, "Teddy_01"},
    {"Charging8m", Motion::Charging, {6.3f, 0, 3.8f}, 295, 8, "Vase_01"},
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.label; }

constexpr float kWalkSpeed = 0.8f;   // m/s, his wander speed
constexpr float kChaseSpeed = 2.0f;  // m/s, his chase
constexpr float kRunUp = 1.2f;       // metres he walks before the throw, to be at speed
constexpr float kWindUp = 0.37f;     // seconds from the pick press to the throw clip's release
// In the hall, clear of everything: the baby picks the prop up there first.
constexpr Vec3 kPickSpot{-6, 0, 0};

Vec3 along(float bearing) {
  float r = bearing * kDeg2Rad;
  return {std::sin(r), 0, std::cos(r)};
}

class ThrowAtGrandPa : public HouseScene, public ::testing::WithParamInterface<ThrowCase> {
 protected:
  // Where a player puts the dot: on his body, at his middle.
  Vec3 bodyPoint() const { return grandpaPosition() + Vec3(0, 0.8f, 0); }

  void pickUp(const char* name) {
    GameObject* prop = GameObject::Find(name);
    ASSERT_NE(prop, nullptr) << name;
    placeBaby(kPickSpot, 0);
    prop->transform()->setPosition(kPickSpot + Vec3(0, 0.3f, 0.9f));
    if (auto* body = prop->GetComponent<Rigidbody>()) body->setVelocity({});
    tickSeconds(0.5f);  // it settles on the floor
    orbit->aimAt(prop->transform()->position());
    tick();
    ASSERT_EQ(picker->currentHighlighted.get(), prop) << "the dot is not on " << name;
    press(InputButton::Pick);
    tickSeconds(0.5f);
    ASSERT_TRUE(picker->isHolding);
    ASSERT_EQ(picker->heldObject.get(), prop);
  }

  void sitDown() {
    p.agent->Warp(kSeat);
    p.grandpaObject->transform()->setRotation(Quat::euler(0, kSeatYaw, 0));
    p.animator->SetBool("Sitting", true);
    p.animator->SetTrigger("Sit");
    ASSERT_TRUE(tickUntil(4, [this] { return state() == "Sitting"; })) << "he never sat: " << state();
  }

  void walk(Vec3 from, Vec3 to) {
    p.agent->Warp(from);
    p.agent->speed = kWalkSpeed;
    p.agent->updateRotation = true;
    ASSERT_TRUE(p.agent->SetDestination(to));
    p.agent->setStopped(false);
    p.animator->SetBool("isWalk", true);
  }
};

TEST_P(ThrowAtGrandPa, HitsHimWithTheDotOnHim) {
  const ThrowCase& c = GetParam();
  loadHouse();
  if (HasFatalFailure()) return;
  pickUp(c.prop);
  if (HasFatalFailure()) return;

  const Vec3 toBaby = along(c.bearing);
  const Vec3 baby = c.grandpa + toBaby * c.distance;
  const Vec3 walkDir = c.motion == Motion::Across ? along(c.bearing + 90) : toBaby;
  if (c.motion == Motion::Seated) {
    sitDown();
  } else if (c.motion == Motion::Charging) {
    // Angry: he starts running after his shout, so he starts further back.
    p.agent->Warp(c.grandpa - walkDir * (2 * kRunUp));
    p.grandpa->GetAngry();
  } else {
    walk(c.grandpa - walkDir * kRunUp, c.motion == Motion::Across ? c.grandpa + walkDir * kRunUp : baby);
  }
  if (HasFatalFailure()) return;
  LayerMask furniture = TouchOrbitCamera::wallMask();
  furniture.value &= ~(1u << Layers::nameToLayer("GrandPa"));  // he is not there yet until the next step
  for (Collider* in : Physics::OverlapSphere(baby + Vec3(0, 0.3f, 0), 0.25f, furniture))
    ADD_FAILURE() << "the case puts the baby inside " << in->gameObject()->path();
  if (HasFailure()) return;
  placeBaby(baby, c.bearing + 180);

  // When to press so that the clip lets go with him at the case's mark.
  const float lead = kWindUp * (c.motion == Motion::Charging ? kChaseSpeed : kWalkSpeed);
  auto ready = [&] {
    Vec3 g = grandpaPosition();
    switch (c.motion) {
      case Motion::Seated:
        return true;
      case Motion::Across:
        return dot(g - c.grandpa, walkDir) >= -lead;
      case Motion::Toward:
      case Motion::Charging:
        return grandpa_test::flatDistance(g, baby) <= c.distance + lead;
    }
    return true;
  };
  bool pressed = false, released = false, dotOnHim = false;
  for (int i = 0; i < 600 && !released; ++i) {
    orbit->aimAt(bodyPoint());
    if (!pressed && ready()) {
      press(InputButton::Pick);
      pressed = true;
    }
    tick();
    released = pressed && !picker->isHolding;
    if (released) {
      RaycastHit hit;
      LayerMask notPlayer(~(1u << Layers::nameToLayer("Player")));
      dotOnHim = Physics::Raycast(camera->transform()->position(), camera->transform()->forward(), &hit, 30,
                                  notPlayer) &&
                 hit.gameObject() == p.grandpaObject;
    }
  }
  ASSERT_TRUE(released) << "the prop never left the hand";
  EXPECT_TRUE(dotOnHim) << "the centre of the screen was not on him at the throw";
  EXPECT_NEAR(grandpa_test::flatDistance(grandpaPosition(), player->transform()->position()), c.distance,
              0.5f)
      << "the case's distance at the throw";

  // A vase that breaks on him is gone by the time the message is written.
  Ref<GameObject> prop = GameObject::Find(c.prop);
  auto where = [&prop] {
    if (!prop) return std::string("broken");
    Vec3 at = prop->transform()->position();
    return "at " + std::to_string(at.x) + ", " + std::to_string(at.y) + ", " + std::to_string(at.z);
  };
  EXPECT_TRUE(tickUntil(2.5f, [] { return grandpa_test::count("grandpa_hit") > 0; }))
      << c.prop << " missed him; it is " << where() << "; he is at " << grandpaPosition().x << ", "
      << grandpaPosition().z;
}

INSTANTIATE_TEST_SUITE_P(TVLawn, ThrowAtGrandPa, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ThrowCase>& i) {
                           return std::string(i.param.label);
                         });

}  // namespace
}  // namespace player_test

namespace player_test {
namespace {

// Angry, he runs up to a baby that stays put and starts the catch only when
// his lunge (arms about 0.9 m out, at the baby's height) reaches it: close
// and in front of him, not from across the room.
class CatchReach : public HouseScene, public ::testing::WithParamInterface<float> {};

TEST_P(CatchReach, TheCatchStartsWithinHisLunge) {
  const float start = GetParam();
  loadHouse();
  if (HasFatalFailure()) return;
  const Vec3 baby{-3.2f, 0, 4.2f};  // by the TV lawn's west wall; he comes from the east
  p.agent->Warp(baby + Vec3(start, 0, 0));
  placeBaby(baby, 90);
  tick();
  p.grandpa->GetAngry();
  ASSERT_TRUE(tickUntil(start / 2 + 6, [] { return grandpa_test::count("grandpa_catch") > 0; }))
      << "he never caught a baby that kept still";
  Vec3 g = grandpaPosition(), b = player->transform()->position();
  Vec3 toBaby{b.x - g.x, 0, b.z - g.z};
  EXPECT_LT(toBaby.magnitude(), 1.2f) << "the lunge starts out of reach";
  EXPECT_GT(dot(toBaby.normalized(), p.grandpaObject->transform()->forward()), 0.7f)
      << "the baby is not in front";
}

INSTANTIATE_TEST_SUITE_P(From, CatchReach, ::testing::Values(3.0f, 6.0f, 9.0f),
                         [](const ::testing::TestParamInfo<float>& i) {
                           return std::to_string(static_cast<int>(i.param)) + "m";
                         });

}  // namespace
}  // namespace player_test
