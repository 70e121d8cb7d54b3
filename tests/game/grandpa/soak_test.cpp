// Ten minutes of game time of random play on the game scene: the stick, the
// look area, pick, throw, jump and run driven through the engine's script
// input from a seeded sequence; now and then the baby is put down near
// GrandPa (so he chases and catches), at middle distance (so he chases) or far
// away (so he gives up); a caught baby restarts the scene as the fail panel's
// button does; the game is paused for a while now and then.
//
// It checks what a long run breaks: no crash, no error line, the number of
// live objects bounded, the static instance slots pointing at the live scene
// and references into an old scene reading empty, every position finite.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/nav/nav_agent.h"
#include "engine/platform/key_code.h"
#include "game/player/AnimalController.h"
#include "game/player/PickAndThrow.h"
#include "tests/game/grandpa/game_scene.h"

using namespace game;  // the game's components, by their design names

using namespace engine;

namespace grandpa_test {
namespace {

constexpr float kSoakFrame = 1.0f / 60.0f;  // seconds; the sanitizer build keeps it under a minute
constexpr float kSoakSeconds = 600;
constexpr size_t kObjectHeadroom = 200;

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setQuiet(true);
    registerEverything();
    World::get().reset();
    SceneManager::reset();
    Time::timeScale = 1;
    Time::fixedDeltaTime = 0.02f;
    Random::initState(7);
    Trace::setCapture(true);
    Trace::clearCaptured();
    World::get().addSystem(&InputSystem::instance());
    Input::resetForTests();
  }
  void TearDown() override {
    Log::removeSink(sink_);
    Time::timeScale = 1;
    Input::resetForTests();
    World::get().removeSystem(&InputSystem::instance());
    World::get().reset();
    SceneManager::reset();
    SceneManager::setBuildTable({});
    Trace::setCapture(false);
    Log::setQuiet(false);
  }
  void watchErrors() {
    sink_ = Log::addSink([this](LogLevel level, std::string_view msg) {
      if (level == LogLevel::Error && errors.size() < 20) errors.emplace_back(msg);
      if (level == LogLevel::Error) ++errorCount;
    });
  }

  std::vector<std::string> errors;
  int errorCount = 0;

 private:
  int sink_ = 0;
};

// A point on the walkable floor within `minR`..`maxR` metres (flat) of
// `around`, or false when the draw found none.
bool floorPointNear(std::mt19937& rng, Vec3 around, float minR, float maxR, Vec3 bounds, Vec3* out) {
  std::uniform_real_distribution<float> angle(0, 6.2831853f), radius(minR, maxR);
  for (int attempt = 0; attempt < 16; ++attempt) {
    float a = angle(rng), r = radius(rng);
    Vec3 want{around.x + r * std::cos(a), around.y, around.z + r * std::sin(a)};
    if (std::fabs(want.x) > bounds.x || std::fabs(want.z) > bounds.z) continue;
    Vec3 onMesh;
    if (!Navigation::SamplePosition(want, &onMesh, 1.0f)) continue;
    float flat = std::hypot(onMesh.x - around.x, onMesh.z - around.z);
    if (flat < minR - 1.0f || flat > maxR + 1.0f) continue;
    *out = onMesh;
    return true;
  }
  return false;
}

TEST_F(Soak, TenMinutesOfRandomPlay) {
  std::string which, error;
  ASSERT_TRUE(loadGameScene(&which, &error)) << error;
  RecordProperty("scene", which);
  std::cout << "[ soak     ] scene: " << which << ", frame " << kSoakFrame << " s\n";
  watchErrors();
  SceneParts parts;
  std::string missing;
  ASSERT_TRUE(parts.find(&missing)) << missing;
  const size_t startObjects = World::get().liveObjectCount();

  ScriptSource& script = InputSystem::instance().script();
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> unit(-1, 1), chance(0, 1);
  std::uniform_int_distribution<int> holdFrames(static_cast<int>(0.3f / kSoakFrame),
                                                static_cast<int>(2.5f / kSoakFrame));

  const int frames = static_cast<int>(kSoakSeconds / kSoakFrame);
  int stickUntil = 0, nextTeleport = static_cast<int>(8 / kSoakFrame), pauseUntil = -1, shockEndsAt = -1;
  int restarts = 0, teleports = 0, pauses = 0, falls = 0;
  const Vec3 babyStart = parts.baby->position();
  size_t maxObjects = startObjects;
  Ref<game::GrandPa> previousGrandPa;  // GrandPa of the scene before the last restart
  bool restartPending = false;

  for (int frame = 0; frame < frames; ++frame) {
    // --- drive -----------------------------------------------------------------
    if (frame >= stickUntil) {
      bool still = chance(rng) < 0.2f;
      script.setAxis(InputAxis::Horizontal, still ? 0 : unit(rng));
      script.setAxis(InputAxis::Vertical, still ? 0 : unit(rng));
      script.holdKey(KeyCode::LeftShift, chance(rng) < 0.3f);
      stickUntil = frame + holdFrames(rng);
    }
    script.setAxis(InputAxis::MouseX, chance(rng) < 0.3f ? unit(rng) : 0);
    script.setAxis(InputAxis::MouseY, chance(rng) < 0.1f ? unit(rng) * 0.5f : 0);
    float roll = chance(rng) * (1 / kSoakFrame);  // ~ one event of each per second at most
    if (roll < 0.6f)
      script.pressButton(InputButton::Pick);
    else if (roll < 0.9f)
      script.pressButton(InputButton::Jump);
    else if (roll < 1.0f)
      script.pressButton(InputButton::Scratch);

    if (pauseUntil >= 0 && frame >= pauseUntil) {
      Time::timeScale = 1;
      if (parts.gameManager && parts.gameManager->PausePanel) parts.gameManager->PausePanel->SetActive(false);
      pauseUntil = -1;
    } else if (pauseUntil < 0 && !restartPending && chance(rng) < kSoakFrame / 60) {
      parts.gameManager->onclickPause();
      pauseUntil = frame + static_cast<int>(2 / kSoakFrame);
      ++pauses;
    }

    if (shockEndsAt >= 0 && frame >= shockEndsAt && !restartPending) {
      parts.grandpa->StopShockEffect();
      shockEndsAt = -1;
    }
    if (frame >= nextTeleport && pauseUntil < 0 && !restartPending) {
      // Near (a catch is likely), middle (a chase) or far (he gives up).
      float kind = chance(rng);
      float minR = kind < 0.25f ? 3.0f : kind < 0.65f ? 9.0f : 21.0f;
      float maxR = kind < 0.25f ? 7.0f : kind < 0.65f ? 16.0f : 30.0f;
      // Near and middle inside the house (28 x 18 m in the game scene, 30 x 20
      // in the stand-in); far may be out in the garden, as nothing indoors is
      // 20 m from the middle of the house.
      Vec3 bounds = kind < 0.65f ? Vec3(13.5f, 0, 8.5f) : Vec3(30, 0, 24);
      Vec3 at;
      if (floorPointNear(rng, parts.grandpaObject->transform()->position(), minR, maxR, bounds, &at)) {
        // The movement's next fixed step would walk the body on from where
        // physics last had it and undo the move: drop this frame's step.
        if (auto* walker = parts.baby->gameObject()->GetComponent<AnimalController>()) walker->moveDir = {};
        parts.baby->setPosition(at + Vec3(0, 0.55f, 0));
        if (auto* body = parts.baby->gameObject()->GetComponent<Rigidbody>()) body->setVelocity({});
        // The scratch that angers him, and now and then the water or the shock gun.
        if (chance(rng) < 0.9f) parts.grandpa->GetAngry();
        float gun = chance(rng);
        if (gun < 0.4f) {
          GameObject* spray = GameObject::Create(gun < 0.25f ? "SoakWater" : "SoakShock");
          spray->tag = gun < 0.25f ? "WaterParticles" : "ShockParticles";
          spray->transform()->setPosition(parts.grandpaObject->transform()->position() +
                                          Vec3(unit(rng), 1, unit(rng)));
          parts.grandpa->OnParticleCollision(spray);
          Destroy(spray);
          if (gun >= 0.25f) shockEndsAt = frame + static_cast<int>((1 + 2 * chance(rng)) / kSoakFrame);
        }
        ++teleports;
      }
      nextTeleport = frame + static_cast<int>((6 + 10 * chance(rng)) / kSoakFrame);
    }

    // --- step ------------------------------------------------------------------
    World::get().tick(kSoakFrame);

    // --- check -----------------------------------------------------------------
    size_t live = World::get().liveObjectCount();
    maxObjects = std::max(maxObjects, live);
    ASSERT_LE(live, startObjects + kObjectHeadroom) << "frame " << frame;

    if (restartPending) {
      // The reload happened at the end of that frame: the old scene is gone.
      restartPending = false;
      ASSERT_TRUE(parts.find(&missing)) << "after restart " << restarts << ": " << missing;
      ASSERT_FALSE(previousGrandPa) << "a reference into the old scene still reads as live";
      ASSERT_FALSE(parts.failPanel->activeSelf());
      ASSERT_FALSE(parts.grandpa->isAttacking);
      continue;
    }
    if (frame % 30 == 0) {
      ASSERT_TRUE(parts.grandpa && parts.grandpaObject->activeInHierarchy()) << "frame " << frame;
      ASSERT_EQ(game::GameManager::instance.get(), parts.gameManager) << "frame " << frame;
      ASSERT_TRUE(game::ObjectiveManager::instance) << "frame " << frame;
      ASSERT_TRUE(PickAndThrow::instance) << "frame " << frame;
      ASSERT_TRUE(PickAndThrow::instance->gameObject()->activeInHierarchy());
      ASSERT_TRUE(parts.grandpa->agent && parts.grandpa->animator && parts.grandpa->baby)
          << "frame " << frame;
      ASSERT_TRUE(finite(parts.grandpaObject->transform()->position())) << "frame " << frame;
      ASSERT_TRUE(finite(parts.baby->position())) << "frame " << frame;
      if (parts.baby->position().y < -5.0f) {
        // Out of the house and off the edge of the world: put it back in to go on.
        ++falls;
        std::cout << "[ soak     ] the baby fell off the world at frame " << frame << " near ("
                  << parts.baby->position().x << ", " << parts.baby->position().z << ")\n";
        if (auto* walker = parts.baby->gameObject()->GetComponent<AnimalController>()) walker->moveDir = {};
        parts.baby->setPosition(babyStart);
        if (auto* body = parts.baby->gameObject()->GetComponent<Rigidbody>()) body->setVelocity({});
      }
      ASSERT_GT(parts.grandpaObject->transform()->position().y, -1.0f) << "frame " << frame;
    }
    if (parts.failPanel->activeSelf()) {
      previousGrandPa = parts.grandpa;
      parts.gameManager->onclickRestart();
      pauseUntil = -1;
      restartPending = true;
      shockEndsAt = -1;
      ++restarts;
      World::get().tick(kSoakFrame);  // the restart applies at the end of this frame
      ++frame;
    }
  }
  EXPECT_EQ(falls, 0) << "the baby can leave the house and fall off the edge of the world";
  EXPECT_EQ(errorCount, 0) << "first error: " << (errors.empty() ? "" : errors.front());

  int routes = 0, angry = 0, gaveUp = 0, catches = 0, hits = 0, shocks = 0;
  for (const TraceEvent& e : Trace::captured()) {
    routes += e.type == "grandpa_route";
    angry += e.type == "grandpa_angry";
    gaveUp += e.type == "grandpa_gave_up";
    catches += e.type == "grandpa_catch";
    hits += e.type == "grandpa_hit";
    shocks += e.type == "grandpa_shocked";
  }
  std::cout << "[ soak     ] " << frames << " frames: " << routes << " routes, " << angry << " chases, "
            << gaveUp << " given up, " << catches << " catches, " << hits << " hits, " << shocks
            << " shocks, " << restarts << " restarts, " << teleports << " teleports, " << pauses
            << " pauses; live objects " << startObjects << ".." << maxObjects << "\n";
  // The run did what it is for: he chased, gave up and caught.
  EXPECT_GT(angry, 0);
  EXPECT_GT(gaveUp, 0);
  EXPECT_GT(catches, 0);
  // Every fail panel restarted the game (a catch still under way at the end has none yet).
  EXPECT_LE(restarts, catches);
}

}  // namespace
}  // namespace grandpa_test
