#pragma once
// File forms of clips and controllers (JSON). Every fault is refused with a
// message that starts with the JSON pointer of the offending value, e.g.
// "/states/2/clip: expected a string". Unknown fields are faults too (they are
// usually typos); a field whose name starts with "_" is a comment and skipped.
//
// Clip:
//   {"name": "Walk", "length": 1.0, "loop": true,
//    "tracks": [{"path": "Body/ArmL",
//                "position": [[0, [0, 0.2, 0]], [0.5, [0, 0.3, 0]]],
//                "rotation": [[0, [0, 0, 30]], [0.5, [0, 0, -30]]],
//                "scale":    [[0, [1, 1, 1]]]}],
//    "events": [{"time": 0.4, "function": "ThrowObject", "arg": 2}]}
//   - "length" (seconds, > 0) defaults to the last key or event time, or 1 s.
//   - "loop" defaults to false.
//   - A key is [time in seconds, value]; times must not decrease and stay
//     within the length. Rotation values are Euler degrees [x, y, z] (applied
//     Z, then X, then Y) or a quaternion [x, y, z, w].
//   - A track keys at least one of position, rotation, scale; one track a path.
//   - An event's "arg" is optional: an integer, a number, a bool or a string.
//
// Controller:
//   {"name": "Baby",
//    "parameters": {"Speed": {"float": 0}, "IsGrounded": "bool", "Jump": "trigger", "Level": {"int": 2}},
//    "defaultState": "Idle",
//    "states": [{"name": "Idle", "clip": "crawl_idle1", "speed": 1, "loop": true}],
//    "transitions": [{"from": "Idle", "to": "Walk", "conditions": [["Speed", "Greater", 0.1]],
//                     "duration": 0.15, "hasExitTime": false, "exitTime": 0.9, "offset": 0,
//                     "canTransitionToSelf": true}]}
//   - A parameter is its type name ("float", "int", "bool", "trigger"), or
//     {type: default}.
//   - "defaultState" defaults to the first state. A state's "clip" is optional
//     (no clip: the state plays nothing for 1 s), "speed" defaults to 1,
//     "loop" to the clip's own flag.
//   - "from" is a state or "Any State". Conditions, by parameter type:
//       float: [p, "Greater"|"Less", number]
//       int:   [p, "Greater"|"Less"|"Equals"|"NotEquals", integer]
//       bool:  [p, "true"|"false"] or [p, true|false]
//       trigger: [p] or [p, "set"]
//     Mode names are not case-sensitive.
//   - "duration" is seconds (default 0.25), "offset" the normalised start
//     time of the target 0..1 (default 0). Giving "exitTime" implies
//     "hasExitTime": true; "hasExitTime" alone exits at 1. A transition needs a
//     condition or an exit time; one from "Any State" cannot use an exit time.

#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

#include "engine/anim/animation_clip.h"
#include "engine/anim/animator_controller.h"

namespace engine {

// Each returns false and fills `error` (if not null) on a fault; `out` is
// left unchanged then.
bool parseClip(const nlohmann::json& j, AnimationClip* out, std::string* error);
bool parseController(const nlohmann::json& j, AnimatorController* out, std::string* error);

// The same from JSON text; a syntax error names the line and column.
bool parseClipText(std::string_view text, AnimationClip* out, std::string* error);
bool parseControllerText(std::string_view text, AnimatorController* out, std::string* error);

// The same from a file; the error starts with the file's path.
bool loadClipFile(const std::string& path, AnimationClip* out, std::string* error);
bool loadControllerFile(const std::string& path, AnimatorController* out, std::string* error);

}  // namespace engine
