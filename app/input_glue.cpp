/*
 * Connects scripts, which name their controls in text, to the engine's script input source.
 * checkScriptNames() looks at the names in a script's steps and reports the first unknown one with
 * its place, while EngineScriptInput translates names again on each call and passes the value on.
 * Both use the engine's lookup functions, so they agree on what is known.
 */
#include "app/input_glue.h"

#include "engine/input/input_names.h"
#include "engine/input/input_system.h"
#include "engine/platform/key_code.h"

namespace app {

namespace {

class EngineScriptInput : public ScriptInput {
 public:
  void setAxis(const std::string& name, float value) override {
    engine::InputAxis a;
    // An unknown name is ignored without a message, here and in the two methods below;
    // checkScriptNames() is what reports it.
    if (engine::axisFromName(name, &a)) engine::InputSystem::instance().script().setAxis(a, value);
  }
  void setButton(const std::string& name, bool down) override {
    engine::InputButton b;
    if (engine::buttonFromName(name, &b)) engine::InputSystem::instance().script().holdButton(b, down);
  }
  void setKey(const std::string& name, bool down) override {
    engine::KeyCode k = engine::keyFromName(name);
    if (k != engine::KeyCode::None) engine::InputSystem::instance().script().holdKey(k, down);
  }
};

// Casts 0 to count - 1 to E, so the enum's values must run from 0 without gaps.
template <class E, class NameOf>
std::string allNames(size_t count, NameOf nameOf) {
  std::string out;
  for (size_t i = 0; i < count; ++i)
    out += (out.empty() ? "" : ", ") + std::string(nameOf(static_cast<E>(i)));
  return out;
}

}  // namespace

ScriptInput& engineScriptInput() {
  // Made on the first call and shared by all callers, who must not delete it.
  static EngineScriptInput input;
  return input;
}

// Axis, Press, Hold and Key steps are checked; other kinds pass as they are. `*error` is written
// only on failure, as file, step line and fault: "walk.txt:12: unknown axis ...".
bool checkScriptNames(const Script& script, const std::string& file, std::string* error) {
  for (const ScriptStep& s : script.steps) {
    std::string fault;
    if (s.kind == ScriptStep::Kind::Axis) {
      engine::InputAxis a;
      if (!engine::axisFromName(s.name, &a))
        fault = "unknown axis '" + s.name + "' (" +
                allNames<engine::InputAxis>(engine::kAxisCount, engine::axisName) + ")";
    } else if (s.kind == ScriptStep::Kind::Press || s.kind == ScriptStep::Kind::Hold) {
      engine::InputButton b;
      if (!engine::buttonFromName(s.name, &b))
        fault = "unknown button '" + s.name + "' (" +
                allNames<engine::InputButton>(engine::kButtonCount, engine::buttonName) + ")";
    } else if (s.kind == ScriptStep::Kind::Key) {
      if (engine::keyFromName(s.name) == engine::KeyCode::None)
        fault = "unknown key '" + s.name + "' (names like A, Alpha1, Space, LeftShift, F5)";
    }
    if (!fault.empty()) {
      *error = file + ":" + std::to_string(s.line) + ": " + fault;
      return false;
    }
  }
  return true;
}

}  // namespace app
