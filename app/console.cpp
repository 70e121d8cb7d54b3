/*
 * Implements the text commands that let a console user or a script inspect and steer the running
 * game. Each handler checks the number and form of its words before it acts, and answers with
 * either a failure text or a line saying what was done. Most act on engine-wide state, such as the
 * world, the settings or the scene manager, and need nothing passed in. The ones that end the run
 * or report focus also need the session, so they are lambdas that hold a reference to it.
 */
#include "app/console.h"

#include <string>
#include <variant>

#include "app/build_table.h"
#include "app/session.h"
#include "engine/core/console.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/core/trace.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/button.h"

namespace app {

using engine::CommandResult;
using Args = engine::Console::Args;

namespace {

constexpr float kMaxTimeScale = 100.0f;

// The range is checked before the global is written, so a refused value leaves the current scale
// alone. The reply repeats the word as typed, not the parsed float.
CommandResult timescale(const Args& a) {
  float s = 0;
  if (a.size() != 1 || !engine::parseFloatArg(a[0], &s)) return CommandResult::fail("expected one number");
  if (s < 0 || s > kMaxTimeScale)
    return CommandResult::fail("time scale must be 0.." + std::to_string(int(kMaxTimeScale)));
  engine::Time::timeScale = s;
  return "timescale " + a[0];
}

// The caller names the type because the store has a separate setter for each. The value is parsed
// in full before the setter runs, so a bad value writes nothing.
CommandResult pref(const Args& a) {
  if (a.size() != 3 || (a[0] != "int" && a[0] != "float"))
    return CommandResult::fail("expected int|float KEY VALUE");
  if (a[0] == "int") {
    int v = 0;
    if (!engine::parseIntArg(a[2], &v)) return CommandResult::fail("'" + a[2] + "' is not a 32-bit integer");
    engine::PlayerPrefs::SetInt(a[1], v);
  } else {
    float v = 0;
    if (!engine::parseFloatArg(a[2], &v)) return CommandResult::fail("'" + a[2] + "' is not a finite number");
    engine::PlayerPrefs::SetFloat(a[1], v);
  }
  return a[1] + " = " + a[2];
}

// Joins the type names with commas, in component order. A component without a registry entry is
// shown as "Transform" if the cast says it is one, and otherwise as "?", so it still appears in
// the list.
std::string componentList(const engine::GameObject& go) {
  std::string out;
  for (auto& c : go.components()) {
    const engine::TypeInfo* t = engine::registry().typeOf(*c);
    std::string n = t ? t->name : dynamic_cast<const engine::Transform*>(c.get()) ? "Transform" : "?";
    out += (out.empty() ? "" : ",") + n;
  }
  return out;
}

CommandResult dump(const Args& a) {
  if (!a.empty()) return CommandResult::fail("dump takes no arguments");
  int n = 0;
  for (auto& go : engine::World::get().objects()) {
    // Objects already marked for destruction are left out of both the trace and the count.
    // Inactive ones are kept, with their own flag and the one that takes the parents into account
    // recorded separately.
    if (go->destroyQueued()) continue;
    engine::Vec3 p = go->transform()->position();
    engine::Trace::record("object", {{"path", go->path()},
                                     {"active", go->activeSelf()},
                                     {"activeInHierarchy", go->activeInHierarchy()},
                                     {"tag", go->tag},
                                     {"layer", int64_t{go->layer}},
                                     {"x", double{p.x}},
                                     {"y", double{p.y}},
                                     {"z", double{p.z}},
                                     {"components", componentList(*go)}});
    ++n;
  }
  return std::to_string(n) + " objects";
}

// Accepts an index or a name, but findScene resolves both to an entry first, so an unknown scene
// is refused here and the load goes by index.
CommandResult scene(const Args& a) {
  if (a.size() != 1) return CommandResult::fail("expected a build index or a scene name");
  const engine::BuildEntry* e = findScene(engine::SceneManager::buildTable(), a[0]);
  if (!e) return CommandResult::fail("no scene '" + a[0] + "' in the build table");
  engine::SceneManager::LoadScene(e->index);
  return "loading " + e->name + " (" + std::to_string(e->index) + ") at the end of the frame";
}

// `OBJECT` sends to every component of the object that has the handler;
// `OBJECT:TYPE` to its component registered as TYPE alone (the baby carries
// two controllers with the same weapon routines).
CommandResult call(const Args& a) {
  if (a.size() < 2 || a.size() > 3) return CommandResult::fail("expected OBJECT[:TYPE] HANDLER [ARG]");
  std::string path = a[0], type;
  // Splits at the last colon: "Baby:Gun" gives path "Baby" and type "Gun". A trailing colon is
  // refused, because an empty type would otherwise fall into the branch that sends to the whole
  // object.
  if (auto colon = path.rfind(':'); colon != std::string::npos) {
    type = path.substr(colon + 1);
    path.resize(colon);
    if (type.empty()) return CommandResult::fail("expected a component type after ':' in '" + a[0] + "'");
  }
  engine::GameObject* go = engine::GameObject::Find(path);
  if (!go) return CommandResult::fail("no active object '" + path + "'");
  engine::HandlerArg arg;
  int i = 0;
  float f = 0;
  // The narrowest reading wins: "2" is passed as an int, "2.5" as a float and "fast" as text. With
  // no third word `arg` keeps its default state, which the dispatch below treats as a call without
  // an argument.
  if (a.size() == 3) {
    if (engine::parseIntArg(a[2], &i))
      arg = i;
    else if (engine::parseFloatArg(a[2], &f))
      arg = f;
    else
      arg = a[2];
  }
  // The variant is unwrapped so that SendMessage gets the plain value, or none at all. No answer
  // is reported on this path, only whether some component took the message.
  if (type.empty()) {
    bool taken = false;
    if (auto* v = std::get_if<int>(&arg))
      taken = go->SendMessage(a[1], *v);
    else if (auto* fv = std::get_if<float>(&arg))
      taken = go->SendMessage(a[1], *fv);
    else if (auto* sv = std::get_if<std::string>(&arg))
      taken = go->SendMessage(a[1], *sv);
    else
      taken = go->SendMessage(a[1]);
    if (!taken) return CommandResult::fail("no component of '" + path + "' has a handler '" + a[1] + "'");
    return "called " + a[1] + " on " + go->path();
  }
  for (auto& c : go->components()) {
    const engine::TypeInfo* t = engine::registry().typeOf(*c);
    // The first component of the named type settles the call: if it lacks the handler the command
    // fails, without trying a later one of the same type.
    if (!t || t->name != type) continue;
    const engine::HandlerInfo* h = t->findHandler(a[1]);
    if (!h) return CommandResult::fail(type + " of '" + path + "' has no handler '" + a[1] + "'");
    const engine::HandlerArg answer = h->call(c.get(), arg);
    std::string said = "called " + a[1] + " on " + go->path() + ":" + type;
    // A question's answer goes with the line, so a script (and its trace) reads it.
    if (auto* v = std::get_if<int>(&answer)) said += " -> " + std::to_string(*v);
    if (auto* v = std::get_if<float>(&answer)) said += " -> " + std::to_string(*v);
    if (auto* v = std::get_if<bool>(&answer)) said += std::string(" -> ") + (*v ? "true" : "false");
    if (auto* v = std::get_if<std::string>(&answer)) said += " -> " + *v;
    return said;
  }
  return CommandResult::fail("'" + path + "' has no component " + type);
}

CommandResult click(const Args& a) {
  if (a.size() != 1) return CommandResult::fail("expected the path of a button");
  engine::GameObject* go = engine::GameObject::Find(a[0]);
  // A missing object and an object without a button both end as null and share one message; a
  // button that refuses the click gets its own.
  engine::Button* b = go ? go->GetComponent<engine::Button>() : nullptr;
  if (!b) return CommandResult::fail("no active button at '" + a[0] + "'");
  if (!b->click()) return CommandResult::fail("'" + a[0] + "' is not interactable");
  return "clicked " + a[0];
}

}  // namespace

// The quit and focus lambdas capture `session` by reference, so it must outlive any use of those
// commands.
void registerAppCommands(Session& session) {
  engine::Console& c = engine::console();
  c.registerCommand("timescale", "timescale S", timescale);
  c.registerCommand("pref", "pref int|float KEY VALUE", pref);
  c.registerCommand("dump", "dump", dump);
  c.registerCommand("scene", "scene INDEX|NAME", scene);
  c.registerCommand("call", "call OBJECT[:TYPE] HANDLER [ARG]", call);
  c.registerCommand("click", "click PATH", click);
  c.registerCommand("quit", "quit", [&session](const Args& a) -> CommandResult {
    if (!a.empty()) return CommandResult::fail("quit takes no arguments");
    // The session and the application are told separately, since each gets its own quit request.
    session.requestQuit();
    engine::Application::Quit();
    return "quitting after this frame";
  });
  // What the window reports as it loses or regains the focus, for headless runs and scripts.
  c.registerCommand("focus", "focus lost|gained", [&session](const Args& a) -> CommandResult {
    if (a.size() != 1 || (a[0] != "lost" && a[0] != "gained"))
      return CommandResult::fail("expected lost or gained");
    // Passes true for "gained" and false for "lost"; the check above has already ruled out other
    // words.
    session.focusChanged(a[0] == "gained");
    return "focus " + a[0];
  });
}

}  // namespace app
