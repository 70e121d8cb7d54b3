#pragma once
// The trace: a JSON-lines record of what happens (scene loaded, object shown
// or hidden, text changed, button clicked, objective completed, keys changed,
// sound played, log lines...). One event a line, each with the frame and
// the game time. The same record serves tests, bug reports and replays.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

using TraceValue = std::variant<int64_t, double, bool, std::string>;
using TraceField = std::pair<std::string, TraceValue>;

struct TraceEvent {
  int frame = 0;
  double time = 0;
  std::string type;
  std::vector<TraceField> fields;
  const TraceValue* get(std::string_view key) const;
  std::string str(std::string_view key) const;  // "" when absent or not a string
};

class Trace {
 public:
  // Starts writing to a file; false (with a message) when it cannot be opened.
  static bool open(const std::string& path, std::string* error);
  // Flushes and closes the file. False when any write since open() failed (a
  // full disk, /dev/full): the first failure is logged once and the file is
  // dropped, so the run goes on but its exit code should say so.
  static bool close();
  static bool writeFailed();
  static void record(std::string_view type, std::vector<TraceField> fields = {});
  // Keeps events in memory too (tests read them back).
  static void setCapture(bool on);
  // Calls `fn` with every event from now on, in order, while it is added (an
  // end-of-run summary counts events this way without keeping them). An
  // observer makes the trace active, so no file is needed. Returns an id
  // for removeObserver.
  using Observer = std::function<void(const TraceEvent&)>;
  static int addObserver(Observer fn);
  static void removeObserver(int id);
  static const std::vector<TraceEvent>& captured();
  static void clearCaptured();
  static bool active();
  static std::string toJsonLine(const TraceEvent& e);
};

}  // namespace engine
