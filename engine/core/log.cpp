/*
 * Prints lines to stderr as the shared flags allow, then hands each one to the registered sinks
 * whatever the flags say.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <map>

namespace engine {
namespace {
bool gEnabled = true;
bool gQuiet = false;
bool gKeep = false;
int gNextSink = 1;
std::map<int, Log::Sink>& sinks() {
  static std::map<int, Log::Sink> s;
  return s;
}
}  // namespace

const char* toString(LogLevel level) {
  switch (level) {
    case LogLevel::Info:
      return "info";
    case LogLevel::Warning:
      return "warning";
    case LogLevel::Error:
      return "error";
  }
  return "info";
}

void Log::write(LogLevel level, std::string_view msg) {
  // Quiet silences even errors, which the disabled state lets through.
  if ((gEnabled || level == LogLevel::Error) && !gQuiet) {
    std::fprintf(stderr, "[%s] %.*s\n", toString(level), static_cast<int>(msg.size()), msg.data());
  }
  // Copy so a sink may remove itself.
  auto copy = sinks();
  // Sinks run in id order; one removed by an earlier sink still gets this line, and one added now
  // starts with the next.
  for (auto& [id, sink] : copy) sink(level, msg);
}

void Log::disable() {
  if (!gKeep) gEnabled = false;
}
void Log::keepEnabled(bool keep) { gKeep = keep; }
bool Log::enabled() { return gEnabled; }
void Log::resetForTests() {
  gEnabled = true;
  gKeep = false;
}
void Log::setQuiet(bool quiet) { gQuiet = quiet; }

// Ids count up and are not reused, so a stale id removes nobody else's sink.
int Log::addSink(Sink sink) {
  int id = gNextSink++;
  sinks()[id] = std::move(sink);
  return id;
}
void Log::removeSink(int id) { sinks().erase(id); }

}  // namespace engine
