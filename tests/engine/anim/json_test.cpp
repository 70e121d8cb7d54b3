/*
 * Checks the readers that turn clip and controller JSON into structs, starting from a parsed
 * document, from text or from a file. Good input is read back field by field, including the values
 * filled in when a field is left out. Bad input goes through a table in which each text is paired
 * with the JSON pointer and message it must produce. The file loaders come last: they put the path
 * in front of the same message, and a refused file must leave the caller's struct as it was.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/anim/anim_json.h"

namespace engine {
namespace {

TEST(AnimJson, ClipReadsKeysInBothRotationFormsAndSortsEvents) {
  AnimationClip clip;
  std::string error;
  // A rotation of three numbers is read as Euler angles in degrees and one of four as a
  // quaternion; both forms may stand in the same track. The events are given out of order on
  // purpose.
  ASSERT_TRUE(parseClip(nlohmann::json::parse(R"({
      "name": "Walk", "loop": true,
      "tracks": [{"path": "Body/ArmL", "rotation": [[0, [10, 20, 30]], [0.5, [0, 0, 2, 0]]],
                  "position": [[0, [1, 2, 3]]]}],
      "events": [{"time": 0.8, "function": "B", "arg": "x"}, {"time": 0.4, "function": "A", "arg": 0.5}]})"),
                        &clip, &error))
      << error;
  EXPECT_EQ(clip.name, "Walk");
  EXPECT_TRUE(clip.loop);
  // The last key is at 0.5 and the last event at 0.8, so here the event decides the length.
  EXPECT_FLOAT_EQ(clip.length, 0.8f);  // the last key or event when not given
  ASSERT_EQ(clip.tracks.size(), 1u);
  const AnimationTrack& t = clip.tracks[0];
  EXPECT_EQ(t.path, "Body/ArmL");
  EXPECT_LT(angle(t.rotation[0].value, Quat::euler(10, 20, 30)), 0.01f);
  // The file gives [0, 0, 2, 0], which has length 2; dividing by it leaves exactly {0, 0, 1, 0}.
  EXPECT_EQ(t.rotation[1].value, (Quat{0, 0, 1, 0}));  // normalised
  EXPECT_EQ(t.position[0].value, (Vec3{1, 2, 3}));
  EXPECT_TRUE(t.scale.empty());
  ASSERT_EQ(clip.events.size(), 2u);
  // B at 0.8 comes first in the text, so finding A here shows that the events were ordered by
  // time.
  EXPECT_EQ(clip.events[0].function, "A");
  // std::get throws when the variant holds another type, so these two lines check the type chosen
  // for the argument as well as its value.
  EXPECT_FLOAT_EQ(std::get<float>(clip.events[0].arg), 0.5f);
  EXPECT_EQ(std::get<std::string>(clip.events[1].arg), "x");
}

TEST(AnimJson, ControllerReadsParametersStatesAndTransitions) {
  AnimatorController c;
  std::string error;
  // Covers the accepted spellings. A parameter is a bare type name or an object that gives its
  // default; a mode may be written in lower case; a bool condition takes true or false as a
  // literal or as a string; and a trigger needs no value at all.
  ASSERT_TRUE(parseControllerText(R"({
      "parameters": {"Speed": {"float": 0.5}, "Jump": "trigger", "isOpen": {"bool": true}, "Level": {"int": 2}},
      "states": [{"name": "Idle", "clip": "crawl_idle1", "loop": false}, {"name": "Walk", "speed": -2}],
      "transitions": [
        {"from": "Idle", "to": "Walk", "conditions": [["Speed", "greater", 0.1], ["Level", "NotEquals", 3],
                                                      ["isOpen", false], ["Jump"]], "duration": 0.15},
        {"from": "Walk", "to": "Idle", "exitTime": 0.9},
        {"from": "Any State", "to": "Idle", "conditions": [["isOpen", "true"]], "canTransitionToSelf": false}]})",
                                  &c, &error))
      << error;
  ASSERT_EQ(c.parameters.size(), 4u);
  EXPECT_FLOAT_EQ(c.findParameter("Speed")->defaultFloat, 0.5f);
  EXPECT_EQ(c.findParameter("Jump")->type, AnimatorParamType::Trigger);
  EXPECT_TRUE(c.findParameter("isOpen")->defaultBool);
  EXPECT_EQ(c.findParameter("Level")->defaultInt, 2);
  EXPECT_EQ(c.defaultState, "Idle");  // the first state when not given
  // The field is optional so that a written false can be told apart from a state that does not
  // mention looping.
  EXPECT_EQ(c.states[0].loop, std::optional<bool>(false));
  // Walk names no clip. That is legal and is kept as an empty name.
  EXPECT_EQ(c.states[1].clip, "");
  // A negative speed is kept as written, not clamped to 0.
  EXPECT_FLOAT_EQ(c.states[1].speed, -2.0f);
  // Fatal, because the lines below index into the list; the count of conditions is asserted for
  // the same reason.
  ASSERT_EQ(c.transitions.size(), 3u);
  const AnimatorTransition& t0 = c.transitions[0];
  ASSERT_EQ(t0.conditions.size(), 4u);
  EXPECT_EQ(t0.conditions[0].mode, ConditionMode::Greater);
  // An int condition keeps its value in a threshold of its own, apart from the one for floats.
  EXPECT_EQ(t0.conditions[1].intThreshold, 3);
  // A bool condition has no threshold: the wanted value becomes the mode, so false turns into
  // IfNot. The bare trigger after it becomes If.
  EXPECT_EQ(t0.conditions[2].mode, ConditionMode::IfNot);
  EXPECT_EQ(t0.conditions[3].mode, ConditionMode::If);
  EXPECT_FALSE(t0.hasExitTime);
  EXPECT_FLOAT_EQ(t0.duration, 0.15f);
  EXPECT_TRUE(c.transitions[1].hasExitTime);  // implied by exitTime
  EXPECT_FLOAT_EQ(c.transitions[1].exitTime, 0.9f);
  // No state called Any State is declared; the name is taken as kAnyState and is not looked up
  // among the states.
  EXPECT_EQ(c.transitions[2].from, kAnyState);
  EXPECT_FALSE(c.transitions[2].canTransitionToSelf);
}

// A text that must be refused, with the part of the error that has to appear.
struct BrokenCase {
  bool controller;  // else a clip
  const char* text;
  const char* message;  // fragment the error must hold
};

// A controller with the given transitions over states Idle and Walk.
#define CTRL(transitions)                                                    \
  R"({"parameters": {"Speed": "float", "Level": "int", "Jump": "trigger"},)" \
  R"("states": [{"name": "Idle"}, {"name": "Walk"}], "transitions": [)" transitions "]}"

TEST(AnimJson, BrokenInputsNameTheFaultByPointer) {
  // CTRL pastes its argument between string literals at compile time, so it takes a literal and
  // not a variable. The transition under test is then always /transitions/0. In the pointers a
  // slash inside a name is written ~1, as JSON Pointer requires, so the parameter a/b is reported
  // as a~1b. Misspelt names such as lenght and Wlak are the faults being tested.
  const BrokenCase cases[] = {
      {false, "[]", "(root): expected an object, got an array"},
      {false, "{\"name\": \"A\", ", "(root): not valid JSON at line 1, column 14"},
      {false, R"({"length": 1})", "/name: missing"},
      {false, R"({"name": "A", "length": 0})", "/length: length must be > 0"},
      {false, R"({"name": "A", "lenght": 1})", "/lenght: unknown field"},
      {false, R"({"name": "A", "tracks": [{"path": "Arm", "rotation": [[0, [0, 0]]]}]})",
       "/tracks/0/rotation/0/1: expected an array of 3 or 4 numbers, got 2 elements"},
      {false, R"({"name": "A", "tracks": [{"path": "Arm", "rotation": [[0, [0, 0, 0, 0]]]}]})",
       "/tracks/0/rotation/0/1: a rotation quaternion cannot be zero"},
      {false,
       R"({"name": "A", "tracks": [{"path": "Arm", "position": [[0.5, [0, 0, 0]], [0.2, [0, 0, 0]]]}]})",
       "/tracks/0/position/1/0: key times must not decrease"},
      {false, R"({"name": "A", "length": 1, "tracks": [{"path": "Arm", "scale": [[2, [1, 1, 1]]]}]})",
       "/tracks/0/scale/0/0: key time 2 is beyond the clip's length 1"},
      {false, R"({"name": "A", "tracks": [{"path": "Arm"}]})", "/tracks/0: a track needs"},
      {false, R"({"name": "A", "tracks": [{"path": "Arm", "position": [[0, [0, 0, 0]]]},
                                          {"path": "Arm", "scale": [[0, [1, 1, 1]]]}]})",
       "/tracks/1/path: a second track for 'Arm'"},
      {false, R"({"name": "A", "events": [{"time": 0.1}]})", "/events/0/function: missing"},
      {false, R"({"name": "A", "events": [{"time": 0.1, "function": "F", "arg": [1]}]})",
       "/events/0/arg: expected an integer, a number, a bool or a string"},

      {true, R"({"states": [{"name": "A"}, {"name": "B"}, {"name": "C", "clip": 3}]})",
       "/states/2/clip: expected a string, got a number"},
      {true, R"({"states": [{"name": "A"}, {"name": "A"}]})", "/states/1/name: duplicate state name 'A'"},
      {true, R"({"states": [{"name": "A"}], "defaultState": "B"})", "/defaultState: unknown state 'B'"},
      {true, R"({"parameters": {"Speed": "double"}})", "/parameters/Speed: unknown parameter type 'double'"},
      {true, R"({"parameters": {"a/b": {"float": "fast"}}})", "/parameters/a~1b/float: expected a number"},
      {true, CTRL(R"({"from": "Idle", "to": "Wlak", "conditions": [["Jump"]]})"),
       "/transitions/0/to: unknown state 'Wlak'"},
      {true, CTRL(R"({"from": "Idel", "to": "Walk", "conditions": [["Jump"]]})"),
       "/transitions/0/from: unknown state 'Idel'"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "conditions": [["Sped", "Greater", 0.1]]})"),
       "/transitions/0/conditions/0/0: unknown parameter 'Sped'"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "conditions": [["Speed", "Bigger", 0.1]]})"),
       "/transitions/0/conditions/0/1: unknown condition mode 'Bigger'"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "conditions": [["Speed", "Equals", 0.1]]})"),
       "/transitions/0/conditions/0/1: mode 'Equals' does not apply to float parameter 'Speed'"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "conditions": [["Speed", "Greater"]]})"),
       "/transitions/0/conditions/0: the condition on float parameter 'Speed' needs a value"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "conditions": [["Level", "Equals", 1.5]]})"),
       "/transitions/0/conditions/0/2: expected an integer, got a number"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "conditions": [["Jump", "true"]]})"),
       "/transitions/0/conditions/0/1: a trigger parameter 'Jump' only takes the mode \"set\""},
      {true, CTRL(R"({"from": "Idle", "to": "Walk"})"),
       "/transitions/0: a transition needs a condition or an exit time"},
      {true, CTRL(R"({"from": "Any State", "to": "Walk", "exitTime": 0.5})"),
       "/transitions/0/exitTime: a transition from Any State cannot use an exit time"},
      {true, CTRL(R"({"from": "Idle", "to": "Walk", "exitTime": 1, "duration": -1})"),
       "/transitions/0/duration: duration must be >= 0"},
  };
  for (const BrokenCase& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    bool ok = true;
    if (c.controller) {
      AnimatorController out;
      ok = parseControllerText(c.text, &out, &error);
    } else {
      AnimationClip out;
      ok = parseClipText(c.text, &out, &error);
    }
    EXPECT_FALSE(ok);
    // A fragment is enough, since the message may go on with details such as the JSON library's
    // own words for a syntax error.
    EXPECT_NE(error.find(c.message), std::string::npos) << "error was: " << error;
  }
}

// Uses one path in three conditions: a good clip, a damaged clip and no file.
TEST(AnimJson, FileLoadersNameTheFile) {
  std::string path = ::testing::TempDir() + "anim_json_test_clip.json";
  {
    // The stream is a temporary, so it is closed and its text written out at the end of this
    // statement, before the loader opens the file.
    std::ofstream(path)
        << R"({"name": "Throw", "length": 1, "events": [{"time": 0.4, "function": "ThrowObject"}]})";
  }
  AnimationClip clip;
  std::string error;
  ASSERT_TRUE(loadClipFile(path, &clip, &error)) << error;
  // at() throws on an empty list, so a lost event fails the test instead of reading past the end.
  EXPECT_EQ(clip.events.at(0).function, "ThrowObject");

  { std::ofstream(path) << R"({"name": "Throw", "length": "long"})"; }
  EXPECT_FALSE(loadClipFile(path, &clip, &error));
  // Compared in full, unlike the table above, to fix the layout of the message: path, pointer,
  // then the fault.
  EXPECT_EQ(error, path + ": /length: expected a number, got a string");
  EXPECT_EQ(clip.name, "Throw");  // the failed load left the clip alone
  // The removal also prepares the last check: the same path now names no file, so the controller
  // loader has nothing to open.
  std::remove(path.c_str());

  AnimatorController c;
  EXPECT_FALSE(loadControllerFile(path, &c, &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace engine
