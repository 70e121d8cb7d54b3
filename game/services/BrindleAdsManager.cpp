#include "game/services/BrindleAdsManager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/services/attribution_service.h"
#include "game/core/GameTexts.h"
#include "game/services/AttributionKey.h"

namespace game {

void BrindleAdsManager::Awake() {
  // Before the check: the screen stays awake whichever object wins.
  engine::Application::setSleepTimeout(engine::SleepTimeout::NeverSleep);
  if (Instance && Instance.get() != this) {
    discarded_ = true;
    engine::Log::info(std::string(texts::kLogServicesDiscarded) + gameObject()->path());
    engine::Destroy(gameObject());
    return;
  }
  Instance = this;
  engine::DontDestroyOnLoad(gameObject());
  if (AttributionAppKey.empty()) AttributionAppKey = attributionAppKeyFromBuild();
}

void BrindleAdsManager::Start() {
  // A discarded object is still here until the end of its first frame, and
  // its Start may come before that: it must not start the services again.
  if (discarded_) return;

  engine::Log::info(texts::kLogAttributionStart);
  engine::AttributionService::preInit(AttributionAppKey);
  engine::AttributionConfig config;
  config.logEnabled = true;
  config.debugMode = false;
  config.gdprArea = false;
  config.coppa = false;
  config.kidsApp = false;
  config.report2G = false;
  config.delayedDeepLink = false;
  config.authorizationWaitingInterval = 0;
  config.attributionCallback = nullptr;
  // Through a handle: an answer that comes after this object is gone is dropped.
  engine::Ref<BrindleAdsManager> self = this;
  config.initCompleted = [self](int code) {
    if (self) self->initSuccessCallback(code);
  };
  engine::AttributionRemoteConfigOptions remote;
  remote.enabled = true;
  remote.mergeType = engine::RemoteConfigMergeType::ByDefault;
  remote.customIdProperties.clear();
  engine::AttributionService::init(AttributionAppKey, config, remote);

  engine::AnalyticsService::checkAndFixDependencies([self](engine::DependencyStatus status) {
    if (self) self->onAnalyticsDependencies(status);
  });
}

void BrindleAdsManager::onAnalyticsDependencies(engine::DependencyStatus status) {
  if (status == engine::DependencyStatus::Available) {
    engine::Log::info(texts::kLogAnalyticsEnabling);
    engine::AnalyticsService::setCollectionEnabled(true);
  } else {
    engine::Log::info(std::string(texts::kLogAnalyticsUnresolved) + engine::toString(status));
  }
}

void BrindleAdsManager::initSuccessCallback(int code) {
  engine::Log::info(std::string(texts::kLogInitSuccessCallback) + std::to_string(code));
  engine::Log::info(texts::kLogAttributionReady);
}

}  // namespace game
