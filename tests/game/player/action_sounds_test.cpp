// Every action answers with a sound: a pick, a throw, and the impact where
// the thrown thing lands, heard from the camera (left or right of it,
// quieter the farther away), as the trace records them.

#include <cmath>

#include "engine/audio/audio.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/sound_bank.h"
#include "tests/game/player/player_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace player_test {
namespace {

constexpr float kMinDistance = 1.5f;  // metres, as the game scene sets the baby's source
constexpr float kMaxDistance = 25.0f;

class ActionSounds : public PlayerScene {
 protected:
  void SetUp() override {
    PlayerScene::SetUp();
    Audio::get().setMasterVolume(1);
    camera->AddComponent<AudioListener>();
    picker->pickClip = SoundBank::get("pick");
    picker->throwClip = SoundBank::get("whoosh");
    audio->minDistance = kMinDistance;
    audio->maxDistance = kMaxDistance;
  }

  // The sounds the trace holds of one clip.
  static std::vector<const TraceEvent*> sounds(const std::string& clip) {
    std::vector<const TraceEvent*> out;
    for (const auto& e : Trace::captured())
      if (e.type == "sound" && e.str("clip") == clip) out.push_back(&e);
    return out;
  }
  static double num(const TraceEvent* e, const char* key) {
    const TraceValue* v = e->get(key);
    return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : NAN;
  }
  static Vec3 where(const TraceEvent* e) {
    return {static_cast<float>(num(e, "x")), static_cast<float>(num(e, "y")),
            static_cast<float>(num(e, "z"))};
  }

  // A pickable that falls onto the floor from `at`, with an impact clip of its own.
  GameObject* dropAt(const std::string& name, Vec3 at) {
    GameObject* go = makePickable(name, at, 0.2f);
    go->GetComponent<ThrowableObject>()->audioClip =
        AudioClip::make(name + "_thud", 1, std::vector<float>(2205, 0.1f));
    go->GetComponent<Rigidbody>()->setVelocity({0, -8, 0});
    return go;
  }
};

TEST_F(ActionSounds, PickThrowAndLandingEachPlayTheirSound) {
  // The camera just behind the baby, looking ahead along +Z.
  placeCamera({0, 0.2f, -1}, Vec3::forward());
  GameObject* vase = makePickable("Vase", {0, 0.2f, 3.2f}, 0.4f);
  vase->GetComponent<ThrowableObject>()->audioClip =
      AudioClip::make("vase_thud", 1, std::vector<float>(2205, 0.1f));
  tick(1);
  press("Pick");
  tick(1);
  auto picks = sounds("pick");
  ASSERT_EQ(picks.size(), 1u) << "a pick plays the pick sound";
  EXPECT_EQ(picks[0]->str("object"), "Player");
  EXPECT_EQ(picks[0]->str("kind"), "oneshot");
  EXPECT_NEAR(num(picks[0], "gain"), 1, 1e-6) << "the baby's own sounds play flat";
  EXPECT_TRUE(sounds("whoosh").empty());

  tickSeconds(0.4f);
  press("Pick");
  tickSeconds(0.5f);  // the throw clip releases the vase
  ASSERT_FALSE(picker->isHolding);
  ASSERT_EQ(sounds("whoosh").size(), 1u) << "a throw whooshes";
  EXPECT_TRUE(sounds("vase_thud").empty()) << "not landed yet";

  ASSERT_TRUE([&] {
    for (int i = 0; i < 240 && sounds("vase_thud").empty(); ++i) tick(1);
    return !sounds("vase_thud").empty();
  }()) << "the vase lands within four seconds";
  auto thuds = sounds("vase_thud");
  ASSERT_EQ(thuds.size(), 1u);
  Vec3 at = where(thuds[0]);
  EXPECT_LT(distance(at, vase->transform()->position()), 0.6f) << "heard where it landed";
  float d = distance(at, camera->transform()->position());
  EXPECT_GT(d, 4.0f) << "thrown forward, away from the camera";
  EXPECT_NEAR(num(thuds[0], "gain"), kMinDistance / d, 1e-3) << "quieter with distance";
  EXPECT_NEAR(num(thuds[0], "pan"), 0, 0.05) << "straight ahead";
}

TEST_F(ActionSounds, ImpactsAreHeardFromWhereTheyHappen) {
  // The camera behind the baby, looking along +Z: its right is +X.
  placeCamera({0, 1.5f, -4}, Vec3::forward());
  struct Case {
    const char* name;
    Vec3 at;
    int side;  // -1 left, 0 ahead, 1 right
  };
  const Case cases[] = {
      {"NearLeft", {-2.5f, 1, -2}, -1}, {"NearRight", {2.5f, 1, -2}, 1}, {"FarLeft", {-10, 1, 8}, -1},
      {"FarRight", {10, 1, 8}, 1},      {"Ahead", {0, 1, 14}, 0},        {"BeyondReach", {0, 1, 36}, 0},
  };
  for (const Case& c : cases) dropAt(c.name, c.at);
  tickSeconds(1);
  std::map<std::string, std::pair<double, double>> heard;  // gain, pan
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = sounds(std::string(c.name) + "_thud");
    ASSERT_EQ(got.size(), 1u);
    double gain = num(got[0], "gain"), pan = num(got[0], "pan");
    heard[c.name] = {gain, pan};
    Vec3 offset = where(got[0]) - camera->transform()->position();
    float d = offset.magnitude();
    EXPECT_NEAR(gain, kMinDistance / std::clamp(d, kMinDistance, kMaxDistance), 1e-3);
    EXPECT_NEAR(pan, dot(offset / d, camera->transform()->right()), 1e-3);
    if (c.side == 0) {
      EXPECT_LT(std::fabs(pan), 0.05);
    } else {
      EXPECT_GT(pan * c.side, 0.3) << "on its side of the camera";
    }
  }
  EXPECT_GT(heard["NearLeft"].first, heard["FarLeft"].first);
  EXPECT_GT(heard["NearRight"].first, heard["FarRight"].first);
  EXPECT_GT(heard["FarRight"].first, heard["Ahead"].first);
  EXPECT_NEAR(heard["BeyondReach"].first, kMinDistance / kMaxDistance, 1e-4) << "held at the floor";
}

}  // namespace
}  // namespace player_test
