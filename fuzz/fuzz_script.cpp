// Input scripts through the parser and the check of the names they use; a
// script that parses is read as a recording too, its window events are
// read and written back, and it is played over its first frames, its
// console lines split as the console would.

#include <algorithm>
#include <string>
#include <vector>

#include "app/event_text.h"
#include "app/input_glue.h"
#include "app/recording.h"
#include "app/script.h"
#include "engine/core/console.h"
#include "fuzz/fuzz_support.h"

namespace {
// Takes what the script sets; names are checked by the run, not here.
struct NullInput : app::ScriptInput {
  int calls = 0;
  void setAxis(const std::string&, float) override { ++calls; }
  void setButton(const std::string&, bool) override { ++calls; }
  void setKey(const std::string&, bool) override { ++calls; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setUpBasics();
  app::Script script;
  std::string error;
  if (!app::parseScript(fuzz::text(data, size), &script, &error)) {
    fuzz::show(error);
    return 0;
  }
  if (!app::checkScriptNames(script, "fuzz.txt", &error)) fuzz::show(error);
  app::Recording recording;
  if (!app::readRecording(script, "fuzz.txt", &recording, &error)) fuzz::show(error);
  if (!app::refuseRecordingSteps(script, "fuzz.txt", &error)) fuzz::show(error);
  for (const app::ScriptStep& s : script.steps) {
    engine::WindowEvent e;
    if (s.kind != app::ScriptStep::Kind::Event) continue;
    if (!app::parseWindowEvent(s.command, &e, &error)) {
      fuzz::show(error);
      continue;
    }
    // What reads back must write and read back again.
    engine::WindowEvent again;
    if (!app::parseWindowEvent(app::formatWindowEvent(e), &again, &error)) __builtin_trap();
  }
  NullInput input;
  std::vector<std::string> words;
  app::ScriptPlayer player(std::move(script), &input, [&words](const std::string& line) {
    std::string why;
    engine::Console::split(line, &words, &why);
  });
  // Frames are cheap but not free: play the start of long scripts only.
  int last = std::min(player.script().lastFrame(), 300);
  for (int f = 0; f <= last + 1; ++f) player.applyFrame(f);
  return 0;
}
