/*
 * Plays the start of an attribution service: preInit stores a key, and init checks its own key
 * against it, traces the settings and schedules one delayed answer. The result code is settled at
 * the call, while the callbacks run from the answer. One static State remembers the stored key and
 * whether init has been called. Key text stays out of the trace and log, which go through
 * keyShown.
 */
#include "engine/services/attribution_service.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/services/service_pump.h"

namespace engine {
namespace {
using services_detail::answerLater;
using services_detail::traceService;

struct State {
  bool preInitialised = false;
  std::string preInitKey;  // compared, never written out
  bool initStarted = false;
};
State& st() {
  static State s;
  return s;
}

// Checks length and characters only. An empty key passes, so init tests for that case first.
bool validKey(std::string_view key) {
  if (key.size() > AttributionService::kMaxAppKeyLength) return false;
  return std::none_of(key.begin(), key.end(), [](char c) {
    // Where char is signed, a byte such as 0xC3 would be negative and count as a control
    // character; as unsigned it is 195 and is accepted.
    const auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7f;
  });
}

// What the trace and the log may say of a key: only whether there is one.
std::string keyShown(std::string_view key) { return key.empty() ? "none" : "given"; }

std::string onOff(bool b) { return b ? "on" : "off"; }
}  // namespace

const char* toString(RemoteConfigMergeType type) {
  return type == RemoteConfigMergeType::ByDefault ? "by-default" : "by-custom-id";
}

// Accepts any key without checking it; init does that. A repeated call replaces the stored key, so
// the last one before init counts.
void AttributionService::preInit(std::string_view appKey) {
  st().preInitialised = true;
  st().preInitKey = std::string(appKey);
  traceService("attribution", "preInit", "call", {{"appKey", keyShown(appKey)}});
}

void AttributionService::init(std::string_view appKey, const AttributionConfig& config,
                              const AttributionRemoteConfigOptions& remoteConfig) {
  if (st().initStarted) {
    Log::warning(
        "Attribution init called a second time; the service starts once a run, so this call is ignored.");
    return;
  }
  // Set before the key is checked, so an init that ends with an error code also uses up the run's
  // single start.
  st().initStarted = true;
  AttributionInitCode code = AttributionInitCode::Success;
  // The first failing test decides the code. A malformed key gives InvalidAppKey even if preInit
  // received the same one, and a well-formed key that differs from the stored one gives
  // NotPreInitialised.
  if (appKey.empty())
    code = AttributionInitCode::MissingAppKey;
  else if (!validKey(appKey))
    code = AttributionInitCode::InvalidAppKey;
  else if (!st().preInitialised || st().preInitKey != appKey)
    code = AttributionInitCode::NotPreInitialised;

  int wait = config.authorizationWaitingInterval;
  // An interval out of range is clamped with a warning instead of failing the init: -5 becomes 0
  // and 300 becomes 120.
  if (wait < 0 || wait > kMaxWaitSeconds) {
    Log::warning("Attribution authorisation waiting interval " + std::to_string(wait) + " s is outside 0.." +
                 std::to_string(kMaxWaitSeconds) + "; using " +
                 std::to_string(std::clamp(wait, 0, kMaxWaitSeconds)) + ".");
    wait = std::clamp(wait, 0, kMaxWaitSeconds);
  }
  std::vector<std::string> ids = remoteConfig.customIdProperties;
  // Works on a copy, so the caller's options keep their full list. With 20 names the last 4 are
  // dropped.
  if (ids.size() > kMaxCustomIdProperties) {
    Log::warning("Attribution remote config: " + std::to_string(ids.size()) +
                 " custom id properties, only the first " + std::to_string(kMaxCustomIdProperties) +
                 " are sent.");
    ids.resize(kMaxCustomIdProperties);
  }
  std::string idList;
  // The comma goes before every name but the first, so "a" and "b" give "a,b" and an empty list
  // gives an empty string.
  for (const std::string& id : ids) idList += (idList.empty() ? "" : ",") + id;

  // No device or ad ids are ever collected by the stand-in; the flags say
  // what a real install event would have left out.
  const bool noDeviceIds = config.gdprArea || config.coppa || config.kidsApp;
  // The ad id words rely on kidsApp also setting noDeviceIds: together they read "install event
  // without device ids or ad ids".
  const std::string installEvent = std::string("install event") + (noDeviceIds ? " without device ids" : "") +
                                   (config.kidsApp ? " or ad ids" : "") +
                                   (config.delayedDeepLink ? ", after a deferred deep link" : "");
  traceService("attribution", "init", "call",
               {{"appKey", keyShown(appKey)},
                {"logEnabled", config.logEnabled},
                {"debugMode", config.debugMode},
                {"gdprArea", config.gdprArea},
                {"coppa", config.coppa},
                {"kidsApp", config.kidsApp},
                {"report2G", config.report2G},
                {"delayedDeepLink", config.delayedDeepLink},
                {"authorizationWaitingInterval", int64_t{wait}},
                {"attributionCallback", static_cast<bool>(config.attributionCallback)},
                {"initCompleted", static_cast<bool>(config.initCompleted)},
                {"remoteConfig", remoteConfig.enabled},
                {"remoteConfigMerge", std::string(toString(remoteConfig.mergeType))},
                {"remoteConfigCustomIds", idList},
                {"sends", installEvent + (config.report2G ? ", on any network" : ", not on 2G")}});
  if (config.logEnabled) {
    Log::info("Attribution (stand-in, nothing sent): initialising, app key " + keyShown(appKey) + ", wait " +
              std::to_string(wait) + " s, remote config " + onOff(remoteConfig.enabled) + ".");
    // Debug mode adds detail to the log only when logEnabled is set too.
    if (config.debugMode)
      Log::info("Attribution (stand-in): GDPR area " + onOff(config.gdprArea) + ", COPPA " +
                onOff(config.coppa) + ", kids app " + onOff(config.kidsApp) + ", 2G " +
                onOff(config.report2G) + ", delayed deep link " + onOff(config.delayedDeepLink) +
                "; would send an " + installEvent + ".");
  }

  const bool remote = remoteConfig.enabled;
  const std::string merge = toString(remoteConfig.mergeType);
  // The waiting interval adds to the base delay: 30 gives 31 seconds. Everything is captured by
  // value, since the caller's config and options may be gone by the time the answer runs.
  answerLater(kInitSeconds + static_cast<float>(wait), [config, code, remote, merge, idList] {
    const int c = static_cast<int>(code);
    traceService("attribution", "init", "done", {{"code", int64_t{c}}});
    if (config.logEnabled)
      Log::info("Attribution (stand-in): initialisation finished with code " + std::to_string(c) + ".");
    if (code == AttributionInitCode::Success && remote)
      traceService("attribution", "remoteConfig", "call",
                   {{"merge", merge},
                    {"customIds", idList},
                    {"sends", std::string("would fetch the remote configuration")}});
    // Runs for error codes as well as success, and before the attribution callback, which needs
    // success.
    if (config.initCompleted) config.initCompleted(c);
    if (code == AttributionInitCode::Success && config.attributionCallback)
      config.attributionCallback("organic");
  });
}

bool AttributionService::preInitialised() { return st().preInitialised; }
bool AttributionService::initStarted() { return st().initStarted; }
void AttributionService::resetForTests() { st() = State(); }

}  // namespace engine
