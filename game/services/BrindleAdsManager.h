#pragma once
// The start-up services object: placed in the splash scene, it lives for the
// whole run, keeps the screen awake and starts the attribution and analytics
// services once. The rest of the game runs the same whether they start or not.
//
// One per run: a second one (a later scene that also holds one) is destroyed
// as it is created, before it starts anything, and `Instance` keeps the first.

#include <string>

#include "engine/core/component.h"
#include "engine/services/analytics_service.h"

namespace game {

class BrindleAdsManager : public engine::Behaviour {
 public:
  // The live services object; empty until the first one is created.
  static inline engine::Ref<BrindleAdsManager> Instance;

  // The attribution service's application key. Scenes leave it empty and it
  // comes from the build (the CMake cache variable AttributionAppKey, empty
  // by default): it belongs to the game's account with the service, so it is
  // never written to the log, the trace or any file.
  std::string AttributionAppKey;

  void Awake() override;
  void Start() override;

  // The attribution service's answer when its initialisation finishes.
  void initSuccessCallback(int code);

 private:
  void onAnalyticsDependencies(engine::DependencyStatus status);
  bool discarded_ = false;  // a second object: destroyed at the end of the frame, never starts
};

}  // namespace game
