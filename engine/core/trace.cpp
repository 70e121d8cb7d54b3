/*
 * Turns engine happenings into timestamped events and hands each to whichever outputs are on: a
 * file with one JSON object a line, observers, and an in-memory capture. Log messages enter the
 * same stream through a log sink, installed when the first output is turned on. A failed file
 * write ends the file output but leaves the others running.
 */
#include "engine/core/trace.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/time.h"

namespace engine {
namespace {
struct State {
  FILE* file = nullptr;
  std::string path;
  bool writeFailed = false;  // since open(): the record on disk is short
  bool capture = false;
  std::vector<TraceEvent> events;
  std::vector<std::pair<int, Trace::Observer>> observers;
  int nextObserver = 1;
  // Non-zero once the log sink is installed, which keeps a second one from doubling every message.
  int sink = 0;
  bool inLog = false;
};
State& st() {
  static auto* s = new State();
  return *s;
}
// The sink stays installed after all outputs are off, so it checks active() on each message.
void installLogSink() {
  if (st().sink) return;
  st().sink = Log::addSink([](LogLevel level, std::string_view msg) {
    // An observer that logs while handling a log event would come back here without end; inLog
    // drops that inner message from the trace.
    if (st().inLog || !Trace::active()) return;
    st().inLog = true;
    Trace::record(level == LogLevel::Info ? "log" : (level == LogLevel::Warning ? "warning" : "error"),
                  {{"message", std::string(msg)}});
    st().inLog = false;
  });
}
// Reported once: after the first failed write the file is closed and the
// rest of the run goes on without it.
void failWrite(int err) {
  if (st().writeFailed) return;
  // Flag and file are settled before Log::error, because the sink may send that message back into
  // record, which must not find the broken file.
  st().writeFailed = true;
  if (st().file) std::fclose(st().file);
  st().file = nullptr;
  Log::error("Trace file '" + st().path + "' could not be written (" + std::strerror(err) +
             "): the record is incomplete.");
}
}  // namespace

// The first field with the key wins; the pointer lasts as long as the event's fields.
const TraceValue* TraceEvent::get(std::string_view key) const {
  for (auto& [k, v] : fields)
    if (k == key) return &v;
  return nullptr;
}
std::string TraceEvent::str(std::string_view key) const {
  const TraceValue* v = get(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

bool Trace::open(const std::string& path, std::string* error) {
  // Runs before the path changes, so a failed last flush is reported under the old file's name.
  close();
  st().writeFailed = false;
  st().path = path;
  st().file = std::fopen(path.c_str(), "w");
  if (!st().file) {
    if (error) *error = "cannot open trace file '" + path + "' for writing: " + std::strerror(errno);
    return false;
  }
  installLogSink();
  return true;
}

// The result covers the whole record since open: after an earlier failed write there is no file
// left to close, yet this still returns false.
bool Trace::close() {
  if (FILE* f = st().file) {
    // The buffered tail is written here: a full disk often shows first at the flush.
    errno = 0;
    const bool flushed = std::fflush(f) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(f) == 0;
    const int closeError = errno;
    // fclose has ended the stream even if it failed, so the pointer is cleared before failWrite,
    // which would close it a second time.
    st().file = nullptr;
    if (!flushed || !closed) failWrite(!flushed ? flushError : closeError);
  }
  return !st().writeFailed;
}

bool Trace::writeFailed() { return st().writeFailed; }

bool Trace::active() { return st().file || st().capture || !st().observers.empty(); }

int Trace::addObserver(Observer fn) {
  // Ids start at 1, so 0 can stand for no observer, and removing it does nothing.
  if (!fn) return 0;
  installLogSink();
  int id = st().nextObserver++;
  st().observers.emplace_back(id, std::move(fn));
  return id;
}

void Trace::removeObserver(int id) {
  auto& v = st().observers;
  v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& o) { return o.first == id; }), v.end());
}

// Turning capture off keeps the events gathered so far until clearCaptured.
void Trace::setCapture(bool on) {
  st().capture = on;
  if (on) installLogSink();
}
const std::vector<TraceEvent>& Trace::captured() { return st().events; }
void Trace::clearCaptured() { st().events.clear(); }

std::string Trace::toJsonLine(const TraceEvent& e) {
  nlohmann::ordered_json j;
  j["frame"] = e.frame;
  // Rounded so that runs are byte-identical across builds.
  j["t"] = std::round(e.time * 10000.0) / 10000.0;
  j["type"] = e.type;
  // Not a structured binding: clang 14 (the fuzz build) cannot capture one in the lambda.
  for (auto& field : e.fields) {
    const std::string& k = field.first;
    const TraceValue& v = field.second;
    std::visit(
        [&](auto&& x) {
          using X = std::decay_t<decltype(x)>;
          if constexpr (std::is_same_v<X, double>) {
            // JSON has no NaN or infinity, so these are written as 0.0.
            j[k] = std::isfinite(x) ? std::round(x * 10000.0) / 10000.0 : 0.0;
          } else {
            j[k] = x;
          }
        },
        v);
  }
  // Invalid UTF-8 in a string is replaced; the default handler would throw.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void Trace::record(std::string_view type, std::vector<TraceField> fields) {
  if (!active()) return;
  TraceEvent e{Time::frameCount, static_cast<double>(Time::time), std::string(type), std::move(fields)};
  if (st().file) {
    std::string line = toJsonLine(e);
    line += '\n';
    // Writes are buffered, so an error may show up here for earlier events, or not until close.
    if (std::fwrite(line.data(), 1, line.size(), st().file) != line.size()) failWrite(errno);
  }
  // A copy: an observer that adds or removes observers does not upset the walk.
  if (!st().observers.empty()) {
    auto observers = st().observers;
    for (auto& o : observers) o.second(e);
  }
  // Comes last because it moves the event away, after the file and the observers have read it.
  if (st().capture) st().events.push_back(std::move(e));
}

}  // namespace engine
