#pragma once
// The player's calls into the scene's managers that live in other game
// folders (objectives, the hub, the rat machine, chests). The player must run
// in scenes without them (tests, the sandbox), so each call goes through a
// slot that its owner fills when it starts and empties when it goes; an empty
// slot makes the call a no-op and a query return its neutral value.
//
// Chests and the rat machine are reached through the field registry by their
// registered type and field names, which are part of the scene data contract,
// so this folder does not link against theirs.

#include <functional>
#include <string>
#include <string_view>

namespace engine {
class Component;
class GameObject;
}  // namespace engine

// The objective sentences this folder reports on.
namespace ObjectiveText {
inline constexpr std::string_view kReleaseRats = "Release Rats 1 time.";
inline constexpr std::string_view kThrowAtGrandPa =
    "Throw any object at GrandPa 1 time and do not get caught.";
inline constexpr std::string_view kBreakFlower = "Break any one Flower.";
inline constexpr std::string_view kFootballInNet = "Pick up the football and throw it in the net.";
}  // namespace ObjectiveText

struct SceneLinks {
  // Objective manager: the current sentence ("" when out of range), advance by
  // one, and its static flag Obj_escapedFromGranny.
  static inline std::function<std::string()> getCurrentObjective;
  static inline std::function<void()> completeObjective;
  static inline std::function<void()> setEscapedFromGranny;
  // Game scene hub: opens PickAndThrow::instance->currentChest or says why not.
  static inline std::function<void()> openChest;
  // The rat machine's static instance: pay and release.
  static inline std::function<void()> releaseRats;

  // Empties every slot (scene changes, tests).
  static void reset();

  static std::string currentObjective();
  static bool isCurrentObjective(std::string_view sentence);
  static void CompleteObjective();
  static void markEscapedFromGranny();
  static void OpenChest();
  static void ReleaseRats();

  // The first component of `go` registered as `typeName` (null when none).
  static engine::Component* componentOfType(const engine::GameObject* go, std::string_view typeName);
  // A registered bool field of a component; `fallback` when absent or not a bool.
  static bool readBool(engine::Component* c, std::string_view field, bool fallback);
  // Writes a registered bool field; false when there is no such bool field.
  static bool writeBool(engine::Component* c, std::string_view field, bool value);
};
