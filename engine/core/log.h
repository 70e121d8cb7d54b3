#pragma once
// The engine's log. Lines go to stderr unless the log was switched off for
// the rest of the run; errors (a damaged file, bad input) print even then.
// Every line (switched off or not) still reaches the sinks, so the trace
// keeps a full record.

#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  static void info(std::string_view msg) { write(LogLevel::Info, msg); }
  static void warning(std::string_view msg) { write(LogLevel::Warning, msg); }
  static void error(std::string_view msg) { write(LogLevel::Error, msg); }
  static void write(LogLevel level, std::string_view msg);

  // Switches printing of info and warnings off for the rest of the run
  // (sinks still get lines), unless keepEnabled(true) was called first.
  static void disable();
  // Development runs: disable() leaves printing on.
  static void keepEnabled(bool keep);
  static bool enabled();
  // Test hook: switch printing back on.
  static void resetForTests();
  // Also silences stderr without the "rest of the run" meaning (tests).
  static void setQuiet(bool quiet);

  using Sink = std::function<void(LogLevel, std::string_view)>;
  // Returns an id for removeSink.
  static int addSink(Sink sink);
  static void removeSink(int id);
};

const char* toString(LogLevel level);

}  // namespace engine
