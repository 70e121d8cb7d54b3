#pragma once
// A local stand-in for the install attribution service. The game
// pre-initialises it with its application key, then initialises it once
// with the key, a configuration and remote-config options; the service
// calls back once, later, with an integer code.
//
// Nothing leaves the machine: what would be sent is written to the trace.
// The application key identifies the game's account with the service, so it
// is never written anywhere (log, trace, files), whatever the settings say:
// the trace and the log say only whether a key was given.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The codes the initialisation calls back with.
enum class AttributionInitCode : int {
  Success = 0,
  MissingAppKey = 1,      // no key was given (a build configured without one)
  InvalidAppKey = 2,      // longer than kMaxAppKeyLength or holding a space or control character
  NotPreInitialised = 3,  // init came without a pre-initialisation with the same key
};

enum class RemoteConfigMergeType : uint8_t {
  ByDefault,   // fetched values are merged over the defaults
  ByCustomId,  // merged by the custom id properties
};

struct AttributionRemoteConfigOptions {
  bool enabled = false;
  RemoteConfigMergeType mergeType = RemoteConfigMergeType::ByDefault;
  std::vector<std::string> customIdProperties;  // names, at most kMaxCustomIdProperties
};

struct AttributionConfig {
  bool logEnabled = false;               // the service writes what it does to the log
  bool debugMode = false;                // ... with every field it would send
  bool gdprArea = false;                 // the player is in an area with consent rules: no device ids
  bool coppa = false;                    // child-directed treatment: no device ids
  bool kidsApp = false;                  // a game for children: no device ids, no ad ids
  bool report2G = false;                 // report on 2G networks too
  bool delayedDeepLink = false;          // wait for a deferred deep link before the install event
  int authorizationWaitingInterval = 0;  // seconds the service waits for tracking consent, 0..kMaxWaitSeconds
  // Called with the campaign ("organic" here) once the install is attributed; null: none.
  std::function<void(const std::string& campaign)> attributionCallback;
  // Called once with the code when the initialisation finishes; null: none.
  std::function<void(int code)> initCompleted;
};

class AttributionService {
 public:
  static constexpr size_t kMaxAppKeyLength = 128;
  static constexpr int kMaxWaitSeconds = 120;
  static constexpr size_t kMaxCustomIdProperties = 16;
  // Real seconds the initialisation takes to answer (before any waiting interval).
  static constexpr float kInitSeconds = 1.0f;

  static void preInit(std::string_view appKey);
  // Once per run: a second call is refused with a warning and never calls back.
  static void init(std::string_view appKey, const AttributionConfig& config,
                   const AttributionRemoteConfigOptions& remoteConfig);
  static bool preInitialised();
  static bool initStarted();
  static void resetForTests();
};

const char* toString(RemoteConfigMergeType type);

}  // namespace engine
