#pragma once
// The rat machine: a box of rats in the house. Aimed at with the pick button
// it takes its price in keys and lets the rats out, each with a kick and an
// on-screen indicator that follows it; the baby scratches them away one by
// one, and once the last is gone they all wait in the machine again.

#include <vector>

#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/routine.h"

namespace engine {
class Rigidbody;
class TargetIndicator;
}  // namespace engine

namespace game {

class ObjectiveManager;

class RatMachine : public engine::Behaviour {
 public:
  static inline engine::Ref<RatMachine> instance;

  std::vector<engine::Ref<engine::GameObject>> rats;
  // indicators[i] follows rats[i] while it runs; the list is empty or as long as `rats`.
  std::vector<engine::Ref<engine::TargetIndicator>> indicators;
  float forceMultiplier = 10;   // impulse of each kick, newton-seconds, >= 0
  int maxMoves = 1;             // kicks per rat per release, >= 0
  int requiredKeys = 3;         // price of a release in keys, >= 0
  bool isPlayerNearby = false;  // set by the controllers when their aim is on the machine; never cleared
  engine::Ref<ObjectiveManager> objectiveManager;  // may be empty: no objective is reported
  engine::Ref<engine::AudioSource> audioSource;    // may be empty: a silent release
  engine::ClipHandle releaseSound;
  // Where each rat waits in the machine, recorded when the machine starts;
  // its turn too, so that a rat that tumbled while out sits up again.
  struct StartPlace {
    engine::Ref<engine::GameObject> rat;
    engine::Vec3 position;
    engine::Quat rotation;
  };
  std::vector<StartPlace> ratStartPositions;

  void Start() override;

  void ReleaseRats();
  bool AreAllRatsDisabled() const;
  void ResetRatsToStartPositions();

  // The angle range of a kick, degrees about the vertical from the rat's
  // right: -90 is straight ahead, positive turns clockwise seen from above.
  static constexpr float kKickMinDeg = -110;
  static constexpr float kKickMaxDeg = -50;
  // More kicks than this would keep a rat busy for minutes; refused when loading.
  static constexpr int kMaxMovesLimit = 20;
  // The unit direction of a kick for a rat turned by `rotation`, drawn `angleDeg`.
  static engine::Vec3 kickDirection(engine::Quat rotation, float angleDeg);

 private:
  void RecordStartPositions();
  engine::TargetIndicator* indicatorOf(size_t index) const;
  void showIndicator(size_t index, bool on) const;
  engine::Routine Kick(engine::Ref<engine::Rigidbody> body);
};

}  // namespace game
